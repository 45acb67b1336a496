/*
 * Converts field values between text and their stored kinds, runs statements on the session's main
 * database, copies rows between tables, and filters and reopens Table objects. Reading and writing
 * text go by the field's FieldKind: SetFieldAccType parses with the user's locale, a German locale
 * or the day.month.year pattern, while GetFieldAccType and FieldText format back in two different
 * ways. The copy functions resolve column names through columnsOf, which throws on an unknown
 * column, and let Filter::toSql fill the bound values in the order of their placeholders. The
 * column readers walk from the first row until eof and leave the table there.
 */
#include "sqlhelpers.h"

#include "core/session.h"
#include "core/texthelpers.h"
#include "platform/db/database.h"
#include "platform/db/table.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <functional>
#include <optional>

namespace zav::core {

using zav::db::Database;
using zav::db::DbError;
using zav::db::FieldKind;
using zav::db::Filter;
using zav::db::Table;
using zav::db::TableRef;

namespace {

// The user's short date format, always with a four-digit year (Qt's German
// short format has two).
QString shortDateFormat()
{
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    // The check is needed because replacing "yy" inside a "yyyy" format would give eight y's;
    // "dd.MM.yy" becomes "dd.MM.yyyy".
    if (!format.contains(QStringLiteral("yyyy")))
        format.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    return format;
}

// Numbers as the user reads them: the locale's decimal separator, no grouping.
QLocale userNumberLocale()
{
    QLocale locale;
    // Grouping is left out when writing and refused when reading, so in a German locale "2,5"
    // reads as 2.5 but "1.234,5" does not convert.
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return locale;
}

// The stored value of a date-time field as a date and time; invalid when it
// holds something else.
QDateTime storedDateTime(const QVariant& value)
{
    // A bare QDate gets midnight, so FieldText adds no time to it and GetFieldAccType can compare
    // it with day zero.
    if (value.typeId() == QMetaType::QDate)
        return QDateTime(value.toDate(), QTime(0, 0));
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime();
    return {};
}

// Day.month.year with an optional time; a year of one or two digits lies in
// the hundred years around today, as the original's conversion read it.
std::optional<QVariant> parseDayMonthYear(const QString& text, const QDate& today)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^\\s*(\\d{1,2})\\.(\\d{1,2})\\.(\\d{1,4})(?:\\s+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?)?\\s*$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    int year = m.captured(3).toInt();
    // Only one or two digits are windowed; a three- or four-digit year such as "123" stays as
    // typed.
    if (m.captured(3).size() <= 2) {
        const int pivot = today.year() - 50;
        // With a pivot of 1980, "5" first becomes 1905, which lies below the pivot and so becomes
        // 2005; "85" becomes 1985 and stays.
        year += pivot - pivot % 100;
        if (year < pivot)
            year += 100;
    }
    // An impossible day such as 31.2 makes the QDate invalid, and the text is refused instead of
    // rolling over into March.
    const QDate date(year, m.captured(2).toInt(), m.captured(1).toInt());
    if (!date.isValid())
        return std::nullopt;
    if (m.captured(4).isEmpty())
        return QVariant(date);
    // Seconds are optional and default to 0; an hour of 25 or a minute of 60 fails the QTime
    // check.
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).isEmpty() ? 0 : m.captured(6).toInt());
    if (!time.isValid())
        return std::nullopt;
    return QVariant(QDateTime(date, time));
}

// Maps a column name of `table` to its quoted stored spelling for Filter::toSql.
std::function<QString(const QString&)> columnsOf(Database& db, const QString& table)
{
    // The names are read once when the mapper is made, and the lambda copies them, so it stays
    // usable after this call returns.
    const QStringList names = db::columnNames(db, table);
    return [names, table](const QString& column) {
        for (const QString& name : names) {
            // Matching ignores case but returns the table's own spelling quoted, so any casing of
            // a column name reaches the same column.
            if (name.compare(column, Qt::CaseInsensitive) == 0)
                return db::quoteIdentifier(name);
        }
        throw DbError(QStringLiteral("Die Spalte \"%1\" gibt es in der Tabelle \"%2\" nicht.").arg(column, table));
    };
}

QString whereClause(const QString& condition)
{
    // An empty condition yields no WHERE at all, which selects or deletes every row.
    return condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition;
}

// The sibling databases a copy touches; attached before a transaction opens.
QStringList schemasOf(const QString& a, const QString& b)
{
    QStringList schemas;
    for (const QString& name : {a, b}) {
        // "gaPic3.tblBilderBLOB2k" gives "gaPic3"; an unqualified name gives an empty schema and
        // is skipped, and a schema repeated in another case is kept once.
        const QString schema = TableRef::parse(name).schema;
        if (!schema.isEmpty() && !schemas.contains(schema, Qt::CaseInsensitive))
            schemas << schema;
    }
    return schemas;
}

}  // namespace

void SetFieldAccType(Table& table, const QString& field, const QString& text)
{
    const db::FieldInfo& info = table.field(field);
    switch (info.kind) {
    case FieldKind::String:
    case FieldKind::Memo:
    case FieldKind::FixedChar:
    case FieldKind::WideString:
        table.setValue(info.name, text);
        return;
    case FieldKind::Integer:
        table.setValue(info.name, StdStringToInt(text));
        return;
    case FieldKind::Boolean:
        // The comparison is exact and case-sensitive, so "true" and the "1" that GetFieldAccType
        // produces both write false.
        table.setValue(info.name, text == u"True");
        return;
    case FieldKind::Float: {
        bool ok = false;
        // A German user's "2,5" gives 2.5 while "2.5" fails; the finiteness check also refuses
        // texts that convert to infinity or NaN.
        const double value = userNumberLocale().toDouble(text, &ok);
        if (!ok || !std::isfinite(value))
            throw ConversionError(QStringLiteral("'%1' ist kein gültiger Gleitkommawert.").arg(text));
        table.setValue(info.name, value);
        return;
    }
    case FieldKind::Bcd: {
        // The point is taken for a decimal point written the English way; the
        // text is then read with the decimal comma it assumes.
        QLocale german(QLocale::German, QLocale::Germany);
        german.setNumberOptions(QLocale::RejectGroupSeparator);
        bool ok = false;
        // "12.5" becomes "12,5" and gives 12.5, but "1.234,5" becomes "1,234,5", which has two
        // commas and is refused.
        const double value = german.toDouble(ReplaceAll(text, QStringLiteral("."), QStringLiteral(",")), &ok);
        if (!ok || !std::isfinite(value))
            throw ConversionError(QStringLiteral("'%1' ist kein gültiger BCD-Wert.").arg(text));
        table.setValue(info.name, value);
        return;
    }
    case FieldKind::DateTime: {
        if (text.isEmpty())
            return;
        // Today's date is passed in so that the two-digit year window moves with the calendar.
        const std::optional<QVariant> value = parseDayMonthYear(NormalizeDateText(text), QDate::currentDate());
        if (!value)
            throw ConversionError(QStringLiteral("'%1' ist kein gültiger Wert für Datum und Uhrzeit.").arg(text));
        table.setValue(info.name, *value);
        return;
    }
    default:
        return;  // kinds this routine does not write keep their value
    }
}

QString GetFieldAccType(Session& session, Table& table, const QString& field)
{
    const db::FieldInfo& info = table.field(field);
    const QVariant value = table.value(info.name);
    switch (info.kind) {
    case FieldKind::String:
    case FieldKind::Memo:
    case FieldKind::WideString:
        return value.toString();
    case FieldKind::SmallInt:
    case FieldKind::Integer:
        // An empty field converts to 0 here, where FieldText gives an empty text.
        return QString::number(value.toLongLong());
    case FieldKind::Boolean:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case FieldKind::Float:
    case FieldKind::Bcd:
        // The format is fixed, always two decimals with a point whatever the locale: 2.5 gives
        // "2.50", unlike FieldText's locale number.
        return QString::asprintf("%.2f", value.toDouble());
    case FieldKind::DateTime: {
        if (value.isNull())
            return {};
        const QDateTime when = storedDateTime(value);
        if (!when.isValid())
            return value.toString();  // not a date: shown as stored rather than hidden
        // Dates up to the original's day zero (30.12.1899) read as empty.
        if (when <= QDateTime(QDate(1899, 12, 30), QTime(0, 0)))
            return {};
        // Only the date is returned; any time of day is dropped, unlike FieldText.
        return when.date().toString(shortDateFormat());
    }
    default:
        session.dialogs().message(QStringLiteral("GetFieldAccType(): Keine Zuornung möglich ..."),
                                  QString::number(int(info.kind)), ui::Buttons::YesNo);
        return {};
    }
}

QSqlQuery SqlCommand(Session& session, const QString& sql, const QVariantList& values)
{
    return session.database().exec(sql, values);
}

void UpdateReportByNumber(Session& session, const QString& reportNumber, const QList<QPair<QString, QVariant>>& values)
{
    QStringList sets;
    QVariantList bound;
    for (const auto& [column, value] : values) {
        // Each column is quoted and its value bound in the same order; the report number goes
        // last, matching the placeholder of the WHERE clause.
        sets << db::quoteIdentifier(column) + QStringLiteral(" = ?");
        bound << value;
    }
    bound << reportNumber;
    session.database().exec(QStringLiteral("UPDATE \"gafelder1\" SET %1 WHERE \"GutachtenNr\" = ?").arg(sets.join(u", ")),
                            bound);
}

bool CopyTableRows(Session& session, const QString& source, const QString& target, const Filter& condition)
{
    Database& db = session.database();
    QVariantList values;
    // The condition is written against the source's columns, and toSql fills `values` in the order
    // of its placeholders.
    const QString where = condition.toSql(columnsOf(db, source), values);
    db.exec(db::insertSelectSql(db, source, target, where), values);
    return true;
}

bool CopyTableColumns(Session& session, const QString& source, const QString& target, const Filter& condition,
                      const QStringList& columns)
{
    Database& db = session.database();
    const auto sourceColumn = columnsOf(db, source);
    const auto targetColumn = columnsOf(db, target);
    QStringList selected;
    QStringList inserted;
    for (const QString& column : columns) {
        // Each name is trimmed, so " Name, Datum" style lists work; an unknown column throws from
        // the source's mapper before the target's is tried.
        selected << sourceColumn(column.trimmed());
        inserted << targetColumn(column.trimmed());
    }
    // The check runs after mapping, so an empty list throws here instead of producing an invalid
    // INSERT.
    if (selected.isEmpty())
        throw DbError(QStringLiteral("Für die Kopie von \"%1\" nach \"%2\" sind keine Spalten angegeben.").arg(source, target));
    QVariantList values;
    // The filter names source columns, since it restricts the SELECT.
    const QString where = condition.toSql(sourceColumn, values);
    db.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4")
                    .arg(TableRef::parse(target).sql(), inserted.join(u", "), selected.join(u", "),
                         TableRef::parse(source).sql())
                + whereClause(where),
            values);
    return true;
}

bool ReplaceTableRows(Session& session, const QString& source, const QString& target, const Filter& condition)
{
    Database& db = session.database();
    QVariantList deleteValues;
    // The delete's condition is resolved against the target's columns and the copy's against the
    // source's; each has its own value list because the two statements are bound separately.
    const QString deleteSql = QStringLiteral("DELETE FROM ") + TableRef::parse(target).sql()
                              + whereClause(condition.toSql(columnsOf(db, target), deleteValues));
    QVariantList copyValues;
    const QString copySql =
        db::insertSelectSql(db, source, target, condition.toSql(columnsOf(db, source), copyValues));

    // Only the target's file is written, and locked: the source is read.
    for (const QString& schema : schemasOf(source, target))
        db.attach(schema, schemasOf(source, target));
    // An exception from either statement below skips the commit, so the delete and copy are never
    // committed apart.
    db::Transaction transaction = db::Transaction::writingFile(db, TableRef::parse(target).schema);
    db.exec(deleteSql, deleteValues);
    db.exec(copySql, copyValues);
    transaction.commit();
    return true;
}

int SetFilterAndCount(Table& table, const Filter& filter)
{
    // A filtered table takes the new filter in one pass, which ends the same
    // as switching off and on again without reading every row of a large
    // table in between; the filter is applied even when it is the same.
    table.setFilter(filter);
    // The filter is stored before filtering is switched on, so the switch-on applies the new
    // filter rather than the old one.
    table.setFiltered(true);
    return table.recordCount();
}

int ClearFilterAndCount(Table& table)
{
    table.setFiltered(false);
    return table.recordCount();
}

int ReopenAdoTable(Table& table)
{
    // Closing drops the sort; set again before opening, the rows are read once.
    const QString sort = table.sort();
    table.close();
    table.setSort(sort);
    table.open();
    return table.recordCount();
}

int ReopenUnfiltered(Table& table, const QString& sort)
{
    // Filtering is switched off and the sort set while closed, so the single open reads the rows
    // already unfiltered and sorted.
    table.close();
    table.setFiltered(false);
    table.setSort(sort);
    table.open();
    return table.recordCount();
}

int PostAndReopenAdoTable(Table& table)
{
    // Posting comes first because closing would otherwise drop the pending edit or insert.
    table.post();
    return ReopenAdoTable(table);
}

QString FieldText(const Table& table, const QString& field)
{
    const db::FieldInfo& info = table.field(field);
    const QVariant value = table.value(info.name);
    // A null value gives an empty text for every kind, numbers included, unlike GetFieldAccType's
    // "0" and "0.00".
    if (value.isNull())
        return {};
    switch (info.kind) {
    case FieldKind::Boolean:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldKind::Float:
    case FieldKind::Currency:
    case FieldKind::Bcd:
        // Fifteen significant digits hide binary noise: 0.1 + 0.2 shows as "0,3" in a German
        // locale, not with trailing digits.
        return userNumberLocale().toString(value.toDouble(), 'g', 15);
    case FieldKind::Date:
    case FieldKind::DateTime: {
        const QDateTime when = storedDateTime(value);
        if (!when.isValid())
            return value.toString();
        QString text = when.date().toString(shortDateFormat());
        // A value at midnight shows as a date only; one at 14:30 gets " 14:30:00" appended.
        if (when.time() != QTime(0, 0))
            text += u' ' + when.time().toString(QStringLiteral("HH:mm:ss"));
        return text;
    }
    default:
        return value.toString();
    }
}

QMap<QString, QString> DatasetToMap(Table& table, const QString& keyColumn, const QString& valueColumn)
{
    // Both names are resolved before the loop, so an unknown column throws before the cursor
    // moves.
    const QString key = table.field(keyColumn).name;
    const QString value = table.field(valueColumn).name;
    QMap<QString, QString> map;
    for (table.first(); !table.eof(); table.next())
        map.insert(FieldText(table, key), FieldText(table, value));
    return map;
}

QStringList ColumnToStrings(Table& table, const QString& column, bool withHeader, const QString& header)
{
    const QString name = table.field(column).name;
    QStringList texts;
    if (withHeader)
        texts << (header.isEmpty() ? name : header);
    for (table.first(); !table.eof(); table.next())
        texts << FieldText(table, name);
    return texts;
}

QVector<double> ColumnToFloats(Table& table, const QString& column)
{
    const QString name = table.field(column).name;
    QVector<double> numbers;
    for (table.first(); !table.eof(); table.next())
        numbers << table.value(name).toDouble();
    return numbers;
}

int CopyMatchingFields(Session& session, Table& source, Table& target, const QString& excludedField)
{
    QStringList names;
    for (const db::FieldInfo& field : source.fields())
        names << field.name;
    // The names are stored before any value is read, so the list is set even when a later step
    // throws.
    session.developer.ListBoxDummy = names;

    // Read before appending: the target may be the source's own table.
    QVariantList values;
    for (const QString& name : names)
        values << source.value(name);

    target.append();
    for (int i = 0; i < names.size(); ++i) {
        // The exclusion compares exactly, so an `excludedField` of "id" does not skip a field
        // named "ID"; fields the target lacks are skipped without an error.
        if (names[i] == excludedField || !target.hasField(names[i]))
            continue;
        target.setValue(names[i], values[i]);
    }
    // The count includes the skipped and excluded fields, so it equals the source's field count,
    // not the number written.
    return int(names.size());
}

}  // namespace zav::core
