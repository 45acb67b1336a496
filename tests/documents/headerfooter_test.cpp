/*
 * Checks how footer lines stored in the System table reach the cells of a five-by-five table in a
 * Word footer, and how a logo is put into the header. Each fixture test writes a small docx,
 * stores footer rows and a logo setting, then calls InsertLogoIntoHeader through fill(). It then
 * inspects the JSON read back from the saved file. SetUp clears the footer rows before the session
 * connects, so each test sees only the lines it inserts itself. Messages the code raises are
 * declared on dialogs before fill() runs.
 */
#include "documents/headerfooter.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/docx/document.h"
#include "support/sessionfixture.h"
#include "wordfixture.h"

#include "../platform/docx/docxtestsupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>

#include <pugixml.hpp>

#include <gtest/gtest.h>

using namespace zav;
using namespace zav::documents;

namespace {

using Rows = QList<QStringList>;

// The cases pin the cell for keys 1 to 25 in rows of five, e.g. "12" lands in row 3, column 2.
// Keys above 25 stay in row 5, e.g. "26" in column 1 and "31" in column 1 again. The cases also
// cover negative keys and the int extremes, and "0", "" and "x" all land in row 1, column 5.
TEST(FooterCell, NumbersReachTheirCells)
{
    struct Case {
        QString key;
        FooterCell cell;
    };
    const Case cases[] = {
        {"1", {1, 1}}, {"5", {1, 5}}, {"6", {2, 1}}, {"12", {3, 2}},  {"25", {5, 5}},  {"-1", {1, 5}},
        {"26", {5, 1}}, {"30", {5, 5}}, {"31", {5, 1}}, {"0", {1, 5}}, {"", {1, 5}},    {"-4", {5, 1}},
        {"-5", {5, 5}}, {"10", {2, 5}}, {"11", {3, 1}}, {"x", {1, 5}}, {"2147483647", {5, 2}},
        {"-2147483648", {5, 5}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FooterCellOf(c.key), c.cell) << c.key.toStdString();
}

// Five rows of five empty cells followed by a paragraph after the table; FooterCellOf addresses
// exactly these 25 cells.
const QString kFooter5x5 = test::table({QStringList{"", "", "", "", ""}, QStringList{"", "", "", "", ""}, QStringList{"", "", "", "", ""}, QStringList{"", "", "", "", ""}, QStringList{"", "", "", "", ""}}) + test::para("Seite");

class HeaderFooterTest : public test::SessionFixture {
protected:
    void SetUp() override
    {
        {
            // The braces limit this Database to the cleanup, so it is destroyed before the session
            // connects.
            db::Database db(base.mainDb());
            // Footer rows left in the main database would show up in GetWordFooterLines and in the
            // filled footer of every test.
            db.exec("DELETE FROM System WHERE Feld = 'Fusszeile'");
        }
        session.ConnectDatabase();
        file = QDir(base.root()).filePath("doc.docx");
        // The logo name is looked up in this folder, as the missing-logo messages show.
        templates = QDir(base.root()).filePath("template");
        QDir().mkpath(templates);
    }

    // A null QVariant number stores a NULL WertInteger, which GetWordFooterLines reports under the
    // empty key.
    void footerLine(const QVariant& number, const QString& text)
    {
        session.database().exec("INSERT INTO System (Feld, Typ, WertInteger, WertText) "
                                "VALUES ('Fusszeile', 'Benutzer-Konfiguration-Word', ?, ?)",
                                {number, text});
    }
    void logo(const QString& name, const QString& folder)
    {
        // An empty name makes the code fall back to logo.jpg, which is why the picture is then
        // written under that name.
        session.database().exec("UPDATE System SET WertMemo = ? WHERE Feld = 'UserDocLogo'", {name});
        // An empty folder writes no picture file, which gives the missing-logo cases.
        if (!folder.isEmpty()) {
            QFile f(QDir(folder).filePath(name.isEmpty() ? "logo.jpg" : name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(test::makePicture(120, 60, 96));
        }
    }
    // Running the insertion more than once checks that a later run replaces the logo rather than
    // adding a second one.
    QJsonObject fill(int times = 1)
    {
        docx::Document document = docx::Document::open(file);
        for (int i = 0; i < times; ++i)
            InsertLogoIntoHeader(session, document);
        // readBack reads the file on disk, so the document must be saved first.
        document.save();
        return test::readBack(file);
    }

    QString file;
    QString templates;
};

TEST_F(HeaderFooterTest, FooterKeysAreOrderedAsTextAndTheLastOfACellWins)
{
    // Keys go in out of order and with collisions: 0, NULL and 5 share a cell, as do 26 and 31,
    // and 2 is stored twice.
    footerLine(1, "eins");
    footerLine(2, "zwei");
    footerLine(10, "zehn");
    footerLine(31, "einunddreißig");
    footerLine(26, "sechsundzwanzig");
    footerLine(5, "fünf");
    footerLine(0, "null");
    footerLine(QVariant(), "leer");
    footerLine(2, "zwei neu");
    const QMap<QString, QString> lines = GetWordFooterLines(session);
    // QMap keys sort as strings, so "10" comes before "2" and the empty key of the NULL row comes
    // first.
    EXPECT_EQ(lines.keys(), QStringList({"", "0", "1", "10", "2", "26", "31", "5"}));
    // Of the two rows for key 2, the later one is kept.
    EXPECT_EQ(lines.value("2"), "zwei neu");
    // Reading the lines must leave the session's System table unfiltered.
    EXPECT_FALSE(session.system().isFiltered());

    logo("", base.dbDir());
    test::writeDocx(file, test::para("Text"), test::table({QStringList{"Logo", "Firma"}}) + test::para({}), kFooter5x5);
    const QJsonObject read = fill();
    const QList<QStringList> footer = test::tableTexts(read["footer"]["tables"][0]);
    EXPECT_EQ(footer[0], QStringList({"eins", "zwei neu", "", "", "fünf"}));  // "", 0 and 5 meet in (1, 5)
    EXPECT_EQ(footer[1], QStringList({"", "", "", "", "zehn"}));
    EXPECT_EQ(footer[4], QStringList({"einunddreißig", "", "", "", ""}));  // 26 and 31: 31 sorts last
    // The whole footer table is set to 7 points, runs and paragraph marks; the text after it is not.
    const QByteArray footerXml = test::zipEntry(file, "word/footer1.xml");
    // w:sz counts half-points, so 7 points is the value 14.
    pugi::xml_document xml;
    ASSERT_TRUE(xml.load_buffer(footerXml.constData(), size_t(footerXml.size())));
    int marks = 0;
    for (const pugi::xpath_node& p : xml.select_nodes("//w:tc//w:p")) {
        EXPECT_STREQ(p.node().child("w:pPr").child("w:rPr").child("w:sz").attribute("w:val").value(), "14");
        ++marks;
    }
    // One paragraph per cell of the five-by-five table, so every cell's paragraph mark got the
    // size.
    EXPECT_EQ(marks, 25);
    for (const pugi::xpath_node& r : xml.select_nodes("//w:tc//w:r"))
        EXPECT_STREQ(r.node().child("w:rPr").child("w:sz").attribute("w:val").value(), "14");
    // The "Seite" paragraph after the table carries no size at all.
    EXPECT_TRUE(xml.select_nodes("/w:ftr/w:p//w:sz").empty());
}

TEST_F(HeaderFooterTest, HeaderWithTableGetsTheLogoInItsFirstCellOnly)
{
    logo("Firmenlogo.jpg", templates);
    footerLine(1, "Büro");
    test::writeDocx(file, test::para("Text"), test::table({QStringList{"alt", "Sachverständigenbüro"}}) + test::para({}),
                    kFooter5x5);
    const QJsonObject read = fill(2);  // a second call puts the logo in again, once
    // The first header cell lost its text "alt" to the logo, and the second cell is untouched.
    EXPECT_EQ(test::tableTexts(read["header"]["tables"][0]), (Rows{QStringList{"", "Sachverständigenbüro"}}));
    EXPECT_EQ(read["header"]["pictures"].toArray().size(), 1);
    EXPECT_EQ(read["header"]["pictures"][0]["contentType"].toString(), "image/jpeg");
    EXPECT_EQ(test::tableTexts(read["footer"]["tables"][0])[0][0], "Büro");
    // The saved package must report no problems; the joined list is printed if it does.
    EXPECT_TRUE(test::packageProblems(file).isEmpty()) << test::packageProblems(file).join('\n').toStdString();
}

TEST_F(HeaderFooterTest, TablesInsideContentControlsAreTheHeaderAndFooterTables)
{
    logo("Firmenlogo.jpg", templates);
    footerLine(2, "zwei");
    test::writeDocx(file, test::para("Text"),
                    test::inContentControl(test::table({QStringList{"alt", "Büro"}})) + test::para({}),
                    test::inContentControl(kFooter5x5));
    const QJsonObject read = fill();
    // The header table is found inside its content control and is still counted only once.
    EXPECT_EQ(test::tableTexts(read["header"]["tables"][0]), (Rows{QStringList{"", "Büro"}}));
    EXPECT_EQ(read["header"]["tables"].toArray().size(), 1);
    EXPECT_EQ(read["header"]["pictures"].toArray().size(), 1);
    // Key 2 lands in row 1, column 2, although the footer table sits in a content control.
    EXPECT_EQ(test::tableTexts(read["footer"]["tables"][0])[0][1], "zwei");
}

TEST_F(HeaderFooterTest, HeaderWithoutTableGetsAOneCellTableForTheLogo)
{
    logo("Firmenlogo.jpg", templates);
    test::writeDocx(file, test::para("Text"), test::para("Briefkopf"), kFooter5x5);
    const QJsonObject read = fill();
    // With no table in the header, a single empty cell is added for the picture, and the existing
    // header text stays.
    EXPECT_EQ(test::tableTexts(read["header"]["tables"][0]), (Rows{QStringList{""}}));
    EXPECT_EQ(read["header"]["pictures"].toArray().size(), 1);
    EXPECT_TRUE(read["header"]["text"].toString().contains("Briefkopf"));
}

TEST_F(HeaderFooterTest, DocumentWithoutHeaderGetsOneWithTheLogo)
{
    logo("", base.dbDir());
    // Only a body is written, so the document starts without header or footer parts.
    test::writeDocx(file, test::para("Text"));
    const QJsonObject read = fill();
    EXPECT_EQ(read["header"]["pictures"].toArray().size(), 1);
}

TEST_F(HeaderFooterTest, MissingLogoIsNamedAndTheFooterStillWritten)
{
    logo("Fehlt.jpg", {});
    footerLine(3, "drei");
    test::writeDocx(file, test::para("Text"), test::table({QStringList{"alt"}}) + test::para({}), kFooter5x5);
    // The message names the looked-up path in the templates folder; the header table keeps its
    // text because no picture goes in.
    dialogs.expectMessage(templates + "/Fehlt.jpg", "Logo-Datei nicht gefunden !!");
    const QJsonObject read = fill();
    EXPECT_EQ(test::tableTexts(read["header"]["tables"][0]), (Rows{QStringList{"alt"}}));
    // Key 3 still reaches row 1, column 3 after the logo message.
    EXPECT_EQ(test::tableTexts(read["footer"]["tables"][0])[0][2], "drei");

    // Without a name the fallback in the database folder counts; the message names that file.
    logo("", {});
    dialogs.expectMessage(QDir(base.dbDir()).filePath("logo.jpg"), "Logo-Datei nicht gefunden !!");
    fill();
    // A name leaving the folder is no logo.
    logo("../logo.jpg", base.dbDir());
    dialogs.expectMessage(templates + "/../logo.jpg", "Logo-Datei nicht gefunden !!");
    fill();
}

TEST_F(HeaderFooterTest, FooterWithoutTableOrCellsIsNamedTheRestIsWritten)
{
    logo("", base.dbDir());
    footerLine(1, "eins");
    footerLine(25, "fünfundzwanzig");
    footerLine(7, "sieben");
    // The footer is a paragraph only, so the no-table message is expected while the header still
    // gets its logo.
    test::writeDocx(file, test::para("Text"), test::table({QStringList{""}}) + test::para({}), test::para("Nur Text"));
    dialogs.expectMessage("Keine Tabelle in der Fußzeile der Word-Vorlage für die Fußzeilen gefunden! Legen Sie am "
                          "Anfang der Fußzeile der Wordvorlage eine Tabelle mit 5 Zeilen und 5 Spalten an",
                          "Fußzeile");
    const QJsonObject first = fill();
    EXPECT_EQ(first["header"]["pictures"].toArray().size(), 1);

    test::writeDocx(file, test::para("Text"), test::table({QStringList{""}}) + test::para({}),
                    test::table({QStringList{"", ""}, QStringList{"", ""}}) + test::para({}));
    // A two-by-two footer takes keys 1 and 7 (row 2, column 2); key 25 needs row 5, column 5 and
    // is listed as missing.
    dialogs.expectMessage("Die Tabelle in der Fußzeile der Word-Vorlage hat diese Zellen nicht; ihre Texte fehlen "
                          "im Dokument:\nZelle 25 (Zeile 5, Spalte 5)",
                          "Fußzeile");
    const QJsonObject read = fill();
    EXPECT_EQ(test::tableTexts(read["footer"]["tables"][0]), (Rows{QStringList{"eins", ""}, QStringList{"", "sieben"}}));
}

}  // namespace
