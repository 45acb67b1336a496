#pragma once

// The reader of the DAT line-format export (the SZF file): key/value lines,
// result blocks and the cases of a multi-case export.
//
// An SZF file is text lines of a key, a tab and a value. A line that contains
// "//" anywhere does not count. A line containing "DATRKADK-START" opens a
// section; when the third line below it contains "KADK_BLOCK", a tab and 99,
// it is a result block whose key is quoted on its fifth and the value on its
// sixth line. A line containing "DATRKAKT-START" starts a case, named between
// the double quotes of the line after it.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace zav::calcimport {

// The message and caption for a file that is not a DAT export.
inline constexpr char16_t kNotDatFormatMessage[] =
    u"Die ausgewählte Datei hat kein DAT-Format. Bitte wählen Sie eine Datei mit der Endung .SZF";
inline constexpr char16_t kImportErrorCaption[] = u"Importfehler";

struct DatEntry {
    QString key;
    QString value;
    friend bool operator==(const DatEntry&, const DatEntry&) = default;
};

struct DatSzfResult {
    // Ascending by the bytes of the key as they stand in the file.
    QList<DatEntry> entries;
    // Empty when read; otherwise the message to show (kNotDatFormatMessage
    // with kImportErrorCaption), and `entries` is empty.
    QString error;

    bool ok() const { return error.isEmpty(); }
    // The value of `key`; empty when there is none.
    QString value(const QString& key) const;
};

// The values of an SZF file's contents: every result block's key and value (a
// later block with the same key wins), and eight keys looked up on their own,
// each in the first line that contains it, which fill in where no block gave
// a value. Such a line keeps its text without the key and the double quotes;
// the tab after the key stays at the start. The number keys (see README) also
// lose their blanks and get "," for ".". Without any section the result is
// the not-DAT error. Pass DatCaseContents() to read one case of a multi-case
// export.
DatSzfResult ParseDatSzfFile(const QByteArray& contents);

// The names of the cases, one per line containing "DATRKAKT-START" in file
// order, each the text between the first and the last double quote of the
// line after its marker ("" when there is none, or that line is the next
// case's marker).
QStringList DatCaseNames(const QByteArray& contents);

// The contents of case `index` (counted from 0 as DatCaseNames lists them):
// the file's bytes from the start of the case's marker line up to the next
// marker line or the end, with the byte order mark of a Unicode export in
// front (and in UTF-8 when the case's first bytes would read as such a mark).
// Empty when there is no such case.
QByteArray DatCaseContents(const QByteArray& contents, int index);

struct DatCaseSplit {
    QStringList names;    // DatCaseNames
    QStringList written;  // the files written, in case order
};

// Lists the cases of a multi-case export and writes each case's lines (those
// without "//", each ending in CRLF) into `importFolder` as name + ".SZF",
// replacing a file of that name. A case whose name is empty or would not be a
// plain file name there ("../x") is not written; the folder is not created,
// and a file that cannot be written is skipped. Only the lines from a case's
// marker line on go into its file.
DatCaseSplit SplitDatMultiCaseFile(const QByteArray& contents, const QString& importFolder);

}  // namespace zav::calcimport
