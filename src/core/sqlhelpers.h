#pragma once

// The small operations through which every subsystem reads and changes the
// shared table components: field values from and to text by the field's kind,
// one SQL statement, row copies between tables (also of sibling databases),
// filtering and counting, reopening after SQL changed a table, and columns of
// a table as plain containers. They hold no state and catch nothing: database
// errors throw DbError, unconvertible texts ConversionError, and the guard at
// the handler's edge shows them. None changes the process's current directory;
// tables of sibling databases are named "gaPic3.tblBilderBLOB2k" and attached
// by the Database.

#include "platform/base/error.h"
#include "platform/db/filter.h"

#include <QMap>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

#include <stdexcept>

namespace zav::db {
class Table;
}

namespace zav::core {

class Session;

// A text that does not convert to a number or date; `what()` holds the message.
class ConversionError : public zav::Error {
public:
    using Error::Error;
};

// Writes `text` into the field by its kind; the table must be in edit or insert
// state. Text kinds take the text; Integer its leading decimal number ("12abc"
// gives 12, no number gives 0); Boolean true only for exactly "True"; Float the
// number in the user's locale (QLocale(), no grouping); Bcd the text with every
// "." made "," read with a decimal comma; DateTime the text through
// NormalizeDateText as day.month.year with an optional time, an empty text
// leaving the field unchanged. Every other kind is left unchanged, silently.
// Throws ConversionError for a Float, Bcd or DateTime text that does not convert
// (the field keeps its value), DbError for an unknown field.
void SetFieldAccType(db::Table& table, const QString& field, const QString& text);

// The field's value in the current row as text by its kind: text kinds as
// stored; SmallInt and Integer in plain decimal ("0" when empty); Boolean "1"
// or "0"; Float and Bcd with two decimals and a decimal point ("2.50", "0.00"
// when empty); DateTime its date in the user's short date format with a
// four-digit year, empty when empty. Any other kind shows the message
// "GetFieldAccType(): Keine Zuornung möglich ..." (caption: the kind's number,
// Yes/No, the answer does not matter) and gives an empty text.
QString GetFieldAccType(Session& session, db::Table& table, const QString& field);

// Runs one statement on the main connection with bound values and returns the
// query (positioned before its first row). Throws DbError.
QSqlQuery SqlCommand(Session& session, const QString& sql, const QVariantList& values = {});

// Writes `values` (column, value) into the row of report `reportNumber` of
// `gafelder1` by its number, past the shared report table and its current
// row. Throws DbError (unknown column, a refused write).
void UpdateReportByNumber(Session& session, const QString& reportNumber,
                          const QList<QPair<QString, QVariant>>& values);

// Copies the rows of `source` that match `condition` (columns of `source`) into
// `target`, column by column name over the columns both have, the numbering
// column included. Returns true; throws DbError (unknown table or column, a
// refused row).
bool CopyTableRows(Session& session, const QString& source, const QString& target, const db::Filter& condition);

// As CopyTableRows, only the listed columns, in the list's order; each must
// exist in both tables. Columns left out get the target's defaults (a
// numbering column its next number).
bool CopyTableColumns(Session& session, const QString& source, const QString& target, const db::Filter& condition,
                      const QStringList& columns);

// Deletes the rows of `target` that match `condition`, then copies the matching
// rows of `source` as CopyTableRows does, both in one transaction: when the copy
// fails, the target keeps its old rows. Returns true; throws DbError.
bool ReplaceTableRows(Session& session, const QString& source, const QString& target, const db::Filter& condition);

// Stores the filter and switches filtering on, applying the filter afresh even
// when it is the one in force, and returns the number of rows that pass; the
// table stands on the first of them. A pending edit is posted (modified) or
// cancelled first. A filter that cannot be applied throws and leaves it stored
// with filtering off.
int SetFilterAndCount(db::Table& table, const db::Filter& filter);

// Switches filtering off (the filter is kept for the next switch-on) and
// returns the number of rows. A table that was filtered stands on its first
// row afterwards; one that was not keeps its current row.
int ClearFilterAndCount(db::Table& table);

// Closes and opens the table, so rows that SQL changed behind it show; it
// keeps its filter, filtering switch and sort, stands on its first row and
// returns its row count.
int ReopenAdoTable(db::Table& table);
// As ClearFilterAndCount followed by setting `sort` and ReopenAdoTable, with
// the rows read once instead of three times.
int ReopenUnfiltered(db::Table& table, const QString& sort);
// Posts the pending edit or insert, then as ReopenAdoTable. A table in browse
// state throws DbError before anything happens.
int PostAndReopenAdoTable(db::Table& table);

// The field's value as the program shows it as text: texts as stored, numbers
// in the user's locale without grouping ("2,5"), Boolean "True"/"False", a
// date-time as date (four-digit year) and, when it has one, its time.
QString FieldText(const db::Table& table, const QString& field);

// From the first row to the end: map[key's text] = value's text, so the last
// row of a key wins. The table is left past its last row. Throws DbError for
// an unknown column.
QMap<QString, QString> DatasetToMap(db::Table& table, const QString& keyColumn, const QString& valueColumn);

// The column's texts from the first row to the end, after a header element when
// `withHeader` is set (the column's name when `header` is empty). The table is
// left past its last row.
QStringList ColumnToStrings(db::Table& table, const QString& column, bool withHeader, const QString& header = {});

// The column's numbers from the first row to the end (0 when empty), in double
// precision since amounts of money come through here. The table is left past
// its last row.
QVector<double> ColumnToFloats(db::Table& table, const QString& column);

// Appends a row to `target` and fills every field that `source` also has
// (names compared ignoring case) from source's current row, except the field
// named exactly `excludedField`. The row is left unposted. Keeps source's field
// names in session.developer.ListBoxDummy and returns their count, copied or not.
int CopyMatchingFields(Session& session, db::Table& source, db::Table& target, const QString& excludedField);

}  // namespace zav::core
