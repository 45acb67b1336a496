#pragma once

// The CSV statement import: a file read into a grid with a chosen delimiter
// and text qualifier, the statement's field names and column pattern stored
// from it, and bookings made from its rows through the column assignment.
// The grid functions are pure; the two storing ones take the session.

#include <QString>
#include <QStringList>
#include <QVector>

namespace zav::core {
class Session;
}

namespace zav::billing {

// The delimiter check boxes, of which one at most is ticked.
enum class CsvDelimiter { None, Semicolon, Tab, Blank, Comma, Other };

// The character of a box; "Andere" takes the first character of `other`.
// Null for None and for "Andere" without a character.
QChar CsvDelimiterChar(CsvDelimiter box, const QString& other);

struct CsvSettings {
    QChar delimiter;        // null: none chosen
    QString qualifier;      // its first character encloses fields; empty: none
    bool removeQualifier = false;
    int nameRow = 0;        // the grid row with the field names
};

// The lines of a CSV file as grid rows; `columns` is the widest row.
struct CsvGrid {
    QVector<QStringList> rows;
    int columns = 0;
    QString cell(int row, int column) const;
};

extern const QString kNoDelimiter;
extern const QString kNoOtherDelimiter;

// The file as first opened: every line split at ";" with quotes kept.
CsvGrid ReadCsvGrid(const QString& text);
// The file re-read with `settings`: only lines with the largest field count
// among the lines from `nameRow` on are kept; the qualifier removed when
// asked. A null delimiter gives an empty grid (callers refuse it first).
CsvGrid ReparseCsvGrid(const QString& text, const CsvSettings& settings);

// `BBT_SetCSVFieldnamesClick`: the names of grid row `nameRow` with the samples
// of the next row become `ImpLexwareFelder`; the column pattern ("D;" for a
// date sample, else "A;") and the column count go into `Pattern1_Bankauszug`
// (created when missing). All in one transaction.
void SetCsvFieldNames(core::Session& session, const CsvGrid& grid, int nameRow);

struct CsvImportResult {
    int added = 0;
    int doubled = 0;
    QStringList refused;  // "Zeile n: reason"
    // The bookings as the grid shows them: row 0 the booking columns, then one row per grid row.
    QVector<QStringList> bookingGrid;
};

// `BitBtn51Click`: one booking for each grid row after `nameRow`, every column
// of `FieldmappingLexware` filled from the grid columns its assignment names
// ("+" joins), a booking equal to an existing one skipped, a row with a value
// that does not fit refused; in one transaction, then the account assignment.
CsvImportResult BookingsFromCsvGrid(core::Session& session, const CsvGrid& grid, int nameRow);

}  // namespace zav::billing
