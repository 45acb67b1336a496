#pragma once

// Small Word files for the document tests, written as their XML parts, and
// the session's report row they are filled from.

#include "platform/shell/shell.h"
#include "support/recordingdesktop.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <ostream>

// Texts as text in the failure messages of the tests.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace zav::docx {
class Table;
}

namespace zav::test {

// A .docx with `body` as the content of w:body (a section follows), and a
// default page header and footer when their content (inside w:hdr, w:ftr)
// is given.
void writeDocx(const QString& path, const QString& body, const QString& header = {}, const QString& footer = {});

// WordprocessingML pieces as Word and LibreOffice save them.
QString para(const QString& text);
// A paragraph whose text is split over several runs, one per piece.
QString splitPara(const QStringList& pieces);
// A complex MERGEFIELD (begin, instruction over two runs, separate, result, end).
QString mergeField(const QString& name);
// A table; each row a list of cell texts, each cell one paragraph.
QString table(const QList<QStringList>& rows);
// A marker table of 2 x 1: `marker` in cell (1, 1), `second` in cell (2, 1).
QString markerTable(const QString& marker, const QString& second = {});
// The same table inside a block content control (w:sdt).
QString inContentControl(const QString& block);

// The texts of a table as the reader gives them (rows of cells).
QList<QStringList> tableTexts(const QJsonValue& table);

// The shown texts of a table in memory (rows of cells), end-of-cell marks dropped.
QList<QStringList> tableTexts(const docx::Table& table);

// The merge fields of a story as the reader gives them: field name -> shown result.
QMap<QString, QString> fieldResults(const QJsonValue& story);

// The program's locale (German) while it lives: dates read dd.MM.yyyy.
class GermanLocale {
public:
    GermanLocale() : m_saved(QLocale()) { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    ~GermanLocale() { QLocale::setDefault(m_saved); }

private:
    QLocale m_saved;
};

// A desktop that notes what it was asked to open.
}  // namespace zav::test
