#include "systemstore.h"

#include "core/texthelpers.h"

#include "core/sqlhelpers.h"
#include "platform/db/database.h"
#include "platform/db/keyscan.h"
#include "platform/db/rowreader.h"
#include "platform/db/table.h"

#include <QHash>
#include <QSqlQuery>

#include <array>
#include <optional>

namespace zav::core {

using zav::db::Filter;
using zav::db::Table;

namespace {

const QString kFeld = QStringLiteral("Feld");
const QString kTyp = QStringLiteral("Typ");

const QString& columnName(int column)
{
    static const std::array<QString, 3> names = {QStringLiteral("WertText"), QStringLiteral("WertMemo"),
                                                 QStringLiteral("Label")};
    return names.at(static_cast<size_t>(column));
}

// A stored value as text: scrambled values come back as their raw bytes.
QString textOf(const QVariant& value)
{
    if (value.typeId() == QMetaType::QByteArray)
        return FromWindows1252(value.toByteArray());
    return value.toString();
}

// Scrambled texts go back as the bytes they stand for.
QVariant storedForm(const QString& text, bool scrambled)
{
    return scrambled ? QVariant(ToWindows1252(text)) : QVariant(text);
}

// Edit, assign, post. A failed post cancels the edit before the error goes on:
// a row left modified would be posted (and fail) again by every later move.
void writeCurrentRow(Table& uni, const SystemValues& values)
{
    try {
        for (const auto& [column, value] : values)
            uni.setValue(column, value);
        uni.post();
    } catch (...) {
        uni.cancel();
        throw;
    }
}

void writeCurrentRow(Table& uni, const QString& column, const QVariant& value)
{
    uni.edit();
    writeCurrentRow(uni, {{column, value}});
}


// The rows the reads of one `System` component found, kept for the run: a
// setting is read by one bound query the first time it is asked for, and
// never by filtering the component, which a grid shows. A write of this
// program (through the component or SQL) and a reload of the component (a
// filter, a reopen, a reconnect) empty the cache; a change another
// workstation makes is seen at the next start. Counters are not read here:
// they are read in their write transaction.
class SystemReads : public QObject {
public:
    explicit SystemReads(Table& uni) : QObject(&uni), m_uni(uni)
    {
        connect(&uni, &Table::rowsReset, this, [this] { m_rows.clear(); });
        connect(&uni, &Table::rowChanged, this, [this] { m_rows.clear(); });
    }

    // The first row matching `filter` in the component's order, by column
    // name in lower case; empty when none matches.
    const std::optional<QVariantHash>& find(const Filter& filter)
    {
        // Any write of this connection may have touched `System`; reading the
        // few settings again after one costs less than telling them apart.
        const qint64 changes = zav::db::KeyScan::changesOf(m_uni.database());
        if (changes != m_changes) {
            m_rows.clear();
            m_changes = changes;
        }
        QVariantList values;
        const QString keys = m_uni.keyQuery(filter, values);
        QString cacheKey = keys;
        for (const QVariant& v : std::as_const(values))
            cacheKey += QChar(0x1f) + QString::fromLatin1(v.typeName()) + u':' + v.toString();
        auto it = m_rows.constFind(cacheKey);
        if (it != m_rows.constEnd())
            return *it;
        // The columns by name, never "*": a column another workstation adds
        // between the statement's preparing and its first row would overrun
        // the driver's row of values.
        const QVector<zav::db::FieldInfo>& fields = m_uni.fields();
        QStringList columns;
        for (const zav::db::FieldInfo& f : fields)
            columns << zav::db::quoteIdentifier(f.name);
        QSqlQuery q = m_uni.database().exec(QStringLiteral("SELECT %1 FROM %2 WHERE rowid = (%3 LIMIT 1)")
                                                .arg(columns.join(u", "),
                                                     zav::db::quoteIdentifier(m_uni.tableName()), keys),
                                            values);
        const zav::db::RowReader r(q);
        std::optional<QVariantHash> row;
        if (q.next()) {
            row.emplace();
            for (const zav::db::FieldInfo& f : fields)
                row->insert(f.name.toLower(), r.value(f.name));
        }
        return *m_rows.insert(cacheKey, std::move(row));
    }

private:
    Table& m_uni;
    QHash<QString, std::optional<QVariantHash>> m_rows;
    qint64 m_changes = -1;  // the connection's changes when m_rows was filled
};

const std::optional<QVariantHash>& findSetting(Table& uni, const Filter& filter)
{
    auto* reads = uni.findChild<SystemReads*>(QString(), Qt::FindDirectChildrenOnly);
    if (!reads)
        reads = new SystemReads(uni);
    return reads->find(filter);
}

// A column of a found row; throws DbError for a column `System` lacks.
QVariant columnOf(const Table& uni, const QVariantHash& row, const QString& column)
{
    const auto it = row.constFind(column.toLower());
    if (it == row.constEnd())
        uni.field(column);  // throws with the table's message
    return it == row.constEnd() ? QVariant() : *it;
}

}  // namespace

QString SystemFieldText(const Table& uni, const QString& column)
{
    return textOf(uni.value(column));
}

QStringList SystemTypList(Table& uni)
{
    QStringList types;
    for (const QString& typ : ColumnToStrings(uni, QStringLiteral("Typ"), false)) {
        if (!typ.isEmpty() && !types.contains(typ))
            types << typ;
    }
    return types;
}

Filter SystemKey(const QString& feld, const QString& typ)
{
    Filter f = Filter::eq(kFeld, feld);
    if (!typ.isNull())
        f = f && Filter::eq(kTyp, typ);
    return f;
}

bool GetSystemEntryByFeld(Table& uni, const QString& feld, QString& wertText, QString& wertMemo, int& wertInteger)
{
    const auto& row = findSetting(uni, SystemKey(feld));
    if (row) {
        wertText = textOf(columnOf(uni, *row, QStringLiteral("WertText")));
        wertInteger = columnOf(uni, *row, QStringLiteral("WertInteger")).toInt();
        wertMemo = textOf(columnOf(uni, *row, QStringLiteral("WertMemo")));
    }
    return row.has_value();
}

QString GetSystemText(Table& uni, const Filter& filter, const QString& column)
{
    const auto& row = findSetting(uni, filter);
    return row ? textOf(columnOf(uni, *row, column)) : QString();
}

int GetSystemIntByFilter(Table& uni, const Filter& filter)
{
    const auto& row = findSetting(uni, filter);
    return row ? columnOf(uni, *row, QStringLiteral("WertInteger")).toInt() : 0;
}

bool SetSystemIntByFeld(Table& uni, const QString& feld, int value)
{
    if (SetFilterAndCount(uni, SystemKey(feld)) == 0) {
        ClearFilterAndCount(uni);
        return false;
    }
    writeCurrentRow(uni, QStringLiteral("WertInteger"), value);
    ClearFilterAndCount(uni);
    return true;
}

QString SetSystemEntry(Table& uni, const QString& feld, const QString& typ, const QString& text, bool scramble,
                       int column)
{
    if (column < 0 || column > 2)
        return {};
    if (SetFilterAndCount(uni, SystemKey(feld, typ.isNull() ? QStringLiteral("") : typ)) == 0) {
        ClearFilterAndCount(uni);
        return {};
    }
    const QString stored = scramble ? Scramble(text) : text;
    writeCurrentRow(uni, columnName(column), storedForm(stored, scramble));
    ClearFilterAndCount(uni);
    return stored;
}

QString GetSystemEntry(Table& uni, const QString& feld, const QString& typ, bool descramble, int column, QString* out)
{
    if (column < 0 || column > 2)
        return {};
    const auto& row = findSetting(uni, SystemKey(feld, typ.isNull() ? QStringLiteral("") : typ));
    if (!row)
        return {};
    QString text = textOf(columnOf(uni, *row, columnName(column)));
    if (descramble)
        text = Scramble(text);
    if (out)
        *out = text;
    return text;
}

bool SetScrambledSystemText(Table& uni, const Filter& filter, const QString& text)
{
    if (filter.isEmpty())
        return false;
    if (SetFilterAndCount(uni, filter) == 0) {
        ClearFilterAndCount(uni);
        return false;
    }
    writeCurrentRow(uni, QStringLiteral("WertText"), storedForm(Scramble(text), true));
    ClearFilterAndCount(uni);
    return true;
}

QString GetScrambledSystemText(Table& uni, const Filter& filter)
{
    if (filter.isEmpty())
        return {};
    const auto& row = findSetting(uni, filter);
    return row ? Scramble(textOf(columnOf(uni, *row, QStringLiteral("WertText")))) : QString();
}

int GetIntFrSystemEntry(Table& uni, const QString& feld)
{
    if (SetFilterAndCount(uni, SystemKey(feld)) == 0)
        return 1;
    return uni.value(QStringLiteral("WertInteger")).toInt();
}

void UpsertSystemRow(Table& uni, const Filter& key, const SystemValues& values)
{
    if (SetFilterAndCount(uni, key) == 0)
        uni.append();
    else
        uni.edit();
    writeCurrentRow(uni, values);
    ClearFilterAndCount(uni);
}

QByteArray BytesToBitString(const QByteArray& bytes)
{
    QByteArray bits;
    bits.reserve(bytes.size() * 8);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        for (int bit = 7; bit >= 0; --bit)
            bits.append(((b >> bit) & 1) ? '0' : '1');  // each bit written inverted
    }
    return bits;
}

char BitCharsToByte(const char* eight)
{
    unsigned value = 0;
    for (int k = 0; k < 8; ++k)
        value |= (static_cast<unsigned char>(eight[k]) & 1u) << (7 - k);
    return static_cast<char>(value);
}

QByteArray BitStringToBytes(bool swap, const QByteArray& bits)
{
    QByteArray source = bits;
    if (swap) {
        for (char& c : source)
            c = c == '0' ? '1' : '0';
    }
    // A short last group is padded with '0' characters: missing bits count as 0.
    while (source.size() % 8 != 0)
        source.append('0');
    QByteArray bytes;
    bytes.reserve(source.size() / 8);
    for (qsizetype i = 0; i < source.size(); i += 8)
        bytes.append(BitCharsToByte(source.constData() + i));
    return bytes;
}

QString Scramble(const QString& text)
{
    return FromWindows1252(BitStringToBytes(false, BytesToBitString(ToWindows1252(text))));
}

}  // namespace zav::core
