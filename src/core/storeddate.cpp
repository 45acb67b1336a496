/*
 * Turns a database value into a day and a time of day. QDate and QDateTime values are taken as
 * they are. A text is read in one of two ways: if it has dashes at offsets 4 and 7, it is read as
 * "yyyy-MM-dd" with an optional time from offset 11. Otherwise its part before the first blank
 * goes to ParseStoredGermanDate, and the rest is read as the time. Digits and times are read by
 * hand with digitsAt and timeOf. StoredDay keeps only the day.
 */
#include "storeddate.h"

#include "core/texthelpers.h"

#include <QDateTime>

namespace zav::core {

namespace {

// The number of the `count` digits at `from`; -1 when one is no digit.
int digitsAt(QStringView text, qsizetype from, int count)
{
    int value = 0;
    // The caller keeps from + count within the text; timeOf checks a size of 5 or 8 and
    // ReadStoredDate a size of at least 10 before calling.
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// "HH:mm" or "HH:mm:ss" at the start of `text`, read by hand: an export of
// 100,000 bookings reads as many. Midnight when unreadable.
QTime timeOf(QStringView text)
{
    const QTime midnight(0, 0);
    // Only eight characters count, so "12:30:15.250" reads as "12:30:15"; a text of six or seven
    // characters, such as "12:30:1", gives midnight.
    text = text.left(8);
    if ((text.size() != 5 && text.size() != 8) || text[2] != u':' || (text.size() == 8 && text[5] != u':'))
        return midnight;
    const int hours = digitsAt(text, 0, 2);
    const int minutes = digitsAt(text, 3, 2);
    const int seconds = text.size() == 8 ? digitsAt(text, 6, 2) : 0;
    if (hours < 0 || minutes < 0 || seconds < 0)
        return midnight;
    // QTime refuses an hour above 23 or a minute or second above 59, so "25:00" falls back to
    // midnight.
    const QTime time(hours, minutes, seconds);
    return time.isValid() ? time : midnight;
}

}  // namespace

std::optional<StoredDate> ReadStoredDate(const QVariant& value)
{
    if (value.typeId() == QMetaType::QDate) {
        const QDate day = value.toDate();
        return day.isValid() ? std::optional(StoredDate{day, QTime(0, 0)}) : std::nullopt;
    }
    if (value.typeId() == QMetaType::QDateTime) {
        const QDateTime when = value.toDateTime();
        return when.isValid() ? std::optional(StoredDate{when.date(), when.time()}) : std::nullopt;
    }
    if (value.isNull())
        return std::nullopt;
    const QString stored = value.toString();
    const QStringView text = QStringView(stored).trimmed();
    // Offset 10 holds the separator, so the time starts at 11; a ten-character day alone gets
    // midnight.
    if (text.size() >= 10 && text[4] == u'-' && text[7] == u'-') {
        const int year = digitsAt(text, 0, 4);
        const int month = digitsAt(text, 5, 2);
        const int dayOfMonth = digitsAt(text, 8, 2);
        // A zero or a non-digit (-1) in any part skips QDate, so a zero month or a letter in the
        // day gives no date.
        const QDate day = year > 0 && month > 0 && dayOfMonth > 0 ? QDate(year, month, dayOfMonth) : QDate();
        if (!day.isValid())
            return std::nullopt;
        return StoredDate{day, text.size() > 11 ? timeOf(text.mid(11)) : QTime(0, 0)};
    }
    // Texts without the dashes: the day ends at the first blank and the time follows it.
    const qsizetype blank = text.indexOf(u' ');
    const std::optional<QDate> day = ParseStoredGermanDate((blank < 0 ? text : text.left(blank)).toString());
    if (!day)
        return std::nullopt;
    return StoredDate{*day, blank < 0 ? QTime(0, 0) : timeOf(text.mid(blank + 1).trimmed())};
}

QDate StoredDay(const QVariant& value)
{
    const std::optional<StoredDate> stored = ReadStoredDate(value);
    return stored ? stored->day : QDate();
}

}  // namespace zav::core
