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
    int nameLine = 0;       // "Zeile Feldnamen": the file line (from 0) with the field names
};

// A CSV file split into records (a qualified field may hold a line break) and
// fields: the shown rows, and every record for the field names.
struct CsvGrid {
    QVector<QStringList> rows;  // the shown rows
    QVector<int> lines;         // the file line (from 0) on which each shown row begins
    int columns = 0;
    QVector<QStringList> records;  // every record, shown or not
    QVector<int> recordLines;      // the file line on which each record begins
    // The records with fields that are not shown because they have another
    // field count than `columns`: where each begins and its count.
    struct Skipped {
        int line = 0;
        int fields = 0;
        QString text;  // the record as written
    };
    QVector<Skipped> skipped;
    QString cell(int row, int column) const;
    // The record that holds file line `line` (the last one beginning at or
    // before it), or -1 when there is none.
    int recordAt(int line) const;
};

extern const QString kNoDelimiter;
extern const QString kNoOtherDelimiter;
// Said when a file gave no booking. %1: the file.
extern const QString kNoCsvBookingMessage;

// The file as first opened: every record split at ";" with quotes kept (the
// double quote encloses line breaks).
CsvGrid ReadCsvGrid(const QString& text);
// The file re-read with `settings`: a record ends at a line break outside the
// qualifier; only records with the statement's field count are shown, a
// record one short of it with its dropped empty last field
// (SplitStatementFieldsTo) among them; the qualifier removed when asked. The
// field count is the header's: the record on the name line when it holds
// names (two fields or more, none beginning with a date) and a later record
// has its count. Without such a header it is the count most records from the
// name line on have, a record with a dropped empty last field counting for
// both its counts, the smaller of two counts equally frequent; so one line
// with a stray delimiter never hides the others. A null delimiter gives an
// empty grid (callers refuse it first).
CsvGrid ReparseCsvGrid(const QString& text, const CsvSettings& settings);

// `BBT_SetCSVFieldnamesClick`: the fields of the record on file line
// `nameLine`, with the samples of the first shown row after it, become
// `ImpLexwareFelder`; the column pattern ("D;" for a date sample, else "A;")
// and the column count go into `Pattern1_Bankauszug` (created when missing).
// All in one transaction.
void SetCsvFieldNames(core::Session& session, const CsvGrid& grid, int nameLine);

// The protocol of the CSV import's lines not taken, in the database folder.
inline constexpr const char* kCsvProtocol = "CSVImport_Prot.txt";

struct CsvImportResult {
    int added = 0;
    int doubled = 0;
    QStringList refused;  // "a.csv, Zeile n: reason", the file line from 1 as an editor shows it
    QStringList skipped;  // "a.csv, Zeile n (k Felder): text": records after the names of another field count
    // The bookings as the grid shows them: row 0 the booking columns, then one row per grid row.
    QVector<QStringList> bookingGrid;
};

// `BitBtn51Click`: one booking for each shown row after the file line
// `nameLine` that holds the field names, every column of
// `FieldmappingLexware` filled from the grid columns its assignment names
// ("+" joins), a booking equal to an existing one skipped, a row with a value
// that does not fit or without date or amount refused; in one transaction,
// then the account assignment. After it one box names, as the statement
// roads do (the file and its line from 1, ClosingBoxText), every refused
// row, every record after the names of another field count, and the
// `undecodedLines` of the file (DecodeBankFile) after the names
// (kUndecodedLinesMessage), all of them in the protocol kCsvProtocol; when no
// row gave a booking, it names `fileName`.
CsvImportResult BookingsFromCsvGrid(core::Session& session, const CsvGrid& grid, int nameLine,
                                    const QString& fileName, const QList<int>& undecodedLines = {});

}  // namespace zav::billing
