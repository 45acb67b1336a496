/*
 * Tests the filling of text-block marker tables in Word documents. It covers the helpers that
 * match a marker cell to a block name and read a block's number, then FillTextBlockMarkers on
 * documents written by the test support. The fixture sets up three profiles, with 8 and 9 both
 * marked standard, and one report row whose fields expand placeholders. Each test inserts blocks
 * with block(), writes doc.docx, and reads its tables back through fill() and tables(). The
 * expectations cover table order, appended tables with a message when a marker is missing, leading
 * zeros, repeated runs, and whether the text table keeps its filter and position.
 */
#include "documents/textblocks.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/docx/document.h"
#include "support/sessionfixture.h"
#include "wordfixture.h"

#include "../platform/docx/docxtestsupport.h"

#include <QDir>
#include <QJsonArray>

#include <gtest/gtest.h>

using namespace zav;
using namespace zav::documents;

namespace {

using Rows = QList<QStringList>;

// Expected once for each block whose marker table is missing; the trailing space belongs to the
// text.
const QString kAppended = "Marker wurde in der Word-Vorlage nicht gefunden, jedoch automatisch angelegt! ";

TEST(MarkerCell, KeyMatchesWhenNoDigitFollows)
{
    struct Case {
        QString cell, key;
        bool matches;
    };
    // Cells end in "\r\a" as Word table cells do. A key matches where it is not followed directly
    // by a digit, so Textbaustein1 fails on "Textbaustein12" and User1 fails on "User10". It still
    // matches a later exact word or text after a prefix such as "SD2-". An empty key matches any
    // cell.
    const Case cases[] = {
        {"Textbaustein1\r\a", "Textbaustein1", true},
        {"Textbaustein12\r\a", "Textbaustein1", false},
        {"Textbaustein12 Textbaustein1\r\a", "Textbaustein1", true},
        {"Vorbemerkung Textbaustein4\r\a", "Textbaustein4", true},
        {"Textbaustein4 Schaden\r\a", "Textbaustein4", true},
        {"Textbaustein07\r\a", "Textbaustein7", false},
        {"Textbaustein07\r\a", "Textbaustein07", true},
        {"SD2-Reparaturkalkulation\r\a", "Reparaturkalkulation", true},
        {"User10\r\a", "User1", false},
        {"Lichtbilder\r\a", "Textbaustein1", false},
        {"beliebig\r\a", "", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MarkerCellMatches(c.cell, c.key), c.matches) << c.cell.toStdString() << " / " << c.key.toStdString();
}

TEST(TextBlockNumber, DigitsRightAfterTheWord)
{
    struct Case {
        QString name;
        int number;
    };
    // Only digits directly after the word count: a space, a letter, zero or a number too large for
    // an int give 0, and "07" gives 7.
    const Case cases[] = {{"Textbaustein3", 3},  {"Textbaustein3 Schaden", 3}, {"Textbaustein07", 7},
                          {"Textbaustein 3", 0}, {"Textbaustein0", 0},         {"TextbausteinA", 0},
                          {"Vorbemerkung Textbaustein4", 4}, {"Notiz", 0},     {"Textbaustein99999999999", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(TextBlockNumber(c.name), c.number) << c.name.toStdString();
}

class TextBlockTest : public test::SessionFixture {
protected:
    void SetUp() override
    {
        {
            db::Database db(base.mainDb());
            db.exec("DELETE FROM Texte_GA WHERE TTyp = 'Textbaustein'");
            db.exec("DELETE FROM GA_Text_Profile");
            // Profiles 8 and 9 are both standard; a later test expects 8, the first, to be the one
            // used.
            db.exec("INSERT INTO GA_Text_Profile (ID, Profil_Name, Standard_Profile) VALUES (7, 'Anderes', 0), "
                    "(8, 'Haftpflicht', 1), (9, 'Zweites', 1)");
            // Supplies Müller and Leipzig for the placeholders in block texts.
            db.exec("INSERT INTO gafelder1 (GutachtenNr, Nachname_Anspruchsteller_AST, Ort_AST) "
                    "VALUES ('GA000123', 'Müller', 'Leipzig')");
        }
        session.ConnectDatabase();
        file = QDir(base.root()).filePath("doc.docx");
    }

    void block(const QString& name, const QString& heading, const QString& text, int profile = 8, bool active = true)
    {
        // Defaults put the block into standard profile 8 as active, so only blocks meant to be
        // skipped pass other values.
        session.database().exec("INSERT INTO Texte_GA (id_Profile, name, Beschreibung, text, TTyp, Aktiv) "
                                "VALUES (?, ?, ?, ?, 'Textbaustein', ?)",
                                {profile, name, heading, text, active});
    }
    QJsonObject fill(int times = 1)
    {
        // Runs the fill times times on one open document and saves once; times = 2 checks that a
        // repeated run replaces its text.
        docx::Document document = docx::Document::open(file);
        for (int i = 0; i < times; ++i)
            FillTextBlockMarkers(session, document);
        document.save();
        return test::readBack(file);
    }
    QList<QList<QStringList>> tables(const QJsonObject& read)
    {
        QList<QList<QStringList>> out;
        // Gives t[i][r][c]: table i, row r, cell c, each cell's paragraphs joined by "\n".
        for (const QJsonValue& t : read["body"]["tables"].toArray())
            out << test::tableTexts(t);
        return out;
    }

    QString file;
};

TEST_F(TextBlockTest, ThreeOrderedTablesTakeTheirBlocksWithoutMessage)
{
    // Both placeholder forms, <<...>> and «...», are expanded.
    block("Textbaustein1", "Auftrag", "Beauftragt von <<Nachname_Anspruchsteller_AST>> in «Ort_AST».");
    block("Textbaustein2", "Besichtigung", "Zeile eins\r\nZeile zwei");
    block("Textbaustein3", "Ohne Text <<Ort_AST>>", "");
    // Inactive, another profile, no number and a space before the number: none of these four may
    // fill a table or raise a message, since no message is expected.
    block("Textbaustein4", "Inaktiv", "x", 8, false);
    block("Textbaustein5", "Anderes Profil", "x", 7);
    block("Notiz", "ohne Nummer", "x");
    block("Textbaustein 6", "Leerzeichen", "x");
    // The second table sits inside a content control and must still be found.
    test::writeDocx(file, test::para("Gutachten") + test::markerTable("Textbaustein1")
                              + test::inContentControl(test::markerTable("Textbaustein2"))
                              + test::markerTable("Textbaustein3"));
    const QList<QList<QStringList>> t = tables(fill());
    ASSERT_EQ(t.size(), 3);
    // A filled cell is the heading, an empty line, the text and an empty line.
    EXPECT_EQ(t[0][1][0], "Auftrag\n\nBeauftragt von Müller in Leipzig.\n\n");
    EXPECT_EQ(t[1][1][0], "Besichtigung\n\nZeile eins\nZeile zwei\n\n");
    EXPECT_EQ(t[2][1][0], "Ohne Text <<Ort_AST>>\n\n\n\n");  // an empty text leaves the heading unexpanded
    EXPECT_EQ(t[0][0][0], "Textbaustein1");
}

TEST_F(TextBlockTest, WithoutTablesEachBlockGetsOneAppendedAndAMessage)
{
    block("Textbaustein2", "Zwei", "B");
    block("Textbaustein1", "Eins", "A");
    block("Textbaustein3", "Drei", "C");
    test::writeDocx(file, test::para("Gutachten"));
    // The messages and the appended tables follow the insertion order 2, 1, 3, not the block
    // numbers.
    dialogs.expectMessage(kAppended, "Textbaustein2");
    dialogs.expectMessage(kAppended, "Textbaustein1");
    dialogs.expectMessage(kAppended, "Textbaustein3");
    const QList<QList<QStringList>> t = tables(fill());
    ASSERT_EQ(t.size(), 3);
    // An appended table has a row with the block name and a row with the filled text.
    EXPECT_EQ(t[0], (Rows{QStringList{"Textbaustein2\n"}, QStringList{"Zwei\n\nB\n\n"}}));
    EXPECT_EQ(t[1], (Rows{QStringList{"Textbaustein1\n"}, QStringList{"Eins\n\nA\n\n"}}));
    EXPECT_EQ(t[2], (Rows{QStringList{"Textbaustein3\n"}, QStringList{"Drei\n\nC\n\n"}}));
}

TEST_F(TextBlockTest, BlockOneNeverFillsTheTableOfBlockTwelve)
{
    block("Textbaustein1", "Eins", "A");
    block("Textbaustein12", "Zwölf", "L");
    // Textbaustein12's table comes first, so a plain prefix match for Textbaustein1 would land in
    // it.
    test::writeDocx(file, test::markerTable("Textbaustein12") + test::markerTable("Textbaustein1"));
    const QList<QList<QStringList>> t = tables(fill());
    ASSERT_EQ(t.size(), 2);
    EXPECT_EQ(t[0][1][0], "Zwölf\n\nL\n\n");
    EXPECT_EQ(t[1][1][0], "Eins\n\nA\n\n");
}

TEST_F(TextBlockTest, MarkerAfterOtherTextStillMatchesAndLongerNamesGetTheirOwnTable)
{
    block("Textbaustein4", "Vier", "D");
    block("Textbaustein5 Schaden", "Fünf", "E");
    test::writeDocx(file, test::markerTable("Vorbemerkung Textbaustein4") + test::markerTable("Textbaustein5"));
    dialogs.expectMessage(kAppended, "Textbaustein5 Schaden");
    const QList<QList<QStringList>> t = tables(fill());
    ASSERT_EQ(t.size(), 3);
    EXPECT_EQ(t[0][1][0], "Vier\n\nD\n\n");
    EXPECT_EQ(t[1][1][0], "Fünf\n\nE\n\n");  // the template's table, the first with the key
    // Besides filling the template's table, the longer name gets an appended table whose text cell
    // stays empty, and the message is shown.
    EXPECT_EQ(t[2], (Rows{QStringList{"Textbaustein5 Schaden\n"}, QStringList{""}}));
}

TEST_F(TextBlockTest, LeadingZeroIsSkippedWithAMessage)
{
    block("Textbaustein07", "Sieben", "G");
    block("Textbaustein7", "Echt", "H");
    test::writeDocx(file, test::markerTable("Textbaustein07") + test::markerTable("Textbaustein7"));
    // Textbaustein07 is skipped and its table stays empty. Textbaustein7 still fills only its own
    // table, since "Textbaustein07" does not match the key Textbaustein7.
    dialogs.expectMessage("Die Nummer des Textbausteins beginnt mit einer Null; er wird nicht eingetragen. Benennen "
                          "Sie ihn bitte Textbaustein7.",
                          "Textbaustein07");
    const QList<QList<QStringList>> t = tables(fill());
    EXPECT_EQ(t[0][1][0], "");
    EXPECT_EQ(t[1][1][0], "Echt\n\nH\n\n");
}

TEST_F(TextBlockTest, ASecondRunReplacesTheText)
{
    block("Textbaustein1", "Eins", "A");
    test::writeDocx(file, test::markerTable("Textbaustein1", "alter Inhalt"));
    // The cell starts with "alter Inhalt"; after two runs it holds the block text once, without
    // the old content.
    const QList<QList<QStringList>> t = tables(fill(2));
    EXPECT_EQ(t[0][1][0], "Eins\n\nA\n\n");
}

TEST_F(TextBlockTest, NoStandardProfileWritesNothing)
{
    session.database().exec("UPDATE GA_Text_Profile SET Standard_Profile = 0");
    block("Textbaustein1", "Eins", "A");
    test::writeDocx(file, test::para("Gutachten"));
    // With no standard profile the id is -1, and the fill adds no table and shows no message.
    EXPECT_EQ(GetStandardProfileId(session), -1);
    EXPECT_TRUE(tables(fill()).isEmpty());
}

TEST_F(TextBlockTest, TheFirstStandardProfileCountsAndTheTextPagesKeepTheirTables)
{
    EXPECT_EQ(GetStandardProfileId(session), 8);
    db::Table& texts = session.table(zav::db::kTextBlocks);
    // The text table is set to another filter and moved to its last record; after the fill both
    // must be unchanged.
    texts.setFilter(db::Filter::eq("TTyp", "Beurteilung"));
    texts.setFiltered(true);
    texts.last();
    const int row = texts.recNo();
    block("Textbaustein1", "Eins", "A");
    test::writeDocx(file, test::markerTable("Textbaustein1"));
    fill();
    EXPECT_TRUE(texts.isFiltered());
    EXPECT_EQ(texts.recNo(), row);
}

}  // namespace
