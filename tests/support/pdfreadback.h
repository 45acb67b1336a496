#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace zav::test {

// One word as poppler's pdftotext -bbox finds it; y counts from the page's
// top, as poppler gives it. A word's box runs from the font's ascent above
// its baseline to its descent below.
struct PdfWord {
    QString text;
    double xMin = 0;
    double yMin = 0;
    double xMax = 0;
    double yMax = 0;
};

struct PdfPageText {
    double width = 0;
    double height = 0;
    QList<PdfWord> words;
};

// The pages of the PDF file `path` with their words, read by poppler-utils,
// an independent reader; empty when pdftotext fails.
QList<PdfPageText> readPdfWords(const QString& path);

// The words of `page` joined by blanks, in reading order.
QString joinedWords(const PdfPageText& page);

// The standard output of a poppler-utils program (pdfimages, pdffonts, ...);
// empty when it fails.
QString popplerOutput(const QString& program, const QStringList& arguments);

}  // namespace zav::test
