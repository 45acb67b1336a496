#include "billing/bookingwriter.h"

#include "core/bookingcodes.h"
#include "core/money.h"
#include "core/session.h"
#include "core/storeddate.h"
#include "core/texthelpers.h"
#include "platform/db/database.h"
#include "platform/db/fieldvalue.h"
#include "platform/db/statement.h"
#include "platform/db/table.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QVariant>

#include <algorithm>
#include <map>
#include <optional>

namespace zav::billing {

namespace {


// The amount with the direction of a debit/credit column applied.
std::optional<QString> directedAmount(const QString& amount, const QString& direction)
{
    const QString d = direction.trimmed();
    if (!d.isEmpty() && d != u"S" && d != u"H")
        return std::nullopt;
    if (d != u"S" || amount.contains(u'-') || amount.trimmed().isEmpty())
        return amount;
    QString signedAmount = amount.trimmed();
    if (signedAmount.startsWith(u'+'))
        signedAmount.remove(0, 1);
    return u'-' + signedAmount;
}

// An amount as the banks write it: a money text (core::ParseMoneyText), also
// with its minus sign behind it ("800,00-").
bool isAmount(const QString& text)
{
    QString amount = text.trimmed();
    if (amount.endsWith(u'-') && !amount.startsWith(u'-') && !amount.startsWith(u'+')) {
        amount.chop(1);
        amount.prepend(u'-');
    }
    return core::ParseMoneyText(amount).has_value();
}

}  // namespace

QString ShownLine(QString text)
{
    constexpr int kShown = 100;
    text.replace(u'\n', u' ');
    return text.size() > kShown ? text.left(kShown) + QStringLiteral("…") : text;
}

QString ClosingBoxText(const QList<BoxPart>& parts)
{
    QStringList said;
    int left = kBoxLines;
    for (const BoxPart& part : parts) {
        if (part.lines.isEmpty()) {
            said << part.text;
            continue;
        }
        // Every list names at least its first line, so each part still says where it begins.
        const int shown = int(std::min<qsizetype>(part.lines.size(), std::max(left, 1)));
        left -= shown;
        QStringList lines = part.lines.mid(0, shown);
        if (part.lines.size() > shown)
            lines << QStringLiteral("… und %1 weitere (alle im Protokoll %2)")
                         .arg(part.lines.size() - shown)
                         .arg(part.protocol);
        said << part.text.arg(lines.join(u'\n'));
    }
    return said.join(QStringLiteral("\n\n"));
}

QString BookingRepeatKey(const QString& belegdatumIso, const QString& buchungsdatum,
                         const QString& verwendungszweck, const QString& buchungstext,
                         const QString& buchungsbetrag, const QString& zTyp)
{
    if (belegdatumIso.isEmpty())
        return {};
    // A line's last field once kept the carriage return of a file's last line: the same payment.
    auto withoutCr = [](QString text) {
        if (text.endsWith(u'\r'))
            text.chop(1);
        return text;
    };
    QString amount = withoutCr(buchungsbetrag);
    const bool outgoing = zTyp == core::kPaymentOutgoing    ? true
                          : zTyp == core::kPaymentIncoming ? false
                                                           : amount.contains(u'-');
    amount.remove(u'-');
    return QStringList{belegdatumIso, withoutCr(buchungsdatum), withoutCr(verwendungszweck), withoutCr(buchungstext),
                       amount, outgoing ? core::kPaymentOutgoing : core::kPaymentIncoming}
        .join(QChar(0x1f));
}

struct BookingWriter::Impl {
    core::Session& session;
    QHash<QString, db::FieldInfo> fields;  // by lower-case name
    std::map<QString, db::Statement> inserts;  // by column list
    // The bookings of one day through the index on the day, and its columns.
    db::Statement sameDay;
    int dayColumn = -1;
    int bookedColumn = -1;
    int purposeColumn = -1;
    int textColumn = -1;
    int amountColumn = -1;
    int typeColumn = -1;
    // Per repeat key: the bookings stored before the run, the statement lines
    // handled earlier that stand for some of them, and the run's occurrences so far.
    struct KeyCount {
        int stored = 0;
        int handled = 0;
        int offered = 0;
    };
    // The keys of each day looked up so far: a day is read once per import,
    // however many of its payments come.
    QHash<QString, QHash<QString, KeyCount>> countsOfDay;

    // The counts of the day's bookings. `day` is ISO; a day an older base
    // stored in German form ("05.03.2026") is looked up too.
    QHash<QString, KeyCount>& dayCounts(const QString& day)
    {
        auto known = countsOfDay.find(day);
        if (known != countsOfDay.end())
            return *known;
        QHash<QString, KeyCount>& counts = countsOfDay[day];
        const QDate date = QDate::fromString(day, Qt::ISODate);
        sameDay.bindAll({day, date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : day});
        while (sameDay.step()) {
            // The day as the table stored it, so the key is made exactly as from a full read.
            const QVariant stored = sameDay.isNull(dayColumn) ? QVariant() : QVariant(sameDay.text(dayColumn));
            const QString key = BookingRepeatKey(core::StoredDay(stored).toString(Qt::ISODate),
                                                 sameDay.text(bookedColumn), sameDay.text(purposeColumn),
                                                 sameDay.text(textColumn), sameDay.text(amountColumn),
                                                 sameDay.text(typeColumn));
            if (!key.isEmpty())
                ++counts[key].stored;
        }
        sameDay.reset();
        return counts;
    }

    // A booking converted for its columns, or the reason it is refused.
    struct Prepared {
        std::optional<Result> refusal;
        QStringList columns;
        QVariantList values;
        QString day;  // ISO
        QString key;
    };
    Prepared prepare(const BookingTexts& texts) const;

    // The keys of the same booking as an earlier reading of its file stored
    // it (core::EarlierUnmarkedReadings of every text), on the same day.
    QStringList earlierKeys(const BookingTexts& texts, const Prepared& p) const
    {
        QStringList keys;
        QList<QStringList> readings;
        bool any = false;
        for (const auto& entry : texts) {
            readings << core::EarlierUnmarkedReadings(entry.second);
            any = any || !readings.last().isEmpty();
        }
        // The n-th reading of every text: one reading of the whole line.
        for (qsizetype n = 0; any && n < 3; ++n) {
            BookingTexts earlier = texts;
            for (qsizetype i = 0; i < earlier.size(); ++i) {
                if (!readings[i].isEmpty())
                    earlier[i].second = readings[i][n];
            }
            const Prepared q = prepare(earlier);
            if (!q.refusal && q.day == p.day && !q.key.isEmpty() && q.key != p.key && !keys.contains(q.key))
                keys << q.key;
        }
        return keys;
    }
};

BookingWriter::Impl::Prepared BookingWriter::Impl::prepare(const BookingTexts& texts) const
{
    Prepared p;
    QHash<QString, QString> keyParts;  // lower-case column -> text for the repeat key
    BookingTexts directed = texts;
    qsizetype direction = -1;
    qsizetype amount = -1;
    for (qsizetype i = 0; i < directed.size(); ++i) {
        if (directed[i].first.compare(kDirectionColumn, Qt::CaseInsensitive) == 0)
            direction = i;
        else if (directed[i].first.compare(u"Buchungsbetrag", Qt::CaseInsensitive) == 0)
            amount = i;
    }
    if (direction >= 0) {
        const QString value = directed[direction].second;
        const std::optional<QString> signedAmount =
            directedAmount(amount >= 0 ? directed[amount].second : QString(), value);
        if (!signedAmount) {
            p.refusal = Result{Outcome::Refused,
                               QStringLiteral("%1: \"%2\" ist weder S noch H").arg(kDirectionColumn, value)};
            return p;
        }
        if (amount >= 0)
            directed[amount].second = *signedAmount;
        directed.removeAt(direction);
    }
    for (const char* required : {"Belegdatum", "Buchungsbetrag"}) {
        const QString name = QString::fromLatin1(required);
        const auto given = std::find_if(directed.cbegin(), directed.cend(), [&](const auto& entry) {
            return entry.first.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (given == directed.cend() || given->second.trimmed().isEmpty()) {
            p.refusal =
                Result{Outcome::Refused,
                       QStringLiteral("Das Feld \"%1\" ist leer; eine Buchung braucht Belegdatum und Buchungsbetrag.")
                           .arg(name)};
            return p;
        }
        // A text column: a purpose that slid into it must not stand as the amount.
        if (name == u"Buchungsbetrag" && !isAmount(given->second)) {
            p.refusal = Result{Outcome::Refused,
                               QStringLiteral("%1: \"%2\" ist kein Betrag").arg(given->first, given->second)};
            return p;
        }
    }
    for (const auto& [column, text] : directed) {
        const db::FieldInfo& f = fields.value(column.toLower());
        QVariant value;
        if (db::isTextKind(f.kind)) {
            if (f.size > 0 && text.size() > f.size) {
                p.refusal = Result{Outcome::Refused, db::textTooLongMessage(f, text.size())};
                return p;
            }
            value = text;
        } else if (text.trimmed().isEmpty()) {
            value = QVariant();
        } else if (f.kind == db::FieldKind::DateTime || f.kind == db::FieldKind::Date) {
            const std::optional<QDate> day = core::ParseStoredGermanDate(text);
            if (!day) {
                p.refusal = Result{Outcome::Refused, QStringLiteral("%1: \"%2\" ist kein Datum").arg(f.name, text)};
                return p;
            }
            value = day->toString(Qt::ISODate);
        } else if (f.kind == db::FieldKind::SmallInt || f.kind == db::FieldKind::Integer) {
            bool ok = false;
            const int number = text.trimmed().toInt(&ok);
            if (!ok) {
                p.refusal = Result{Outcome::Refused, QStringLiteral("%1: \"%2\" ist keine Zahl").arg(f.name, text)};
                return p;
            }
            value = number;
        } else if (f.kind == db::FieldKind::Float || f.kind == db::FieldKind::Bcd) {
            const std::optional<core::Money> money = core::ParseMoneyText(text);
            if (!money) {
                p.refusal = Result{Outcome::Refused, QStringLiteral("%1: \"%2\" ist kein Betrag").arg(f.name, text)};
                return p;
            }
            value = money->toDouble();
        } else if (f.kind == db::FieldKind::Boolean) {
            value = text.trimmed() == QStringLiteral("1") || text.trimmed().compare(u"true", Qt::CaseInsensitive) == 0;
        } else {
            p.refusal = Result{Outcome::Refused,
                               QStringLiteral("%1: kann nicht aus dem Bankauszug gefüllt werden").arg(f.name)};
            return p;
        }
        p.columns << f.name;
        p.values << value;
        keyParts.insert(f.name.toLower(), value.toString());
    }

    // Stored empty at once: a NULL assignment would cost each row a second write by the table's trigger.
    if (!p.columns.contains(QStringLiteral("GAZuordnung"), Qt::CaseInsensitive)) {
        p.columns << QStringLiteral("GAZuordnung");
        p.values << QStringLiteral("");
    }

    p.day = keyParts.value(QStringLiteral("belegdatum"));
    p.key = BookingRepeatKey(p.day, keyParts.value(QStringLiteral("buchungsdatum")),
                             keyParts.value(QStringLiteral("verwendungszweck")),
                             keyParts.value(QStringLiteral("buchungstext")),
                             keyParts.value(QStringLiteral("buchungsbetrag")), keyParts.value(QStringLiteral("ztyp")));
    return p;
}

BookingWriter::BookingWriter(core::Session& session) : d(new Impl{session, {}, {}, {}, -1, -1, -1, -1, -1, -1, {}})
{
    const db::Table& table = session.table(db::kBookings);
    for (const db::FieldInfo& f : table.fields())
        d->fields.insert(f.name.toLower(), f);
    d->sameDay = db::Statement(session.database(),
                               // The stored texts that begin with the day, as a range of the sorted index.
                               QStringLiteral("SELECT Belegdatum, Buchungsdatum, Verwendungszweck, Buchungstext, "
                                              "Buchungsbetrag, ZTyp FROM Buchungen_Lexware WHERE (Belegdatum >= ?1 AND "
                                              "Belegdatum < ?1 || char(1114111)) OR (Belegdatum >= ?2 AND "
                                              "Belegdatum < ?2 || char(1114111))"),
                               true);
    d->dayColumn = d->sameDay.column("Belegdatum");
    d->bookedColumn = d->sameDay.column("Buchungsdatum");
    d->purposeColumn = d->sameDay.column("Verwendungszweck");
    d->textColumn = d->sameDay.column("Buchungstext");
    d->amountColumn = d->sameDay.column("Buchungsbetrag");
    d->typeColumn = d->sameDay.column("ZTyp");
}

BookingWriter::~BookingWriter() = default;

QString BookingWriter::unknownColumn(const QStringList& columns) const
{
    for (const QString& column : columns) {
        if (column.compare(kDirectionColumn, Qt::CaseInsensitive) == 0)
            continue;
        const auto f = d->fields.constFind(column.toLower());
        if (f == d->fields.constEnd() || f->primaryKey)
            return column;
    }
    return {};
}

void BookingWriter::countHandled(const BookingTexts& texts, const QSet<QString>* days)
{
    const Impl::Prepared p = d->prepare(texts);
    if (!p.refusal && !p.key.isEmpty() && (!days || days->contains(p.day)))
        ++d->dayCounts(p.day)[p.key].handled;
}

QString BookingWriter::storedDay(const BookingTexts& texts)
{
    const Impl::Prepared p = d->prepare(texts);
    if (p.refusal || p.key.isEmpty())
        return {};
    const QHash<QString, Impl::KeyCount>& counts = d->dayCounts(p.day);
    if (counts.value(p.key).stored > 0)
        return p.day;
    const QStringList earlier = d->earlierKeys(texts, p);
    const bool found = std::any_of(earlier.cbegin(), earlier.cend(),
                                   [&](const QString& key) { return counts.value(key).stored > 0; });
    return found ? p.day : QString();
}

BookingWriter::Result BookingWriter::add(const BookingTexts& texts)
{
    const Impl::Prepared p = d->prepare(texts);
    if (p.refusal)
        return *p.refusal;
    const QStringList& columns = p.columns;
    if (!p.key.isEmpty()) {
        Impl::KeyCount& count = d->dayCounts(p.day)[p.key];
        // The bookings no earlier statement line stands for take the run's first occurrences.
        if (++count.offered <= count.stored - count.handled)
            return {Outcome::Doubled, {}};
        // A booking an earlier reading stored with other letters (before letters were
        // read byte by byte) is this payment too, unless a handled line stands for it.
        for (const QString& key : d->earlierKeys(texts, p)) {
            Impl::KeyCount& earlier = d->dayCounts(p.day)[key];
            if (earlier.offered < earlier.stored - earlier.handled) {
                ++earlier.offered;
                return {Outcome::Doubled, {}};
            }
        }
    }

    const QString list = columns.join(u'\x1f');
    auto insert = d->inserts.find(list);
    if (insert == d->inserts.end()) {
        QStringList quoted;
        QStringList marks;
        for (const QString& column : columns) {
            quoted << db::quoteIdentifier(column);
            marks << QStringLiteral("?");
        }
        const QString sql = columns.isEmpty()
                                ? QStringLiteral("INSERT INTO Buchungen_Lexware DEFAULT VALUES")
                                : QStringLiteral("INSERT INTO Buchungen_Lexware (%1) VALUES (%2)")
                                      .arg(quoted.join(u", "), marks.join(u", "));
        insert = d->inserts.emplace(list, db::Statement(d->session.database(), sql, true)).first;
    }
    db::Statement& st = insert->second;
    st.bindAll(p.values);
    st.step();
    st.reset();
    return {Outcome::Added, {}};
}

}  // namespace zav::billing
