#pragma once

// Helpers of the .docx tests: fixtures kept as XML folders zipped at test
// time, a structural check of a package that does not use the layer, the
// independent reader (python-docx), and pictures made on the spot.

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace zav::test {

// Zips tests/data/docx/<fixture> into `target`; `edit` may change a part's text.
void zipFixture(const QString& fixture, const QString& target,
                const std::function<QByteArray(const QString& part, const QByteArray& bytes)>& edit = {});

// Writes a ZIP with the given entries (name, bytes).
void writeZip(const QString& target, const QList<QPair<QString, QByteArray>>& entries);

// What is wrong with the package's structure: a relationship target missing,
// a part without content type, a drawing id used twice, a table cell that
// does not end in a paragraph, XML that does not parse. Empty when sound.
QStringList packageProblems(const QString& docx);

// The entries of a ZIP, or of one entry its bytes.
QStringList zipEntries(const QString& zip);
QByteArray zipEntry(const QString& zip, const QString& name);

// What python-docx reads from `docx` (see read_docx.py); fails the test when
// the reader does not run.
QJsonObject readBack(const QString& docx);

// A JPEG or PNG of width x height with the given density.
QByteArray makePicture(int width, int height, int dpi, const char* format = "JPEG");

}  // namespace zav::test
