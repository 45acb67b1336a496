/*
 * Exercises the docx layer end to end. Each test builds a package in a scratch folder from a named
 * fixture or from raw zip entries, opens it with docx::Document, and changes it through merge
 * fields, tables, cells, headers, footers or pictures. It then saves and checks the result three
 * ways: packageProblems for a sound package, readBack for the text, tables and pictures as another
 * reader sees them, and Part for raw XPath checks on the saved XML. Further tests cover image
 * header parsing, the messages for files that are no usable .docx, and how saving names, places
 * and orders the written package.
 */
#include "docxtestsupport.h"
#include "platform/docx/document.h"
#include "platform/docx/picture.h"
#include "platform/jpeg/jpeg.h"
#include "support/jpegfixtures.h"
#include "support/scratchfolder.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <pugixml.hpp>

namespace docx = zav::docx;
using zav::test::Folder;

namespace {

// Turns a string list into a JSON array so that it compares directly with the arrays readBack
// returns, such as a story's text boxes.
QJsonArray texts(const QStringList& list)
{
    QJsonArray a;
    for (const QString& s : list)
        a.append(s);
    return a;
}

// A part of a saved package, parsed.
struct Part {
    pugi::xml_document doc;
    Part(const QString& docx, const QString& name)
    {
        // A parse failure is recorded under the part's name but does not stop the test; the
        // document then stays empty, and later queries find nothing.
        const QByteArray bytes = zav::test::zipEntry(docx, name);
        EXPECT_TRUE(doc.load_buffer(bytes.constData(), size_t(bytes.size()))) << name.toStdString();
    }
    // Returns the first match in document order, or a null node that tests can check with
    // ASSERT_TRUE.
    pugi::xml_node node(const char* xpath) const { return doc.select_node(xpath).node(); }
    size_t count(const char* xpath) const { return doc.select_nodes(xpath).size(); }
};

// A package counts as sound when packageProblems reports an empty list; any problems it finds are
// printed with the file name.
void expectSound(const QString& file)
{
    EXPECT_EQ(zav::test::packageProblems(file), QStringList()) << file.toStdString();
}

}  // namespace

TEST(Docx, MergeFieldsAreFilledEverywhereAndStayFields)
{
    Folder dir;
    // The template and the output are separate files, so saveAs must write a new package and leave
    // the opened one as it was.
    const QString templ = dir.at("Vorlage.docx");
    zav::test::zipFixture("report", templ);
    const QByteArray templateBytes = dir.read("Vorlage.docx");
    const QString out = dir.at("GA000123.docx");

    docx::Document doc = docx::Document::open(templ);
    // The fixture row fills 20 fields. Fields naming a column the row lacks are left in place and
    // reported by name, here the single field Unbekannt.
    const docx::MergeResult result = doc.fillMergeFields(zav::test::reportRow());
    EXPECT_EQ(result.fields, 20);
    EXPECT_EQ(result.unknown, QStringList{"Unbekannt"});
    doc.saveAs(out);

    // A byte-for-byte comparison with the copy taken before opening, so even a rewrite with the
    // same content would fail here.
    EXPECT_EQ(dir.read("Vorlage.docx"), templateBytes);  // the template is only read
    expectSound(out);
    const QJsonObject read = zav::test::readBack(out);
    // Only the start of the body text is compared, because the body goes on past the part that
    // reportBody covers.
    EXPECT_TRUE(read["body"]["text"].toString().startsWith(zav::test::reportBody())) << read["body"]["text"].toString().toStdString();
    // Both branches of the text box, the header and the first-page footer.
    EXPECT_EQ(read["body"]["textboxes"].toArray(), texts({"Kennzeichen: K-AB 123", "Kennzeichen: K-AB 123"}));
    // In the header table, row 0, column 1 of the readBack arrays, which are zero-based. The
    // double space before Köln comes from the filled values and is expected as it stands.
    EXPECT_EQ(read["header"]["tables"][0][0][1].toString(), "Kanzlei Muster, Hauptstr. 1, 50667  Köln");
    EXPECT_EQ(read["firstPageFooter"]["tables"][0][0][0].toString(), "Sachverständiger: Dipl.-Ing. Max Mustermann");
    EXPECT_EQ(read["body"]["tables"][2][0][1].toString(), "Hans Halter");
    // The footer's field is not a MERGEFIELD, so fillMergeFields must leave its result text as it
    // was.
    EXPECT_EQ(read["footer"]["text"].toString(), "Folgeseite 2");  // other fields untouched
    // Still fields with their instructions.
    QStringList instructions;
    // Each field readBack finds in the body gives its instruction text. The filled fields must
    // keep the instruction exactly, switches included, so that a later fill can find them again.
    for (const QJsonValue f : read["body"]["fields"].toArray())
        instructions << f["instr"].toString();
    EXPECT_TRUE(instructions.contains("MERGEFIELD GutachtenNr \\* MERGEFORMAT"));
    EXPECT_TRUE(instructions.contains("MERGEFIELD Schadentag \\@ \"dd.MM.yyyy\""));
    EXPECT_TRUE(instructions.contains("MERGEFIELD Ort"));
    EXPECT_TRUE(instructions.contains("MERGEFIELD Unbekannt"));
    EXPECT_TRUE(instructions.contains("IF = \"Ja\" \"Totalschaden\" \"Reparaturschaden\""));
    // After filling, the package must not keep a mail-merge setup or any relationships from
    // settings.xml.
    EXPECT_FALSE(read["mailMerge"].toBool());
    EXPECT_EQ(read["settingsRels"].toArray(), QJsonArray());

    // The result keeps the formatting of the first character of the old result.
    const Part body(out, "word/document.xml");
    // Finds the run that now holds the filled report number. Its properties must be the bold and
    // the C00000 colour of the first character of the template's old result.
    const pugi::xml_node number = body.node("//w:r[w:t='GA000123']");
    ASSERT_TRUE(number);
    EXPECT_TRUE(number.child("w:rPr").child("w:b"));
    EXPECT_STREQ(number.child("w:rPr").child("w:color").attribute("w:val").value(), "C00000");
    EXPECT_EQ(body.count("//w:p[w:r/w:t='Zeile 1']"), 1u);  // the memo's old two paragraphs are one again

    // A later fill updates the same fields.
    docx::Document again = docx::Document::open(out);
    // The second row sets only three columns. Sachverstaendiger is set to an empty string to see
    // how an empty value is written.
    docx::MergeRow second;
    second.set("GutachtenNr", "GA000999");
    second.set("Kennzeichen", "B-XY 9");
    second.set("Sachverstaendiger", "");
    // Fills the document saved above, so the fields must still be real fields after the first fill
    // for these values to land.
    again.fillMergeFields(second);
    // save writes back to the file that was opened, which is out here.
    again.save();
    expectSound(out);
    const QJsonObject reread = zav::test::readBack(out);
    // Auftraggeber is not set in this row and is expected to read back as a single zero-width
    // space U+200B after its label. The empty Sachverstaendiger in the footer check below is
    // expected to read the same way.
    EXPECT_TRUE(reread["body"]["text"].toString().startsWith("Gutachten Nr. GA000999\nAuftraggeber: \u200B\n"));
    EXPECT_EQ(reread["body"]["textboxes"].toArray(), texts({"Kennzeichen: B-XY 9", "Kennzeichen: B-XY 9"}));
    EXPECT_EQ(reread["firstPageFooter"]["tables"][0][0][0].toString(), "Sachverständiger: \u200B");
}

TEST(Docx, PartsWithOtherNamespacePrefixesAreRead)
{
    Folder dir;
    const QString templ = dir.at("Vorlage.docx");
    // The callback gets each part's name and bytes and returns the bytes to store. It rewrites
    // only word/document.xml and passes every other part through unchanged.
    zav::test::zipFixture("report", templ, [](const QString& part, const QByteArray& bytes) {
        if (part != "word/document.xml")
            return bytes;
        // As a generator that numbers its prefixes writes them; markup
        // compatibility names the prefixes in attribute values too.
        QByteArray b = bytes;
        // Moves the main namespace to ns0 and the shape namespace from wps to ns5, including the
        // mc:Choice Requires value and the mc:Ignorable list. A reader that matched prefixes
        // literally would then find nothing.
        return b.replace("<w:", "<ns0:").replace("</w:", "</ns0:").replace(" w:", " ns0:").replace("xmlns:w=", "xmlns:ns0=")
            .replace("<wps:", "<ns5:").replace("</wps:", "</ns5:").replace("xmlns:wps=", "xmlns:ns5=")
            .replace("Requires=\"wps\"", "Requires=\"ns5\"")
            .replace("mc:Ignorable=\"w14 wp14\"", "mc:Ignorable=\"w14 wp14 ns5\"");
    });
    docx::Document doc = docx::Document::open(templ);
    doc.fillMergeFields(zav::test::reportRow());
    // Four tables are found under the renamed prefix, the same count TablesCellsAndRows gets from
    // the unchanged fixture.
    EXPECT_EQ(doc.tables().size(), 4u);
    doc.save();
    expectSound(templ);
    const QJsonObject read = zav::test::readBack(templ);
    EXPECT_TRUE(read["body"]["text"].toString().startsWith(zav::test::reportBody()));
    EXPECT_EQ(read["body"]["textboxes"].toArray(), texts({"Kennzeichen: K-AB 123", "Kennzeichen: K-AB 123"}));
    const Part body(templ, "word/document.xml");
    // Part queries match literal names, so "//mc:Choice" only finds the element if the mc prefix
    // survived. The saved Requires value must again name the prefix wps rather than ns5.
    EXPECT_STREQ(body.node("//mc:Choice").attribute("Requires").value(), "wps");
    EXPECT_STREQ(body.doc.document_element().attribute("mc:Ignorable").value(), "w14 wp14 wps");
    // The saved root must not declare ns5 any more; with the Ignorable check above, this shows the
    // shape namespace is written under wps again.
    EXPECT_FALSE(body.doc.document_element().attribute("xmlns:ns5"));
}

TEST(Docx, TablesCellsAndRows)
{
    Folder dir;
    const QString file = dir.at("GA.docx");
    zav::test::zipFixture("report", file);
    docx::Document doc = docx::Document::open(file);
    doc.fillMergeFields(zav::test::reportRow());

    std::vector<docx::Table> tables = doc.tables();
    // The count includes the table inside a content control, which is why python-docx's count
    // further down is 4 while readBack's table list is 5.
    ASSERT_EQ(tables.size(), 4u);  // the second one sits in a content control
    // cell takes a 1-based row and column. text joins the cell's paragraphs with "\r" and ends
    // with "\r\a", so a one-paragraph cell reads "Textbaustein1\r\a".
    EXPECT_EQ(tables[0].cell(1, 1).text(), "Textbaustein1\r\a");
    EXPECT_EQ(tables[0].cell(2, 1).text(), "Platzhalter\rzweiter Absatz\r\a");
    EXPECT_EQ(tables[1].cell(1, 1).text(), "Textbaustein2\r\a");
    EXPECT_EQ(tables[2].cell(1, 2).text(), "Hans Halter\r\a");  // field result
    // Only the inserted text "neu" counts; the deleted revision's text is left out of text().
    EXPECT_EQ(tables[2].cell(2, 2).text(), "neu\r\a");          // no deleted revision
    // columnCount takes a row number, so the column count can differ from row to row.
    EXPECT_EQ(tables[2].columnCount(1), 2);
    EXPECT_EQ(tables[3].rowCount(), 1);
    try {
        // This table has 2 rows, so row 3 must throw DocxError. The message names the file, the
        // row and column asked for, and the table's actual row count.
        tables[0].cell(3, 1);
        ADD_FAILURE() << "no error for a missing cell";
    } catch (const docx::DocxError& e) {
        EXPECT_EQ(e.message(), "Die Tabelle in '" + file + "' hat keine Zelle in Zeile 3, Spalte 1 (die Tabelle hat 2 Zeilen).");
    }
    // The row exists but has only two cells, so column 3 throws as well.
    EXPECT_THROW(tables[2].cell(1, 3), docx::DocxError);

    // Text in: CR/LF/CRLF new paragraphs, TAB, chr 11; formatted like the paragraph mark.
    docx::Cell block = tables[0].cell(2, 1);
    // Line breaks in the input are normalised: "\n\n" gives two paragraph breaks, "\r\n" gives
    // one, and "\r" gives one. TAB and "\x0b" stay inside a paragraph as a tab and a line break.
    // The text therefore splits into the 5 paragraphs Vorbemerkung, an empty one, "Text mit\tTab",
    // "Zeile\x0bUmbruch" and Ende.
    block.setText(QStringLiteral("Vorbemerkung\n\nText mit\tTab\r\nZeile\x0bUmbruch\rEnde"));
    EXPECT_EQ(block.text(), "Vorbemerkung\r\rText mit\tTab\rZeile\x0bUmbruch\rEnde\r\a");
    // append continues the last paragraph rather than starting a new one, so " und mehr" lands
    // directly after Ende.
    block.append(QStringLiteral(" und mehr"));
    EXPECT_EQ(block.text(), "Vorbemerkung\r\rText mit\tTab\rZeile\x0bUmbruch\rEnde und mehr\r\a");

    docx::Cell calc = tables[1].cell(2, 1);
    calc.setText("Kalkulation");
    calc.setFontName("Courier New");
    // The size is given in points. In the saved XML, 9 pt appears as w:sz 18, counted in
    // half-points.
    calc.setFontSize(9);
    calc.setJustified();
    // A copy of the Table handle still edits the table in the document; the saved read-back shows
    // this table with the changed row count.
    docx::Table grow = tables[1];
    // The table starts with 2 rows: two addRow calls give 4, and deleting row 3 leaves 3. A fresh
    // row's cell reads "\r\a", one empty paragraph.
    grow.addRow();
    grow.addRow();
    EXPECT_EQ(grow.rowCount(), 4);
    EXPECT_EQ(grow.cell(4, 1).text(), "\r\a");
    grow.deleteRow(3);
    EXPECT_EQ(grow.rowCount(), 3);
    // Row 2 is made exactly 500 pt high and column 1 580 pt wide. The XML checks below find 500 ×
    // 20 = 10000 and 580 × 20 = 11600.
    grow.setRowHeight(2, 500);
    grow.setColumnWidth(1, 580);
    // pageFooter returns the first-page footer here, because the fixture's first section has a
    // different first page. firstTable is an optional, and value() would throw if there were no
    // table.
    docx::Table footer = doc.pageFooter().firstTable().value();
    footer.cell(2, 2).setText("IBAN DE00 1234");
    // setFontSize on a table reaches every run and every paragraph mark in it, empty cells
    // included; footer2.xml is checked for this at the end.
    footer.setFontSize(7);

    // Appends a two-row table to the end of the body. Cell (1,1) holds the text and an empty
    // second paragraph, hence "\r\r\a". Row 2 gets the exact height of 500 pt, and the column the
    // width of 580 pt.
    docx::Table marker = doc.appendMarkerTable("Merkantile Wertminderung", 500, 580);
    tables = doc.tables();
    ASSERT_EQ(tables.size(), 5u);
    // Table handles compare equal when they refer to the same table, so the newly listed last
    // table is the marker itself.
    EXPECT_TRUE(tables.back() == marker);
    EXPECT_EQ(marker.cell(1, 1).text(), "Merkantile Wertminderung\r\r\a");
    doc.save();
    expectSound(file);

    const QJsonObject read = zav::test::readBack(file);
    EXPECT_EQ(read["body"]["apiTables"].toInt(), 4);  // python-docx's API does not see into content controls
    const QJsonArray t = read["body"]["tables"].toArray();
    ASSERT_EQ(t.size(), 5);
    // readBack writes paragraph breaks as "\n" and the line break as "\v". The five paragraphs
    // typed in come back with " und mehr" joined to the last one.
    EXPECT_EQ(t[0][1][0].toString(), "Vorbemerkung\n\nText mit\tTab\nZeile\vUmbruch\nEnde und mehr");
    EXPECT_EQ(t[1].toArray().size(), 3);
    EXPECT_EQ(t[1][1][0].toString(), "Kalkulation");
    // The marker table read back: row 1 holds the text and an empty paragraph, row 2 a single
    // empty cell.
    EXPECT_EQ(t[4], QJsonArray({QJsonArray{"Merkantile Wertminderung\n"}, QJsonArray{""}}));
    EXPECT_EQ(read["firstPageFooter"]["tables"][0][1][1].toString(), "IBAN DE00 1234");
    const QJsonArray paragraphs = read["body"]["apiParagraphs"].toArray();
    // The marker text is the second-to-last paragraph python-docx reports, and the last is empty.
    // The marker's text appears among the body's paragraphs, and an empty paragraph follows.
    EXPECT_EQ(paragraphs[paragraphs.size() - 2].toString(), "Merkantile Wertminderung");
    EXPECT_EQ(paragraphs.last().toString(), "");

    const Part body(file, "word/document.xml");
    // New runs carry the paragraph mark's font and size; paragraphs keep their properties.
    EXPECT_EQ(body.count("/w:document/w:body/w:tbl[1]/w:tr[2]/w:tc/w:p"), 5u);
    EXPECT_EQ(body.count("/w:document/w:body/w:tbl[1]/w:tr[2]/w:tc/w:p/w:pPr/w:spacing[@w:after='120']"), 5u);
    EXPECT_EQ(body.count("/w:document/w:body/w:tbl[1]/w:tr[2]/w:tc/w:p/w:r[w:rPr/w:rFonts/@w:ascii='Times New Roman' and w:rPr/w:sz/@w:val='20']"), 5u);
    // Exactly one w:tab and one w:br: the TAB and the "\x0b" each become an element, not literal
    // characters in w:t.
    EXPECT_EQ(body.count("/w:document/w:body/w:tbl[1]/w:tr[2]/w:tc/w:p/w:r/w:tab"), 1u);
    EXPECT_EQ(body.count("/w:document/w:body/w:tbl[1]/w:tr[2]/w:tc/w:p/w:r/w:br"), 1u);
    // Font, size and justification, with the properties in Word's order.
    const pugi::xml_node calcRun = body.node("//w:r[w:t='Kalkulation']");
    const pugi::xml_node rPr = calcRun.child("w:rPr");
    // setFontName sets both the ascii and the complex-script font, and setFontSize both w:sz and
    // w:szCs. w:rFonts must come first among the run properties.
    EXPECT_STREQ(rPr.child("w:rFonts").attribute("w:ascii").value(), "Courier New");
    EXPECT_STREQ(rPr.child("w:rFonts").attribute("w:cs").value(), "Courier New");
    EXPECT_STREQ(rPr.child("w:sz").attribute("w:val").value(), "18");
    EXPECT_STREQ(rPr.child("w:szCs").attribute("w:val").value(), "18");
    EXPECT_STREQ(rPr.first_child().name(), "w:rFonts");
    // setJustified writes w:jc "both" in the paragraph properties. The paragraph mark's own run
    // properties take the new size 18 as well.
    EXPECT_STREQ(calcRun.parent().child("w:pPr").child("w:jc").attribute("w:val").value(), "both");
    EXPECT_STREQ(calcRun.parent().child("w:pPr").child("w:rPr").child("w:sz").attribute("w:val").value(), "18");
    // Sizes in twentieths of a point.
    const pugi::xml_node sdtTable = body.node("//w:sdt/w:sdtContent/w:tbl");
    // The content-control table is tables[1] above. Its grid width 11600 is setColumnWidth's 580
    // pt × 20.
    EXPECT_STREQ(sdtTable.child("w:tblGrid").child("w:gridCol").attribute("w:w").value(), "11600");
    const pugi::xml_node height = sdtTable.select_node("w:tr[2]/w:trPr/w:trHeight").node();
    EXPECT_STREQ(height.attribute("w:val").value(), "10000");
    EXPECT_STREQ(height.attribute("w:hRule").value(), "exact");
    // Three rows remain after the delete, and each first cell carries the width 11600 as an
    // absolute dxa value.
    EXPECT_EQ(sdtTable.select_nodes("w:tr/w:tc/w:tcPr/w:tcW[@w:w='11600' and @w:type='dxa']").size(), 3u);
    // The marker is white, in its paragraph and in the cell.
    const pugi::xml_node markerTable = body.node("/w:document/w:body/w:tbl[last()]");
    EXPECT_EQ(markerTable.select_nodes("w:tr[1]/w:tc/w:p").size(), 2u);
    EXPECT_EQ(markerTable.select_nodes("w:tr[1]/w:tc/w:p/w:pPr/w:rPr/w:color[@w:val='FFFFFF']").size(), 2u);
    EXPECT_STREQ(markerTable.select_node("w:tr[1]/w:tc/w:p/w:r/w:rPr/w:color").node().attribute("w:val").value(), "FFFFFF");
    EXPECT_STREQ(markerTable.previous_sibling().select_node("w:r/w:rPr/w:color").node().attribute("w:val").value(), "FFFFFF");
    EXPECT_STREQ(markerTable.select_node("w:tr[2]/w:trPr/w:trHeight").node().attribute("w:val").value(), "10000");
    // The whole footer table at 7 pt, empty cells' paragraph marks too.
    const Part first(file, "word/footer2.xml");
    // The first-page footer table has 2 × 2 cells, so 4 paragraph marks at w:sz 14, which is
    // setFontSize(7) in half-points.
    EXPECT_EQ(first.count("//w:tc/w:p/w:pPr/w:rPr/w:sz[@w:val='14']"), 4u);
    // Every run anywhere inside a cell must carry size 14; comparing the two counts proves none
    // were missed.
    EXPECT_EQ(first.count("//w:tc//w:r/w:rPr/w:sz[@w:val='14']"), first.count("//w:tc//w:r"));
}

TEST(Docx, HeaderAndFooterFollowTheFirstSectionAndAreCreatedWhenMissing)
{
    Folder dir;
    const QString report = dir.at("GA.docx");
    const QString plain = dir.at("ZE.docx");
    zav::test::zipFixture("report", report);
    zav::test::zipFixture("plain", plain);
    // The logo is a 300 × 100 PNG at 150 dpi, so it should be 2 inches by 2/3 inch once inserted.
    const QByteArray logo = zav::test::makePicture(300, 100, 150, "PNG");

    {
        // A different first page: the first-page ones. The footer exists, the header not yet.
        docx::Document doc = docx::Document::open(report);
        docx::Story footer = doc.pageFooter();
        // The report's first section has a different first page, so the footer that edits reach is
        // the first-page one, footer2.xml.
        EXPECT_EQ(footer.partName(), "word/footer2.xml");
        ASSERT_TRUE(footer.firstTable().has_value());
        EXPECT_EQ(footer.firstTable()->rowCount(), 2);
        docx::Story header = doc.pageHeader();
        EXPECT_EQ(header.partName(), "word/header2.xml");
        // A second call must return the header made by the first call, not make another part.
        EXPECT_EQ(doc.pageHeader().partName(), "word/header2.xml");  // created once
        EXPECT_FALSE(header.firstTable().has_value());
        // insertTable makes a table in the new header with 1 row and 1 column; firstTable then
        // finds that same table.
        docx::Table table = header.insertTable(1, 1);
        EXPECT_TRUE(header.firstTable().value() == table);
        docx::Cell cell = table.cell(1, 1);
        // The cell is cleared before the picture goes in.
        cell.clear();
        cell.addPicture(logo, "logo.png");
        doc.save();
    }
    expectSound(report);
    const QJsonObject read = zav::test::readBack(report);
    ASSERT_TRUE(read["firstPageHeader"].isObject());
    EXPECT_EQ(read["firstPageHeader"]["tables"].toArray().size(), 1);
    const QJsonArray pics = read["firstPageHeader"]["pictures"].toArray();
    ASSERT_EQ(pics.size(), 1);
    EXPECT_EQ(pics[0]["contentType"].toString(), "image/png");
    // 300 px / 150 dpi = 2 inches, and 2 × 914400 EMU = 1828800. The height is 100 px / 150 dpi =
    // 2/3 inch = 609600 EMU; both checks allow 200 EMU of rounding.
    EXPECT_NEAR(pics[0]["cx"].toInt(), 2 * 914400, 200);  // 300 px at 150 dpi (5906 dots per metre)
    EXPECT_NEAR(pics[0]["cy"].toInt(), 914400 * 2 / 3, 200);
    EXPECT_EQ(read["header"]["tables"][0][0][0].toString(), "Logo");  // the default one unchanged

    {
        // No header or footer at all: the default ones are made, with their relationships.
        docx::Document doc = docx::Document::open(plain);
        // The plain fixture has no header or footer at all; pageHeader creates a default header,
        // including its relationship, before the table goes in.
        doc.pageHeader().insertTable(1, 1).cell(1, 1).setText("Kopf");
        docx::Story footer = doc.pageFooter();
        EXPECT_FALSE(footer.firstTable().has_value());
        // A 5 × 5 table with text only in the last cell; readBack's zero-based [0][4][4] is that
        // cell (5,5).
        footer.insertTable(5, 5).cell(5, 5).setText("Fuß");
        doc.save();
    }
    expectSound(plain);
    const QJsonObject readPlain = zav::test::readBack(plain);
    // Creating the default parts must not turn on a different first page for the section.
    EXPECT_FALSE(readPlain["differentFirstPage"].toBool());
    EXPECT_EQ(readPlain["header"]["tables"][0][0][0].toString(), "Kopf");
    EXPECT_EQ(readPlain["footer"]["tables"][0][4][4].toString(), "Fuß");
}

// A phone photo of 1200 x 900 tagged "turned": the picture in the document is
// upright in its pixels and sized as shown, whoever passes it in.
TEST(Docx, APhotosExifOrientationGivesAnUprightPictureSizedAsShown)
{
    using namespace zav::test::jpegfixtures;
    Folder dir;
    const QString file = dir.at("GA.docx");
    zav::test::zipFixture("report", file);
    // One 1200 × 900 JPEG is encoded from a four-quarter test pattern. Each orientation tag is
    // then applied to a copy of it, so all eight inputs have the same stored pixels.
    const QByteArray plain = zav::jpeg::encode(quarters(1200, 900));
    {
        docx::Document doc = docx::Document::open(file);
        docx::Table photos = doc.tables()[3];
        // Each orientation gets its own new row, so orientation n goes into row n + 1 below the
        // table's existing first row.
        for (int orientation = 1; orientation <= 8; ++orientation) {
            photos.addRow();
            photos.cell(orientation + 1, 1).addPicture(withOrientation(plain, orientation, false),
                                                       QString("Bild %1").arg(orientation));
        }
        doc.save();
    }
    expectSound(file);
    const QJsonObject read = zav::test::readBack(file);
    // The pictures are read back in body order, so pics[n - 1] belongs to orientation n.
    const QJsonArray pics = read["body"]["pictures"].toArray();
    ASSERT_EQ(pics.size(), 8);
    QStringList media;
    for (const QString& e : zav::test::zipEntries(file))
        if (e.startsWith("word/media/"))
            media << e;
    // Sorting lets media[n - 1] pair with orientation n. This pairing assumes the media names sort
    // in the order the pictures were added.
    media.sort();
    ASSERT_EQ(media.size(), 8);
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const QJsonValue pic = pics[orientation - 1];
        // EXIF orientations 5 to 8 swap width and height, so those 1200 × 900 photos show as 900 ×
        // 1200 portraits; 1 to 4 stay landscape.
        const bool portrait = orientation >= 5;
        EXPECT_EQ(pic["cx"].toInt() < pic["cy"].toInt(), portrait);
        // Portrait pictures must be 4:3 tall over wide, landscape 3:4, within 1%.
        EXPECT_NEAR(double(pic["cy"].toInt()) / pic["cx"].toInt(), portrait ? 4.0 / 3 : 3.0 / 4, 0.01);
        const QByteArray bytes = zav::test::zipEntry(file, media[orientation - 1]);
        const zav::jpeg::HeaderInfo info = zav::jpeg::readHeaderInfo(bytes);
        // The stored JPEG must carry orientation 1 and have its pixels turned to match, so a
        // reader that ignores EXIF still shows it upright. expectCorners checks the quarters land
        // where the upright view puts them.
        EXPECT_EQ(info.orientation, 1);
        EXPECT_EQ(info.stored, portrait ? QSize(900, 1200) : QSize(1200, 900));
        expectCorners(zav::jpeg::decode(bytes), uprightCorners(orientation));
    }
    // untagged, the bytes go in as they are
    EXPECT_EQ(zav::test::zipEntry(file, media[0]), withOrientation(plain, 1, false));
}

TEST(Docx, FortyPhotosAreEmbeddedOnceSizedToTheCell)
{
    Folder dir;
    const QString file = dir.at("GA.docx");
    zav::test::zipFixture("report", file);
    // A 1000 × 750 JPEG at 96 dpi is far wider than the cell, so it must be scaled down to the
    // cell width. The portrait one is used for the exact-height row.
    const QByteArray photo = zav::test::makePicture(1000, 750, 96);
    const QByteArray portrait = zav::test::makePicture(750, 1000, 96);

    docx::Document doc = docx::Document::open(file);
    docx::Table photos = doc.tables()[3];
    // Each photo takes two new rows: the picture in row 2k and its caption in row 2k + 1. The
    // first row stays, so 1 + 80 = 81 rows.
    for (int k = 1; k <= 40; ++k) {
        photos.addRow();
        photos.addRow();
        photos.cell(2 * k, 1).addPicture(photo, QString("Bild %1").arg(k));
        photos.cell(2 * k + 1, 1).setText(QString("Abbildung %1").arg(k));
    }
    EXPECT_EQ(photos.rowCount(), 81);
    // An archive table with an exact row height: the page fits the row.
    docx::Table archive = doc.appendMarkerTable("SD2-Reparaturkalkulation", 500, 580);
    archive.cell(2, 1).addPicture(portrait, "Seite 1");
    doc.save();
    expectSound(file);

    const QJsonObject read = zav::test::readBack(file);
    const QJsonArray pics = read["body"]["pictures"].toArray();
    ASSERT_EQ(pics.size(), 41);
    // Cell 9638 twips less 2 x 57 margin = 9524 twips = 6047740 EMU; 4:3 kept.
    for (int i = 0; i < 40; ++i) {
        // Twips become EMU at 635 each: 9524 × 635 = 6047740. Keeping 4:3 gives 6047740 × 3 / 4 =
        // 4535805.
        EXPECT_EQ(pics[i]["cx"].toInt(), 6047740);
        EXPECT_EQ(pics[i]["cy"].toInt(), 4535805);
        EXPECT_TRUE(pics[i]["extMatches"].toBool());
        EXPECT_EQ(pics[i]["contentType"].toString(), "image/jpeg");
        EXPECT_EQ(pics[i]["bytes"].toInt(), photo.size());
    }
    // 500 pt × 12700 EMU per point = 6350000 EMU tall. The 750 × 1000 page is then 6350000 × 3 / 4
    // = 4762500 wide.
    EXPECT_EQ(pics[40]["cy"].toInt(), 500 * 12700);      // the row's height
    EXPECT_EQ(pics[40]["cx"].toInt(), 500 * 12700 * 3 / 4);
    EXPECT_EQ(read["inlineShapes"].toArray().size(), 41);
    // Row 81 is readBack's zero-based index 80, the caption of photo 40 (2 × 40 + 1).
    EXPECT_EQ(read["body"]["tables"][3][80][0].toString(), "Abbildung 40");

    // The bytes go in as they are, each once.
    QStringList media;
    for (const QString& e : zav::test::zipEntries(file))
        if (e.startsWith("word/media/"))
            media << e;
    // 41 entries: one per inserted picture, 40 photos plus the archive page. The same photo bytes
    // added 40 times are stored 40 times.
    EXPECT_EQ(media.size(), 41);
    // The first stored photo's bytes equal the input, so the JPEG was not re-encoded.
    EXPECT_EQ(zav::test::zipEntry(file, media.first()), photo);

    // A refill replaces the photos; the old ones leave the package.
    {
        docx::Document again = docx::Document::open(file);
        docx::Table table = again.tables()[3];
        for (int k = 1; k <= 40; ++k) {
            // Each photo cell is cleared and filled again. The saved package must drop the media
            // the cleared pictures used, or the count would grow past 41.
            table.cell(2 * k, 1).clear();
            table.cell(2 * k, 1).addPicture(photo, QString("Bild %1").arg(k));
        }
        again.save();
    }
    expectSound(file);
    int after = 0;
    for (const QString& e : zav::test::zipEntries(file))
        after += e.startsWith("word/media/");
    EXPECT_EQ(after, 41);
}

// What keeps with a table above it goes to the page of its first row: the
// paragraphs just above that keep with the next, through their style or their
// own setting, up to a table, a paragraph that does not keep or a section's end.
TEST(Docx, ParagraphsKeptWithATableAreMeasuredAboveIt)
{
    // The Heading1 style added below keeps with the next paragraph; this paragraph gets that
    // setting only through its style.
    const QString heading = "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t>Lichtbilder</w:t></w:r></w:p>";
    const QString keep = "<w:p><w:pPr><w:keepNext/></w:pPr><w:r><w:t>Kurz</w:t></w:r></w:p>";
    const QString plain = "<w:p><w:r><w:t>Text</w:t></w:r></w:p>";
    // Same style, but its own keepNext with value 0 overrides the style, so it does not keep.
    const QString released = "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/><w:keepNext w:val=\"0\"/></w:pPr>"
                             "<w:r><w:t>Lichtbilder</w:t></w:r></w:p>";
    // Keeps with the next paragraph but ends a section; the chain of kept paragraphs stops there.
    const QString sectionEnd = "<w:p><w:pPr><w:keepNext/><w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr>"
                               "</w:pPr><w:r><w:t>Ende</w:t></w:r></w:p>";
    // A bookmark start between paragraphs is not a paragraph and must not break the chain.
    const QString bookmark = "<w:bookmarkStart w:id=\"0\" w:name=\"Bilder\"/>";
    const QString table = "<w:tbl><w:tblGrid><w:gridCol w:w=\"9638\"/></w:tblGrid><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl>";
    Folder dir;
    // The last table's kept height with `blocks` above it.
    auto keptAbove = [&](const QString& blocks) {
        const QString file = dir.at("Abschnitt.docx");
        // Every call writes the same path, so the previous call's file is removed first.
        QFile::remove(file);
        zav::test::zipFixture("report", file, [&](const QString& part, const QByteArray& bytes) {
            QByteArray b = bytes;
            if (part == "word/styles.xml")
                return b.replace("</w:styles>",
                                 "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:basedOn w:val=\"Standard\"/>"
                                 "<w:pPr><w:keepNext/><w:spacing w:before=\"240\" w:after=\"120\"/></w:pPr>"
                                 "<w:rPr><w:sz w:val=\"26\"/></w:rPr></w:style></w:styles>");
            if (part != "word/document.xml")
                return b;
            // Adds 8, the length of "<w:body>", so the replacement starts right after the opening
            // tag. It runs up to the final section properties, which stay in place.
            const qsizetype start = b.indexOf("<w:body>") + 8;
            return b.replace(start, b.lastIndexOf("<w:sectPr>") - start, blocks.toUtf8());
        });
        docx::Document doc = docx::Document::open(file);
        return doc.tables().back().keptAboveHeight();
    };
    const double headingHeight = keptAbove(plain + heading + table);
    // At least 31 pt: spacing before and after plus one 13 pt line. EXPECT_GE allows extra line
    // height.
    EXPECT_GE(headingHeight, 12 + 6 + 13);  // spacing and a line of 13 points
    const double keepHeight = keptAbove(keep + table);
    EXPECT_GE(keepHeight, 11);  // a line of the fixture's 11 points
    struct Case {
        QString blocks;
        double height;
    };
    // Expected heights: a plain paragraph, a released heading or no paragraph above give 0. The
    // bookmark is skipped, so keep and heading add up. The section end cuts the chain back to the
    // heading alone. For heading + table + table, the last table has a table directly above, which
    // gives 0.
    for (const Case& c : {Case{plain + table, 0}, Case{released + table, 0}, Case{table, 0},
                          Case{keep + bookmark + heading + table, keepHeight + headingHeight},
                          Case{sectionEnd + heading + table, headingHeight}, Case{heading + table + table, 0}})
        EXPECT_DOUBLE_EQ(keptAbove(c.blocks), c.height) << c.blocks.toStdString();
}

TEST(Docx, PictureHeadersGiveSizeAndDensity)
{
    // makePicture without a format argument gives a JPEG here. Its size and density come from the
    // header alone.
    const auto jpeg = docx::readImageInfo(zav::test::makePicture(640, 480, 300));
    ASSERT_TRUE(jpeg.has_value());
    EXPECT_EQ(jpeg->format, docx::ImageInfo::Format::Jpeg);
    EXPECT_EQ(jpeg->width, 640);
    EXPECT_EQ(jpeg->height, 480);
    EXPECT_NEAR(jpeg->dpiX, 300, 0.5);
    const auto png = docx::readImageInfo(zav::test::makePicture(20, 10, 72, "PNG"));
    ASSERT_TRUE(png.has_value());
    EXPECT_EQ(png->format, docx::ImageInfo::Format::Png);
    EXPECT_EQ(png->width, 20);
    EXPECT_NEAR(png->dpiY, 72, 0.5);
    // A GIF header is neither JPEG nor PNG, so no ImageInfo is returned.
    EXPECT_FALSE(docx::readImageInfo("GIF89a\x01\x00\x01\x00").has_value());
    // A JPEG start cut off after 5 bytes gives no info rather than a partial one.
    EXPECT_FALSE(docx::readImageInfo(QByteArray("\xFF\xD8\xFF\xE0\x00", 5)).has_value());

    Folder dir;
    const QString file = dir.at("GA.docx");
    zav::test::zipFixture("plain", file);
    docx::Document doc = docx::Document::open(file);
    docx::Cell cell = doc.pageHeader().insertTable(1, 1).cell(1, 1);
    try {
        // The rejected format is reported with the picture's given name and the target file.
        cell.addPicture(QByteArray("GIF89a\x01\x00\x01\x00"), "logo.gif");
        ADD_FAILURE() << "a GIF was taken";
    } catch (const docx::DocxError& e) {
        EXPECT_EQ(e.message(), "Das Bild 'logo.gif' ist weder ein JPEG- noch ein PNG-Bild und kann nicht in '" + file
                                   + "' eingefügt werden.");
    }
    try {
        // Given a path, addPicture reads the file itself; an unreadable path throws with the path
        // in the message.
        cell.addPicture(dir.at("logo.jpg"));
        ADD_FAILURE() << "a missing file was taken";
    } catch (const docx::DocxError& e) {
        EXPECT_EQ(e.message(), "Die Bilddatei '" + dir.at("logo.jpg") + "' kann nicht gelesen werden.");
    }
}

TEST(Docx, FilesThatAreNoDocxAreRefusedWithTheirMessage)
{
    Folder dir;
    // A compound-file signature padded to a 512-byte header (8 + 504 bytes), to be reported as the
    // old .doc format.
    dir.write("alt.doc", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(504, '\0'));
    {
        // A password-protected .docx: a compound file whose directory names
        // the streams EncryptionInfo and EncryptedPackage (128-byte entries).
        QByteArray file = QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(504, '\0');
        // Appends three 128-byte directory entries. Each name is written as UTF-16LE: character i
        // at byte 2i, with the high byte left zero.
        for (const char* name : {"Root Entry", "EncryptionInfo", "EncryptedPackage"}) {
            QByteArray entry(128, '\0');
            const QString text = QString::fromLatin1(name);
            for (qsizetype i = 0; i < text.size(); ++i)
                entry[2 * i] = char(text[i].unicode());
            file += entry;
        }
        dir.write("geheim.docx", file);
    }
    // An empty file, expected to be reported as empty.
    dir.write("leer.docx", "");
    // A zip signature followed by text that is no zip, which must read as damaged.
    dir.write("kaputt.docx", "PK\x03\x04 das ist kein ZIP");
    // A well-formed package with a styles part but no word/document.xml.
    zav::test::writeZip(dir.at("ohne.docx"),
                        {{"[Content_Types].xml", "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
                         {"_rels/.rels",
                          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                          "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                          "relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>"},
                         {"word/styles.xml", "<w:styles xmlns:w=\"x\"/>"}});
    // Word's "Strict Open XML": the same parts in other namespaces.
    zav::test::writeZip(dir.at("strikt.docx"),
                        {{"[Content_Types].xml",
                          "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default "
                          "Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                          "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
                          "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>"},
                         {"_rels/.rels",
                          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                          "<Relationship Id=\"rId1\" Type=\"http://purl.oclc.org/ooxml/officeDocument/relationships/"
                          "officeDocument\" Target=\"word/document.xml\"/></Relationships>"},
                         {"word/document.xml", "<w:document xmlns:w=\"http://purl.oclc.org/ooxml/wordprocessingml/main\" "
                                               "w:conformance=\"strict\"><w:body><w:p/></w:body></w:document>"}});
    // Failed opens must leave the folder as it was; the listing is compared after all cases.
    const QStringList before = dir.entries();
    struct Case {
        QString name, message;
    } cases[] = {
        {"alt.doc", "Die Datei '%1' ist ein Word-Dokument im alten Format (.doc). Bitte öffnen Sie sie in Word oder "
                    "LibreOffice und speichern Sie sie als Word-Dokument (.docx)."},
        {"geheim.docx", "Die Datei '%1' ist kennwortgeschützt und kann nicht gelesen werden. Bitte öffnen Sie sie in "
                        "Word oder LibreOffice, entfernen Sie das Kennwort und speichern Sie sie erneut."},
        {"leer.docx", "Die Datei '%1' ist leer."},
        {"kaputt.docx", "Die Datei '%1' ist beschädigt oder kein Word-Dokument (.docx)."},
        {"ohne.docx", "Die Datei '%1' enthält kein Word-Dokument (word/document.xml fehlt)."},
        {"strikt.docx", "Die Datei '%1' ist im Format \"Strict Open XML\" gespeichert. Bitte öffnen Sie sie in Word "
                        "oder LibreOffice und speichern Sie sie als Word-Dokument (.docx)."},
        {"fehlt.docx", "Die Datei '%1' wurde nicht gefunden."},
    };
    // Each case's message is built with arg(path), so the full path must appear exactly where %1
    // stands.
    for (const Case& c : cases) {
        const QString path = dir.at(c.name);
        try {
            // fehlt.docx was never written, so it is the missing-file case.
            docx::Document::open(path);
            ADD_FAILURE() << "opened " << c.name.toStdString();
        } catch (const docx::DocxError& e) {
            EXPECT_EQ(e.message(), c.message.arg(path));
        }
    }
    EXPECT_EQ(dir.entries(), before);  // nothing created
}

TEST(Docx, SavingGoesThroughATemporaryFile)
{
    Folder dir;
    const QString file = dir.at("GA.docx");
    zav::test::zipFixture("plain", file);
    docx::Document doc = docx::Document::open(file);
    const QString nowhere = dir.at("fehlt/GA.docx");
    // The target's folder does not exist, so the save fails; only the message's start is fixed,
    // since the rest can vary.
    try {
        doc.saveAs(nowhere);
        ADD_FAILURE() << "saved into a missing folder";
    } catch (const docx::DocxError& e) {
        EXPECT_TRUE(e.message().startsWith("Die Datei '" + nowhere + "' konnte nicht gespeichert werden: "))
            << e.message().toStdString();
    }
    try {
        // The target is a directory; the message must name that as the reason.
        doc.saveAs(dir.path());
        ADD_FAILURE() << "saved onto a folder";
    } catch (const docx::DocxError& e) {
        EXPECT_EQ(e.message(), "Die Datei '" + dir.path() + "' konnte nicht gespeichert werden: an dieser Stelle liegt ein Verzeichnis.");
    }
    // Neither failed save may leave a temporary file or a partial package behind.
    EXPECT_EQ(dir.entries(), QStringList{"GA.docx"});
    doc.appendMarkerTable("Textbaustein1");
    // save replaces the opened file. The listing after it shows no temporary file was left.
    doc.save();  // over the opened file
    EXPECT_EQ(dir.entries(), QStringList{"GA.docx"});  // no temporary file left
    // Opening the saved file again shows the one appended table.
    EXPECT_EQ(docx::Document::open(file).tables().size(), 1u);
    expectSound(file);
}

// A new document filled from its template gets its name only at the save,
// and never over a file another workstation made meanwhile.
TEST(Docx, ANewDocumentNeverReplacesAFileMadeMeanwhile)
{
    Folder dir;
    const QString templateFile = dir.at("Vorlage.docx");
    zav::test::zipFixture("plain", templateFile);
    docx::Document doc = docx::Document::open(templateFile);
    doc.appendMarkerTable("Textbaustein1");
    const QString target = dir.at("GA.docx");
    // Another file is placed at the target before the first save, as if someone else made it in
    // between.
    zav::test::WriteFile(target, "der andere");
    try {
        // saveAsNew refuses a target that already exists, and the other file's content must stay
        // as it was.
        doc.saveAsNew(target);
        ADD_FAILURE() << "replaced the other file";
    } catch (const docx::DocxError& e) {
        EXPECT_EQ(e.message(), "Die Datei '" + target + "' konnte nicht gespeichert werden: die Datei existiert bereits.");
    }
    QFile other(target);
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), "der andere");
    other.close();
    EXPECT_EQ(dir.entries(), QStringList({"GA.docx", "Vorlage.docx"}));
    ASSERT_TRUE(QFile::remove(target));
    // Once the target is gone, saveAsNew succeeds and leaves only the two expected files.
    doc.saveAsNew(target);
    EXPECT_EQ(dir.entries(), QStringList({"GA.docx", "Vorlage.docx"}));
    EXPECT_EQ(docx::Document::open(target).tables().size(), 1u);
    // The template stays untouched, with no tables, since saving went only to the new file.
    EXPECT_EQ(docx::Document::open(templateFile).tables().size(), 0u);
}

// Writer saves the document properties before word/; the update writes the
// package in Word's order, in which file(1), and xdg-open outside GNOME and
// KDE with it, still tell a Word document.
TEST(Docx, AnUpdatedDocumentIsWrittenInWordsOrder)
{
    Folder dir;
    const QString file = dir.at("GA000001.docx");
    // Builds the package in the order described above: _rels/.rels moved to the front, the three
    // docProps parts right after it, the word parts next, and [Content_Types].xml at the very end.
    zav::test::ZipEntries writers;
    QByteArray types;
    for (auto& [name, bytes] : zav::test::fixtureEntries("report")) {
        // bytes is bound by reference to the fixture's entry, so replace changes it in place. That
        // changed copy is appended last below.
        if (name == "[Content_Types].xml")
            types = bytes.replace("</Types>",
                                  "<Override PartName=\"/docProps/core.xml\" ContentType=\"application/"
                                  "vnd.openxmlformats-package.core-properties+xml\"/><Override PartName=\"/docProps/"
                                  "app.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.extended-"
                                  "properties+xml\"/><Override PartName=\"/docProps/custom.xml\" ContentType=\""
                                  "application/vnd.openxmlformats-officedocument.custom-properties+xml\"/></Types>");
        else if (name == "_rels/.rels")
            writers.prepend({name, bytes.replace("</Relationships>",
                                                 "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/"
                                                 "package/2006/relationships/metadata/core-properties\" Target=\""
                                                 "docProps/core.xml\"/><Relationship Id=\"rId3\" Type=\"http://"
                                                 "schemas.openxmlformats.org/officeDocument/2006/relationships/"
                                                 "extended-properties\" Target=\"docProps/app.xml\"/><Relationship Id=\"rId4\" "
                                                 "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                                                 "relationships/custom-properties\" Target=\"docProps/custom.xml\"/>"
                                                 "</Relationships>")});
        else
            writers.append({name, bytes});
    }
    const QByteArray core = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<cp:coreProperties "
                            "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\"/>";
    const QByteArray app = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Properties xmlns=\"http://"
                           "schemas.openxmlformats.org/officeDocument/2006/extended-properties\"/>";
    // Indices 1 to 3 place core, app and custom right after _rels/.rels, in that order.
    writers.insert(1, {"docProps/core.xml", core});
    const QByteArray custom = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Properties xmlns="
                              "\"http://schemas.openxmlformats.org/officeDocument/2006/custom-properties\"/>";
    writers.insert(2, {"docProps/app.xml", app});
    writers.insert(3, {"docProps/custom.xml", custom});
    writers.append({"[Content_Types].xml", types});
    zav::test::writeZip(file, writers);

    {
        docx::Document doc = docx::Document::open(file);
        doc.fillMergeFields(zav::test::reportRow());
        doc.save();
    }
    const QStringList names = zav::test::zipEntries(file);
    ASSERT_GE(names.size(), 5);
    // After the update, the first three entries must be the content types, the package
    // relationships and the main document.
    EXPECT_EQ(names.mid(0, 3), QStringList({"[Content_Types].xml", "_rels/.rels", "word/document.xml"}));
    QStringList properties;
    for (const QString& name : names)
        if (name.startsWith("docProps/"))
            properties << name;
    // The others after word/, in their order.
    EXPECT_EQ(names.mid(names.size() - properties.size()), properties);
    EXPECT_EQ(properties, QStringList({"docProps/core.xml", "docProps/app.xml", "docProps/custom.xml"}));
    expectSound(file);
    // mimeTypeByFile may give an empty type, and the check is then skipped; otherwise the file
    // must be recognised as a Word document.
    const QString type = zav::test::mimeTypeByFile(file);
    if (!type.isEmpty()) {
        EXPECT_EQ(type, "application/vnd.openxmlformats-officedocument.wordprocessingml.document");
    }
}
