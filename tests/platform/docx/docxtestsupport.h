#pragma once

// Helpers of the .docx tests: fixtures kept as XML folders zipped at test
// time, a structural check of a package that does not use the layer, the
// independent reader (python-docx), and pictures made on the spot.

#include "platform/docx/mergefields.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace zav::test {

using ZipEntries = QList<QPair<QString, QByteArray>>;

// The files of tests/data/docx/<fixture> as ZIP entries, sorted by name.
ZipEntries fixtureEntries(const QString& fixture);
// Zips tests/data/docx/<fixture> into `target`; `edit` may change a part's text.
void zipFixture(const QString& fixture, const QString& target,
                const std::function<QByteArray(const QString& part, const QByteArray& bytes)>& edit = {});

// Writes a ZIP with the given entries (name, bytes).
void writeZip(const QString& target, const ZipEntries& entries);
// All entries of a ZIP with their bytes, in ZIP order.
ZipEntries readZip(const QString& zip);

// What is wrong with the package's structure: a relationship target missing,
// a part without content type, a drawing id used twice, a table cell that
// does not end in a paragraph, XML that does not parse, entries not in Word's
// order ([Content_Types].xml, _rels/.rels, the main document in word/, the
// rest of word/, the others). Empty when sound.
QStringList packageProblems(const QString& docx);

// The type file(1) gives `path` (what xdg-open goes by outside GNOME and
// KDE), or empty when file is not installed.
QString mimeTypeByFile(const QString& path);

// The entries of a ZIP, or of one entry its bytes.
QStringList zipEntries(const QString& zip);
QByteArray zipEntry(const QString& zip, const QString& name);

// What python-docx reads from `docx` (see read_docx.py); fails the test when
// the reader does not run.
QJsonObject readBack(const QString& docx);
// The same with another reader script that prints JSON.
QJsonObject readBack(const QString& docx, const QString& script);

// LibreOffice's soffice, or empty when it is not installed.
QString libreOffice();
// Converts `file` with LibreOffice into `outDir` ("docx:MS Word 2007 XML",
// "pdf", ...) and returns the new file; fails the test and returns empty when
// LibreOffice fails or takes longer than two minutes. Each run has its own
// profile, so runs in parallel and a user's settings do not meet.
QString convertWithLibreOffice(const QString& file, const QString& format, const QString& outDir);
// The same for several files in one run of LibreOffice (their base names
// differ), which saves its start-up; gives the new files in their order, or
// none when one failed.
QStringList convertWithLibreOffice(const QStringList& files, const QString& format, const QString& outDir);
// The text of a PDF (pdftotext), white space collapsed to single spaces and
// zero-width spaces dropped.
QString pdfText(const QString& pdf);

// The merge row of a report that fills the "report" fixture, and the first
// paragraphs of that fixture's body as the independent reader sees them then
// (an empty field shows a zero-width space).
zav::docx::MergeRow reportRow();
QString reportBody();

// A JPEG or PNG of width x height with the given density.
QByteArray makePicture(int width, int height, int dpi, const char* format = "JPEG");

}  // namespace zav::test
