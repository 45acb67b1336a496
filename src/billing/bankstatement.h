#pragma once

// The readers of bank statement files: pure functions from bytes and texts to
// plain rows, without a database, so they can be fuzzed. The engines in
// bankimport.h, statementcheck.h and csvimport.h store what they return.
//
// A statement file is ';'-separated text, one booking per record; a field may
// be enclosed in a text qualifier (the double quote), inside which neither the
// delimiter nor a line break splits and a doubled qualifier stands for one.
// One empty last field (a record ending in the delimiter) is ignored, unless
// the line needs it to have the field count of its statement.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVector>

namespace zav::billing {

// A statement file as text (core::DecodeWindowsText): Unicode after a byte
// order mark, UTF-8 when most of its multi-byte sequences are valid, else
// Windows-1252, as the banks' Windows exports are written. In a UTF-8 file a
// byte of no valid sequence reads as Windows-1252; `undecodedLines` receives
// the file lines (from 0) that hold one.
QString DecodeBankFile(const QByteArray& contents, QList<int>* undecodedLines = nullptr);

// The part of an import's closing box that names the lines of a UTF-8 file
// holding a byte DecodeBankFile read as Windows-1252. %1: the lines.
extern const QString kUndecodedLinesMessage;

// The lines of a text, split at line feeds, a carriage return before a line
// feed dropped; a last line break gives no extra line.
QStringList StatementTextLines(const QString& text);

// One record of a statement text and the file line (from 0) it begins on.
struct StatementRecord {
    QString text;
    int line = 0;
};

// The records of a text: like StatementTextLines, but a line break inside a
// field enclosed in `qualifier` (opened at the start of a field, as
// SplitStatementFields reads it) belongs to the field, kept as a line feed
// without the carriage returns before it. A qualified field still open at the
// end of the text encloses no line break: its record ends with its line, as if
// the qualifier were closed there. A null `qualifier` ends a record at every
// line feed.
QVector<StatementRecord> StatementRecords(const QString& text, QChar delimiter = u';', QChar qualifier = u'"');

// The fields of one line. A field that begins with `qualifier` reads up to the
// closing qualifier (a doubled one stands for one qualifier; an unclosed field
// runs to the end of the line), and what follows up to the delimiter belongs
// to the field as written. A null `qualifier` encloses nothing. With
// `removeQualifier` false every field keeps its text as written, qualifiers
// included. One empty last field is dropped, so "a;b;" gives a and b; an
// empty line gives no field. `droppedEmptyLast`, when given, tells whether
// one was dropped.
QStringList SplitStatementFields(QStringView line, QChar delimiter = u';', QChar qualifier = u'"',
                                 bool removeQualifier = true, bool* droppedEmptyLast = nullptr);
// The fields of one line of a statement whose lines have `fieldCount` fields:
// as SplitStatementFields, but the dropped empty last field is kept when the
// line would otherwise have one field fewer. So a debit written
// "…;-45,90;" in a statement of debit and credit columns keeps its empty
// credit, while a file whose every line ends in the delimiter reads as before.
QStringList SplitStatementFieldsTo(int fieldCount, QStringView line, QChar delimiter = u';',
                                   QChar qualifier = u'"', bool removeQualifier = true);

// The one form in which a statement line is stored and recognised: its fields
// joined with ";", a field enclosed in double quotes (inner ones doubled) only
// where it holds ";", a double quote or a line feed, and an empty last field
// kept by one more ";". A line that differs from another only by qualifiers
// has the same form; the form is one record, and splitting it gives the same
// fields.
QString CanonicalStatementLine(const QStringList& fields);

// The first field, without its qualifier, begins with a date "DD.DD.DD" or
// "DD.DD.DDDD" (digit positions only).
bool BeginsWithStatementDate(const QStringList& fields);

// One line of a reading run over several files. Lines are numbered from 1
// across all files. A line that stands k times in one file stands for k
// payments; files of one run may overlap, so the n-th occurrence of a
// canonical form in a file is `doubled` (it uses up a number and is not
// stored) when an earlier file of the run held it n times or more.
struct ReadStatementLine {
    int number = 0;
    QString text;  // the canonical form
    bool doubled = false;
    int file = 0;      // index into the run's texts
    int line = 0;      // file line (from 0) on which its record begins
    int lastLine = 0;  // and ends: a qualified field may hold line breaks
};

// A record that begins with a date but has another field count than a
// statement line: a payment the run cannot read, for the protocol.
struct SkippedStatementLine {
    int file = 0;         // index into the run's texts
    int line = 0;         // file line (from 0) on which the record begins
    int fields = 0;       // its field count
    int readBefore = 0;   // lines read before it in the run
    QString text;         // the record as written
};

struct StatementReading {
    QVector<ReadStatementLine> lines;
    QVector<SkippedStatementLine> skipped;
    QVector<int> linesPerFile;  // lines read from each text, doubles included
};

// Reads the records of `texts` (one text per file, in order) that have exactly
// `fieldCount` fields (SplitStatementFieldsTo) and begin with a date; others
// are left out without a number, those beginning with a date listed as skipped.
StatementReading ReadStatementLines(const QStringList& texts, int fieldCount);

// The value a column assignment gives for one line: the values of the
// "+"-separated column names joined without separator (a name that is no
// column adds nothing); when that is empty, the value of the whole assignment
// as one name, or the empty text.
QString LookupByTokens(const QHash<QString, QString>& lineValues, const QString& assignment);

}  // namespace zav::billing
