/*
 * Builds minimal .docx packages and WordprocessingML fragments for the document tests, and turns
 * reader output back into plain lists and maps for comparison. The fragment builders return XML
 * strings that nest into each other and finally go to writeDocx as the body; writeDocx wraps them
 * with content types, relationships and a page section and zips the parts. tableTexts and
 * fieldResults go the other way, flattening what a reader returns as JSON or as a docx::Table.
 */
#include "wordfixture.h"

#include "../platform/docx/docxtestsupport.h"
#include "platform/docx/document.h"

#include <QJsonArray>

namespace zav::test {

namespace {

// Declares the w and r prefixes on every part's root element, so fragments can use w: elements and
// r:id attributes without declaring them.
const char* kNamespaces = R"( xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" )"
                          R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")";

// For example, root "w:hdr" gives an XML declaration, a newline, then "<w:hdr" with both
// namespaces, then ">", the content and "</w:hdr>", encoded as UTF-8.
QByteArray xmlPart(const QString& root, const QString& content)
{
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<") + root
            + QString::fromLatin1(kNamespaces) + u'>' + content + QStringLiteral("</") + root + u'>')
        .toUtf8();
}

// Escapes markup characters so paragraph and cell texts cannot break the surrounding XML.
QString escaped(const QString& text) { return text.toHtmlEscaped(); }

}  // namespace

// Content types and document relationships grow as the header and footer are added, then are
// closed. A header or footer part is declared, referenced in sectPr and zipped only when its
// content is non-empty. rId7 and rId8 only have to match between document.xml.rels and the r:id of
// the references.
void writeDocx(const QString& path, const QString& body, const QString& header, const QString& footer)
{
    QString types = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/word/document.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>");
    QString rels = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">");
    QString references;
    ZipEntries entries;
    if (!header.isEmpty()) {
        types += QStringLiteral("<Override PartName=\"/word/header1.xml\" ContentType=\"application/"
                                "vnd.openxmlformats-officedocument.wordprocessingml.header+xml\"/>");
        rels += QStringLiteral("<Relationship Id=\"rId7\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
                               "2006/relationships/header\" Target=\"header1.xml\"/>");
        references += QStringLiteral("<w:headerReference w:type=\"default\" r:id=\"rId7\"/>");
        entries.append({QStringLiteral("word/header1.xml"), xmlPart(QStringLiteral("w:hdr"), header)});
    }
    if (!footer.isEmpty()) {
        types += QStringLiteral("<Override PartName=\"/word/footer1.xml\" ContentType=\"application/"
                                "vnd.openxmlformats-officedocument.wordprocessingml.footer+xml\"/>");
        rels += QStringLiteral("<Relationship Id=\"rId8\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
                               "2006/relationships/footer\" Target=\"footer1.xml\"/>");
        references += QStringLiteral("<w:footerReference w:type=\"default\" r:id=\"rId8\"/>");
        entries.append({QStringLiteral("word/footer1.xml"), xmlPart(QStringLiteral("w:ftr"), footer)});
    }
    types += QStringLiteral("</Types>");
    rels += QStringLiteral("</Relationships>");
    entries.prepend({QStringLiteral("word/_rels/document.xml.rels"), rels.toUtf8()});
    // The section carries the header and footer references and an A4 page in twips (11906 x 16838)
    // with its margins.
    entries.prepend({QStringLiteral("word/document.xml"),
                     xmlPart(QStringLiteral("w:document"),
                             QStringLiteral("<w:body>") + body + QStringLiteral("<w:sectPr>") + references
                                 + QStringLiteral("<w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
                                                  "<w:pgMar w:top=\"1417\" w:right=\"1417\" w:bottom=\"1134\" "
                                                  "w:left=\"1417\" w:header=\"708\" w:footer=\"708\" w:gutter=\"0\"/>"
                                                  "</w:sectPr></w:body>"))});
    entries.prepend({QStringLiteral("_rels/.rels"),
                     QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
                                "2006/relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>")});
    entries.prepend({QStringLiteral("[Content_Types].xml"), types.toUtf8()});
    writeZip(path, entries);
}

// An empty text gives <w:p/> rather than a run with an empty w:t. xml:space="preserve" keeps
// leading and trailing blanks.
QString para(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("<w:p/>")
                          : QStringLiteral("<w:p><w:r><w:t xml:space=\"preserve\">") + escaped(text)
                                + QStringLiteral("</w:t></w:r></w:p>");
}

// Every piece is a separate bold run, so a reader must join the runs to see the text; for example
// {"ab", "c"} reads "abc".
QString splitPara(const QStringList& pieces)
{
    QString p = QStringLiteral("<w:p>");
    for (const QString& piece : pieces)
        p += QStringLiteral("<w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">") + escaped(piece)
             + QStringLiteral("</w:t></w:r>");
    return p + QStringLiteral("</w:p>");
}

// The instruction is split over two instrText runs, so a reader must join them to get " MERGEFIELD
// name ". The shown result between separate and end is «name».
QString mergeField(const QString& name)
{
    return QStringLiteral("<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"
                          "<w:r><w:instrText xml:space=\"preserve\"> MERGEFIELD </w:instrText></w:r>"
                          "<w:r><w:instrText xml:space=\"preserve\">")
           + name
           + QStringLiteral(" </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>"
                            "<w:r><w:t>«") + name
           + QStringLiteral("»</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>");
}

// The grid has as many columns as the longest row, each 9000 / columns twips wide; 2 columns give
// 4500. Shorter rows get fewer cells, and with no rows the divisions are never reached.
QString table(const QList<QStringList>& rows)
{
    int columns = 0;
    for (const QStringList& row : rows)
        columns = std::max(columns, int(row.size()));
    QString t = QStringLiteral("<w:tbl><w:tblPr><w:tblW w:w=\"9000\" w:type=\"dxa\"/></w:tblPr><w:tblGrid>");
    for (int c = 0; c < columns; ++c)
        t += QStringLiteral("<w:gridCol w:w=\"%1\"/>").arg(9000 / columns);
    t += QStringLiteral("</w:tblGrid>");
    for (const QStringList& row : rows) {
        t += QStringLiteral("<w:tr>");
        for (const QString& cell : row)
            t += QStringLiteral("<w:tc><w:tcPr><w:tcW w:w=\"%1\" w:type=\"dxa\"/></w:tcPr>").arg(9000 / columns)
                 + para(cell) + QStringLiteral("</w:tc>");
        t += QStringLiteral("</w:tr>");
    }
    return t + QStringLiteral("</w:tbl>");
}

// Builds two one-cell rows, and an empty second becomes <w:p/>. An empty paragraph follows the
// table.
QString markerTable(const QString& marker, const QString& second) { return table({QStringList{marker}, QStringList{second}}) + para({}); }

QString inContentControl(const QString& block)
{
    return QStringLiteral("<w:sdt><w:sdtPr><w:alias w:val=\"Block\"/></w:sdtPr><w:sdtContent>") + block
           + QStringLiteral("</w:sdtContent></w:sdt>");
}

// Only fields whose instruction starts with MERGEFIELD are kept, and the second word is the key,
// so " MERGEFIELD  Ort " yields "Ort". A later field with the same name replaces the earlier
// result.
QMap<QString, QString> fieldResults(const QJsonValue& story)
{
    QMap<QString, QString> results;
    for (const QJsonValue& field : story["fields"].toArray()) {
        const QStringList words = field["instr"].toString().split(u' ', Qt::SkipEmptyParts);
        if (words.size() >= 2 && words[0] == u"MERGEFIELD")
            results.insert(words[1], field["result"].toString());
    }
    return results;
}

// Expects an array of arrays of strings. A non-array gives an empty list, and a non-string cell
// gives an empty string.
QList<QStringList> tableTexts(const QJsonValue& table)
{
    QList<QStringList> rows;
    for (const QJsonValue& row : table.toArray()) {
        QStringList cells;
        for (const QJsonValue& cell : row.toArray())
            cells << cell.toString();
        rows << cells;
    }
    return rows;
}

// Rows and columns are 1-based and columns are counted per row. chopped(2) drops the two
// end-of-cell characters at the end of each cell text.
QList<QStringList> tableTexts(const docx::Table& table)
{
    QList<QStringList> rows;
    for (int r = 1; r <= table.rowCount(); ++r) {
        QStringList row;
        for (int c = 1; c <= table.columnCount(r); ++c)
            row << table.cell(r, c).text().chopped(2);
        rows << row;
    }
    return rows;
}

}  // namespace zav::test
