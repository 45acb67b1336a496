#include "billing/textexport.h"

#include "platform/base/ownfiles.h"
#include "core/money.h"
#include "core/session.h"
#include "core/texthelpers.h"
#include "platform/ui/dialogs.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace zav::billing {

namespace {

bool breaksLine(QChar c)
{
    return c == u';' || c == u'\r' || c == u'\n';
}

// C1 controls have bytes of their own in ToWindows1252 that Windows-1252 reads
// as other characters; surrogates have none.
bool lacksByte(char16_t u)
{
    return (u >= 0x80 && u < 0xA0) || QChar::isSurrogate(u);
}

}  // namespace

QString ExportValue(QString text)
{
    if (std::none_of(text.cbegin(), text.cend(), breaksLine))
        return text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(u'\r', u' ').replace(u'\n', u' ').replace(u';', u',');
    return text;
}

QString ExportMoney(const QVariant& value)
{
    return value.isNull() ? QString() : core::Money::fromDouble(value.toDouble()).toShortText();
}

QString ExportDate(const QVariant& value, bool withTime)
{
    if (value.isNull())
        return {};
    // Date and time apart: a QDateTime in local time asks the time zone each time.
    QDate date;
    QTime time(0, 0);
    if (value.typeId() == QMetaType::QDate) {
        date = value.toDate();
    } else if (value.typeId() == QMetaType::QDateTime) {
        const QDateTime when = value.toDateTime();
        date = when.date();
        time = when.time();
    } else {
        const QString text = value.toString();
        date = QDate::fromString(text.left(10), Qt::ISODate);
        if (!date.isValid())
            return text;
        const QTime stored = QTime::fromString(text.mid(11, 8), Qt::ISODate);
        if (stored.isValid())
            time = stored;
    }
    // By hand: QDate::toString() with a format costs a microsecond a date,
    // which an export of 100,000 bookings feels.
    const bool timed = withTime && time != QTime(0, 0);
    QString shown(timed ? 19 : 10, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(shown.data());
    const auto put = [&out](int value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            out[i] = char16_t(u'0' + value % 10);
        out += digits;
    };
    put(date.day(), 2);
    *out++ = u'.';
    put(date.month(), 2);
    *out++ = u'.';
    put(date.year(), 4);
    if (timed) {
        *out++ = u' ';
        put(time.hour(), 2);
        *out++ = u':';
        put(time.minute(), 2);
        *out++ = u':';
        put(time.second(), 2);
    }
    return shown;
}

QString ExportField(const QVariant& value, ExportForm form)
{
    switch (form) {
    case ExportForm::Text: return ExportValue(value.toString());
    case ExportForm::Date: return ExportValue(ExportDate(value));
    case ExportForm::DateTime: return ExportValue(ExportDate(value, true));
    case ExportForm::Money: return ExportMoney(value);
    case ExportForm::Amount: return ExportMoney(value.isNull() ? QVariant(0.0) : value);
    case ExportForm::Flag: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    }
    return {};
}

QStringList ExportColumnNames(const QList<ExportColumn>& columns)
{
    QStringList names;
    for (const ExportColumn& column : columns)
        names << column.name;
    return names;
}

QString ExportLine(const QList<ExportColumn>& columns, const QVector<QVariant>& values)
{
    QString line;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (i > 0)
            line += u';';
        line += ExportField(values.value(i), columns[i].form);
    }
    return line;
}

QByteArray ExportBytes(const QString& text, int& replaced)
{
    QString safe = text;
    if (std::any_of(text.cbegin(), text.cend(), [](QChar c) { return lacksByte(c.unicode()); })) {
        safe.clear();
        safe.reserve(text.size());
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (!lacksByte(c.unicode())) {
                safe += c;
                continue;
            }
            if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
                ++i;
            safe += QChar::ReplacementCharacter;
        }
    }
    const QByteArray bytes = core::ToWindows1252(safe);
    // ToWindows1252 writes "?" for each character it cannot hold, and nothing else.
    replaced = int(bytes.count('?') - safe.count(u'?'));
    return bytes;
}

QString AskExportFile(core::Session& session, const QString& fileFilter)
{
    return session.dialogs().saveFile(kSaveListCaption, session.DbDir, fileFilter);
}

QString ExportFilePath(core::Session& session, const QString& fixedName, const QString& fileFilter)
{
    if (!fixedName.isEmpty())
        return QDir(session.DbDir).filePath(fixedName);
    return AskExportFile(session, fileFilter);
}

bool WriteExportFile(core::Session& session, const QString& path, const QString& text)
{
    int replaced = 0;
    const QByteArray bytes = ExportBytes(text, replaced);
    ui::Dialogs& dialogs = session.dialogs();
    if (!WriteFileWhole(path, bytes)) {
        dialogs.message(kListNotWritten.arg(QDir::toNativeSeparators(path)), kListErrorCaption, ui::Buttons::Ok,
                        ui::Icon::Error);
        return false;
    }
    if (replaced > 0)
        dialogs.message(kListCharsReplaced.arg(replaced), QFileInfo(path).fileName(), ui::Buttons::Ok,
                        ui::Icon::Warning);
    return true;
}

}  // namespace zav::billing
