// The .docx layer against LibreOffice: LibreOffice makes real templates from
// our fixtures (.docx, .dotx, .docm as it saves them), the layer fills them,
// and LibreOffice renders the filled documents to PDF, whose text must show
// the merged values. Skipped where soffice is not installed.
#include "docxtestsupport.h"
#include "platform/docx/document.h"
#include "support/scratchfolder.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

namespace docx = zav::docx;
using zav::test::Folder;

namespace {

#define REQUIRE_LIBREOFFICE()                             \
    if (zav::test::libreOffice().isEmpty())               \
    GTEST_SKIP() << "LibreOffice (soffice) is not installed"

void expectSound(const QString& file)
{
    EXPECT_EQ(zav::test::packageProblems(file).join('\n').toStdString(), "") << file.toStdString();
}

void expectContains(const QString& text, const QStringList& expected)
{
    for (const QString& e : expected)
        EXPECT_TRUE(text.contains(e)) << e.toStdString() << "\nnot in: " << text.toStdString();
}

QString mainContentType(const QString& docx)
{
    const QString types = QString::fromUtf8(zav::test::zipEntry(docx, "[Content_Types].xml"));
    const QString before = "PartName=\"/word/document.xml\" ContentType=\"";
    const qsizetype at = types.indexOf(before);
    return at < 0 ? QString() : types.mid(at + before.size()).section(u'"', 0, 0);
}

// The results of the body's MERGEFIELDs by instruction, as the independent reader sees them.
QMap<QString, QString> mergeResults(const QJsonObject& read)
{
    QMap<QString, QString> out;
    for (const QJsonValue f : read["body"]["fields"].toArray())
        if (f["instr"].toString().startsWith("MERGEFIELD "))
            out.insert(f["instr"].toString(), f["result"].toString());
    return out;
}

struct Made {
    const char* format;
    const char* mainType;
};

void PrintTo(const Made& made, std::ostream* os) { *os << made.format; }

class LibreOfficeTemplates : public testing::TestWithParam<Made> {};

}  // namespace

TEST(DocxLibreOffice, ShowsTheMergedTextsAndKeepsParagraphsOfEmptyFields)
{
    REQUIRE_LIBREOFFICE();
    Folder dir;
    const QString file = dir.at("GA.docx");
    zav::test::zipFixture("report", file);
    {
        docx::Document doc = docx::Document::open(file);
        doc.fillMergeFields(zav::test::reportRow());
        doc.tables()[3].cell(1, 1).append("\nBild 1");
        doc.save();
    }
    const QString pdf = zav::test::convertWithLibreOffice(file, "pdf", dir.path());
    ASSERT_FALSE(pdf.isEmpty());
    expectContains(zav::test::pdfText(pdf),
                   {"Gutachten Nr. GA000123", "Auftraggeber: Müller & Söhne <GmbH>",
                    "Schadentag: 05.03.2026, Besichtigung: 7. März 2026, 14:30 Uhr, Erstellt: 09.03.2026",
                    "Kosten: 12.345,68 € / 1.234,50 / 800,5 / 123.456 km", "Unbekannt: []",
                    "info@example.de Erika Köln", "Kennzeichen: K-AB 123", "Hans Halter", "Bild 1",
                    "Sachverständiger: Dipl.-Ing. Max Mustermann"});

    // Nothing to fill: LibreOffice would hide each paragraph whose merge
    // fields are all empty, its text included; Word shows it.
    const QString empty = dir.at("leer.docx");
    zav::test::zipFixture("report", empty);
    {
        docx::Document doc = docx::Document::open(empty);
        doc.fillMergeFields(docx::MergeRow());
        doc.save();
    }
    const QString emptyPdf = zav::test::convertWithLibreOffice(empty, "pdf", dir.path());
    ASSERT_FALSE(emptyPdf.isEmpty());
    expectContains(zav::test::pdfText(emptyPdf), {"Gutachten Nr. Auftraggeber: Schadentag: , Besichtigung: , Erstellt: "
                                                  "Kosten: / / / Unbekannt: [] Fahrzeug",
                                                  "Bemerkung: (Ende)", "Sachverständiger: Bank"});
}

TEST_P(LibreOfficeTemplates, AreFilledAndShown)
{
    REQUIRE_LIBREOFFICE();
    const Made made = GetParam();
    Folder dir;
    const QString source = dir.at("quelle/Vorlage.docx");
    dir.mkdir("quelle");
    zav::test::zipFixture("report", source);
    const QString templ = zav::test::convertWithLibreOffice(source, made.format, dir.mkdir("vorlagen"));
    ASSERT_FALSE(templ.isEmpty());
    ASSERT_EQ(mainContentType(templ).toStdString(), made.mainType);  // what LibreOffice saved is that kind

    const QString out = dir.at("GA000123.docx");
    const QByteArray logo = zav::test::makePicture(300, 100, 150, "PNG");
    {
        docx::Document doc = docx::Document::open(templ);
        const docx::MergeResult result = doc.fillMergeFields(zav::test::reportRow());
        EXPECT_EQ(result.unknown, QStringList{"Unbekannt"});
        ASSERT_EQ(doc.tables().size(), 4u);
        EXPECT_EQ(doc.tables()[0].cell(1, 1).text(), "Textbaustein1\r\a");
        doc.tables()[0].cell(2, 1).setText("Vorbemerkung\nzweite Zeile");
        doc.tables()[3].addRow();
        doc.tables()[3].cell(2, 1).addPicture(zav::test::makePicture(400, 300, 96), "Bild 1");
        doc.tables()[3].addRow();
        doc.tables()[3].cell(3, 1).setText("Abbildung 1");
        docx::Story header = doc.pageHeader();  // the first page's, made here
        ASSERT_FALSE(header.firstTable().has_value());
        docx::Cell logoCell = header.insertTable(1, 1).cell(1, 1);
        logoCell.clear();
        logoCell.addPicture(logo, "logo.png");
        docx::Table footer = doc.pageFooter().firstTable().value();
        footer.cell(2, 2).setText("IBAN DE00 1234");
        footer.setFontSize(7);
        doc.appendMarkerTable("SD2-Reparaturkalkulation", 500, 580);
        doc.saveAs(out);
    }
    expectSound(out);
    EXPECT_EQ(mainContentType(out).toStdString(), "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml");

    // LibreOffice writes every MERGEFIELD as a complex field and drops their
    // \@ and \# pictures (a date then shows as dd.MM.yyyy), and an IF
    // field's inner field.
    const QJsonObject read = zav::test::readBack(out);
    const QMap<QString, QString> results = mergeResults(read);
    EXPECT_EQ(results.value("MERGEFIELD GutachtenNr"), "GA000123");
    EXPECT_EQ(results.value("MERGEFIELD name"), "Müller & Söhne <GmbH>");
    EXPECT_EQ(results.value("MERGEFIELD Schadentag"), "05.03.2026");
    EXPECT_EQ(results.value("MERGEFIELD Besichtigung"), "07.03.2026 14:30");
    EXPECT_EQ(results.value("MERGEFIELD Unbekannt"), "\u200B");
    EXPECT_EQ(results.value("MERGEFIELD Halter"), "Hans Halter");
    EXPECT_EQ(read["header"]["tables"][0][0][1].toString(), "Kanzlei Muster, Hauptstr. 1, 50667  Köln");
    EXPECT_EQ(read["firstPageHeader"]["pictures"].toArray().size(), 1);
    EXPECT_EQ(read["body"]["pictures"].toArray().size(), 1);
    EXPECT_EQ(read["firstPageFooter"]["tables"][0][0][0].toString(), "Sachverständiger: Dipl.-Ing. Max Mustermann");

    const QString pdf = zav::test::convertWithLibreOffice(out, "pdf", dir.path());
    ASSERT_FALSE(pdf.isEmpty());
    expectContains(zav::test::pdfText(pdf),
                   {"Gutachten Nr. GA000123", "Auftraggeber: Müller & Söhne <GmbH>", "Schadentag: 05.03.2026",
                    "Unbekannt: []", "Kennzeichen: K-AB 123", "Vorbemerkung zweite Zeile", "Abbildung 1",
                    "Hans Halter", "SD2-Reparaturkalkulation", "Sachverständiger: Dipl.-Ing. Max Mustermann",
                    "IBAN DE00 1234"});
}

INSTANTIATE_TEST_SUITE_P(
    DocxLibreOffice, LibreOfficeTemplates,
    testing::Values(Made{"docx:MS Word 2007 XML", "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"},
                    Made{"dotx:MS Word 2007 XML Template",
                         "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml"},
                    Made{"docm:MS Word 2007 XML VBA", "application/vnd.ms-word.document.macroEnabled.main+xml"}),
    [](const testing::TestParamInfo<Made>& info) { return QString::fromLatin1(info.param.format).section(u':', 0, 0).toStdString(); });

TEST(DocxLibreOffice, AFilledDocumentSavedByLibreOfficeIsFilledAgain)
{
    REQUIRE_LIBREOFFICE();
    Folder dir;
    const QString filled = dir.at("gefuellt/GA.docx");
    dir.mkdir("gefuellt");
    zav::test::zipFixture("report", filled);
    QStringList before;  // each merge field's story, name and result
    {
        docx::Document doc = docx::Document::open(filled);
        doc.fillMergeFields(zav::test::reportRow());
        doc.save();
        for (const docx::MergeFieldShown& f : doc.mergeFields())
            if (f.name != "GutachtenNr" && f.name.compare("name", Qt::CaseInsensitive) != 0)
                before << f.story + " " + f.name + ": " + f.shown;
    }
    // The user opens the document in LibreOffice and saves it as .docx.
    const QString saved = zav::test::convertWithLibreOffice(filled, "docx:MS Word 2007 XML", dir.mkdir("gespeichert"));
    ASSERT_FALSE(saved.isEmpty());
    EXPECT_EQ(mergeResults(zav::test::readBack(saved)).value("MERGEFIELD GutachtenNr"), "GA000123");

    docx::MergeRow second = zav::test::reportRow();
    second.set("GutachtenNr", "GA000999");
    second.set("Name", "");
    {
        docx::Document doc = docx::Document::open(saved);
        const docx::MergeResult result = doc.fillMergeFields(second);
        EXPECT_EQ(result.unknown, QStringList{"Unbekannt"});
        doc.save();
        // LibreOffice wrote the fields without their pictures: each shows what it showed all the same.
        QStringList after;
        for (const docx::MergeFieldShown& f : doc.mergeFields())
            if (f.name != "GutachtenNr" && f.name.compare("name", Qt::CaseInsensitive) != 0)
                after << f.story + " " + f.name + ": " + f.shown;
        // All but the one inside the IF's instruction, which LibreOffice drops with the condition.
        before.removeOne("body Totalschaden: Ja");
        EXPECT_EQ(after.join('\n').toStdString(), before.join('\n').toStdString());
    }
    EXPECT_FALSE(zav::test::zipEntry(saved, "word/document.xml").contains("dd.MM.yyyy"));
    expectSound(saved);
    const QMap<QString, QString> results = mergeResults(zav::test::readBack(saved));
    EXPECT_EQ(results.value("MERGEFIELD GutachtenNr"), "GA000999");
    EXPECT_EQ(results.value("MERGEFIELD name"), "\u200B");
    const QString pdf = zav::test::convertWithLibreOffice(saved, "pdf", dir.path());
    ASSERT_FALSE(pdf.isEmpty());
    const QString text = zav::test::pdfText(pdf);
    expectContains(text, {"Gutachten Nr. GA000999 Auftraggeber: Schadentag: 05.03.2026, Besichtigung: 7. März 2026, "
                          "14:30 Uhr, Erstellt: 09.03.2026",
                          "Kosten: 12.345,68 € / 1.234,50 / 800,5 / 123.456 km", "Hans Halter"});
    EXPECT_FALSE(text.contains("GA000123"));
}

namespace {

// A paragraph of text and a simple field of that instruction.
QString fieldParagraph(const QString& text, const QString& instruction)
{
    QString escaped = instruction;
    escaped.replace("&", "&amp;").replace("\"", "&quot;").replace("<", "&lt;");
    return "<w:p><w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r><w:fldSimple w:instr=\" " + escaped +
           " \"><w:r><w:t>x</w:t></w:r></w:fldSimple></w:p>";
}

const QString kPage = "<w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1417\" w:right=\"1417\" w:bottom=\"1134\" "
                      "w:left=\"1417\" w:header=\"708\" w:footer=\"708\" w:gutter=\"0\"/>";

// A package whose body holds `body` (paragraphs, section breaks included)
// and the headers header1.xml … (one paragraph each), referred to as rIdH1 ….
void writePackage(const QString& file, const QString& body, const QStringList& headers, const QString& lastSection)
{
    const QString w = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
    QString types = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><Types "
                    "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
                    "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
                    "ContentType=\"application/xml\"/><Override PartName=\"/word/document.xml\" "
                    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>";
    QString rels = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><Relationships "
                   "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    zav::test::ZipEntries headerEntries;
    for (int i = 1; i <= headers.size(); ++i) {
        const QString name = QString("header%1.xml").arg(i);
        types += "<Override PartName=\"/word/" + name +
                 "\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml\"/>";
        rels += QString("<Relationship Id=\"rIdH%1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                        "relationships/header\" Target=\"%2\"/>")
                    .arg(i)
                    .arg(name);
        headerEntries.append({"word/" + name, ("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:hdr " + w + ">" +
                                         headers[i - 1] + "</w:hdr>")
                                            .toUtf8()});
    }
    // In Word's order, as every package the program writes.
    zav::test::ZipEntries entries;
    entries.append({"[Content_Types].xml", (types + "</Types>").toUtf8()});
    for (const auto& entry : zav::test::fixtureEntries("plain"))
        if (entry.first == "_rels/.rels")
            entries.append(entry);
    entries.append({"word/document.xml", ("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document " + w +
                                          "><w:body>" + body + "<w:sectPr>" + lastSection + kPage + "</w:sectPr></w:body></w:document>")
                                             .toUtf8()});
    entries.append({"word/_rels/document.xml.rels", (rels + "</Relationships>").toUtf8()});
    entries.append(headerEntries);
    zav::test::writeZip(file, entries);
}

// The office's edits in Writer: the paragraph that holds `text` deleted, or
// copied after itself.
std::pair<qsizetype, qsizetype> paragraphWith(const QByteArray& xml, const char* text)
{
    const qsizetype at = xml.indexOf(text);
    EXPECT_GE(at, 0) << text;
    const qsizetype begin = std::max(xml.lastIndexOf("<w:p>", at), xml.lastIndexOf("<w:p ", at));
    return {begin, xml.indexOf("</w:p>", at) + 6 - begin};
}

QByteArray deleteParagraph(QByteArray xml, const char* text)
{
    const auto [at, length] = paragraphWith(xml, text);
    return xml.remove(at, length);
}

QByteArray copyParagraph(QByteArray xml, const char* text)
{
    const auto [at, length] = paragraphWith(xml, text);
    return xml.insert(at + length, xml.mid(at, length));
}

QStringList sortedFields(const QString& file)
{
    QStringList out;
    for (const docx::MergeFieldShown& f : docx::Document::open(file).mergeFields())
        out << f.name + ": " + f.shown;
    out.sort();
    return out;
}

}  // namespace

// The office changes a filled document in Writer, which saves its fields
// without their switches, and the program updates it: each field shows what
// it showed, though fields were deleted or added, or Writer numbered the
// headers anew.
TEST(DocxLibreOffice, FieldsKeepTheirFormatsWhenWriterShiftsTheirPlaces)
{
    REQUIRE_LIBREOFFICE();
    const QString days = fieldParagraph("Tag: ", R"(MERGEFIELD Datum \@ "dd.MM.yyyy")");
    const QString months = fieldParagraph("Monat: ", R"(MERGEFIELD Datum \@ "MMMM yyyy")");
    struct Case {
        const char* file;
        QString body;
        QStringList headers;
        QString lastSection;
        std::function<QByteArray(QByteArray)> office;  // the office's edit in Writer
        QStringList shown;                               // before and after the update
        int headersSaved = 0;                            // the header parts Writer keeps
    };
    const auto unchanged = [](QByteArray b) { return b; };
    const Case cases[] = {
        {"geloescht", days + months, {}, {}, [](QByteArray b) { return deleteParagraph(b, "Tag: "); },
         {"Datum: Dezember 2026"}},
        {"ergaenzt", days + months, {}, {}, [](QByteArray b) { return copyParagraph(b, "Monat: "); },
         {"Datum: 15.12.2026", "Datum: Dezember 2026", "Datum: Dezember 2026"}},
        // A cover page of one page with a first-page header: Writer drops
        // the default header it never shows and writes the first page's as
        // the section's default, so header1 and header2 name others.
        {"deckblatt",
         "<w:p><w:r><w:t>Deckblatt</w:t></w:r></w:p><w:p><w:pPr><w:sectPr><w:headerReference w:type=\"default\" "
         "r:id=\"rIdH1\"/><w:headerReference w:type=\"first\" r:id=\"rIdH2\"/>" +
             kPage + "<w:titlePg/></w:sectPr></w:pPr></w:p><w:p><w:r><w:t>Gutachten</w:t></w:r></w:p>",
         {fieldParagraph("Jahr: ", R"(MERGEFIELD Datum \@ "yyyy")"),
          fieldParagraph("Erstellt: ", R"(MERGEFIELD Datum \@ "d. MMMM yyyy")"),
          fieldParagraph("Stand: ", R"(MERGEFIELD Datum \@ "MM/yyyy")")},
         "<w:headerReference w:type=\"default\" r:id=\"rIdH3\"/>", unchanged,
         {"Datum: 12/2026", "Datum: 15. Dezember 2026"}, 2},
    };
    Folder dir;
    docx::MergeRow row;
    row.set("Datum", QDate(2026, 12, 15));
    QStringList changed;
    for (const Case& c : cases) {
        const QString file = dir.at(QString("vorher/%1.docx").arg(c.file));
        dir.mkdir("vorher");
        writePackage(file, c.body, c.headers, c.lastSection);
        expectSound(file);
        docx::Document doc = docx::Document::open(file);
        doc.fillMergeFields(row);
        doc.save();
        zav::test::ZipEntries entries = zav::test::readZip(file);
        for (auto& [name, bytes] : entries)
            if (name == "word/document.xml")
                bytes = c.office(bytes);
        zav::test::writeZip(file, entries);
        changed << file;
    }
    // One run of Writer for all: each start takes seconds.
    const QStringList saved = zav::test::convertWithLibreOffice(changed, "docx:MS Word 2007 XML", dir.mkdir("writer"));
    ASSERT_EQ(saved.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.file);
        int headers = 0;
        for (const auto& [name, bytes] : zav::test::readZip(saved[i])) {
            EXPECT_FALSE(name.startsWith("word/") && bytes.contains("yyyy")) << name.toStdString();  // switches gone
            headers += name.startsWith("word/header");
        }
        EXPECT_EQ(headers, c.headersSaved);
        EXPECT_EQ(sortedFields(saved[i]).join('\n').toStdString(), c.shown.join('\n').toStdString());
        {
            docx::Document doc = docx::Document::open(saved[i]);
            doc.fillMergeFields(row);
            doc.save();
        }
        EXPECT_EQ(sortedFields(saved[i]).join('\n').toStdString(), c.shown.join('\n').toStdString());
        expectSound(saved[i]);
    }
}
