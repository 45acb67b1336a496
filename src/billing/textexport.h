#pragma once

// The one writer of bookkeeping's ';'-separated text files (lists, exports,
// books): values made safe for the separator and the line, money and dates
// as the files show them, CR LF, Windows-1252 (what the accounting programs
// import), the file written whole or not at all. Values are never quoted.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace zav::core {
class Session;
}

namespace zav::billing {

inline const QString kSaveListCaption = QStringLiteral("Speichern unter ....");
inline const QString kListNotWritten =
    QStringLiteral("Die Datei \"%1\" konnte nicht geschrieben werden. Die Liste wurde nicht gespeichert.");
inline const QString kListErrorCaption = QStringLiteral("Fehler !");
inline const QString kListCharsReplaced = QStringLiteral(
    "%1 Zeichen gibt es in Windows-1252 nicht; sie stehen in der Datei als \"?\".");

inline const QString kLineEnd = QStringLiteral("\r\n");

// One value of a line: a ";" would split it into two fields and a line break
// into two lines, so ";" becomes "," and CR LF, CR or LF one blank.
QString ExportValue(QString text);

// A text for a file a spreadsheet opens: one that begins with "=", "+", "-",
// "@", '"', a tab or a carriage return and is no number gets a leading "'", so
// the spreadsheet shows it instead of computing it (a payer's purpose
// "=HYPERLINK(…)"; '"=1+1"', which it reads as a quoted field). Numbers pass
// as they are: "-9,90", "+5", "-1.234,56".
QString SheetText(const QString& text);
// ExportValue of SheetText.
QString SheetValue(const QString& text);

// Money with a decimal comma, no grouping and its decimals only as far as they
// are not zero, rounded to cents: 12345.67 "12345,67", 1190 "1190",
// 1190.5 "1190,5". Empty for NULL.
QString ExportMoney(const QVariant& value);

// A stored date (as core::ReadStoredDate reads it) as "dd.MM.yyyy", with
// " HH:mm:ss" after it when `withTime` and a time other than midnight is
// stored. Empty for NULL; text that is no date as stored.
QString ExportDate(const QVariant& value, bool withTime = false);

// How a column's value stands in a file.
enum class ExportForm {
    Text,      // as stored
    Date,      // ExportDate
    DateTime,  // ExportDate with its time
    Money,     // ExportMoney, empty when not set
    Amount,    // ExportMoney, 0 when not set
    Flag,      // "True" or "False"
};

struct ExportColumn {
    QString name;
    ExportForm form = ExportForm::Text;
};

// The value in its form, made safe by ExportValue: for the accounting
// program's file, which takes its texts as they are.
QString ExportField(const QVariant& value, ExportForm form);
// The same for a file a spreadsheet opens: a text value, and what a date
// column gives (a text that is no date as stored), through SheetValue.
QString SheetField(const QVariant& value, ExportForm form);
// The columns' names, in their order.
QStringList ExportColumnNames(const QList<ExportColumn>& columns);
// `values` (one per column, in the columns' order) as SheetField gives them,
// joined by ";": a line of a list a spreadsheet opens.
QString ExportLine(const QList<ExportColumn>& columns, const QVector<QVariant>& values);

// `text` in Windows-1252; each character it cannot hold (a surrogate pair
// counts as one, C1 controls included) is written as "?" and counted in
// `replaced`.
QByteArray ExportBytes(const QString& text, int& replaced);

// Asks for the file with the save dialog titled kSaveListCaption, starting in
// the database folder; empty when cancelled.
QString AskExportFile(core::Session& session, const QString& fileFilter);

// The file an export writes: `fixedName` in the database folder when given
// (never the process's current directory), else the one the user chooses as
// AskExportFile does; empty when cancelled.
QString ExportFilePath(core::Session& session, const QString& fixedName, const QString& fileFilter);

// Writes `text` (lines already ending in CR LF) to `path` whole or not at
// all: an existing file stays as it was when the write fails. A failure is the
// error box kListNotWritten naming the file, and false; a text with
// characters Windows-1252 lacks then warns with kListCharsReplaced. Shows no
// success message: that is the caller's, and only where it has one.
bool WriteExportFile(core::Session& session, const QString& path, const QString& text);

}  // namespace zav::billing
