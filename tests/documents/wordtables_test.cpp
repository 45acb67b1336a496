/*
 * Tests the Word table helpers against small .docx files written into a scratch folder. The
 * helpers under test find a table by the marker text in its first cell, add and delete rows, fill
 * a column, and write invoice items from the database into a table. Each case writes a document
 * with a leading paragraph and the tables it needs, opens it, runs one helper and compares the
 * cells' texts row by row. The invoice tests seed the main database with one report and its
 * invoice lines before the session connects, so the helpers read them through the session's
 * tables.
 */
#include "documents/textblocks.h"
#include "documents/wordtables.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/docx/document.h"
#include "support/sessionfixture.h"
#include "support/scratchfolder.h"
#include "wordfixture.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace zav;
using namespace zav::documents;

namespace {

using Rows = QList<QStringList>;

// Turns a table into its cells' texts, one string list per row, so whole tables compare with a
// single EXPECT_EQ.
Rows texts(const docx::Table& table)
{
    return test::tableTexts(table);
}

// Builds count one-cell rows numbered from 1: numbered(3) gives "Zeile 1", "Zeile 2" and "Zeile
// 3". A count below 1 gives an empty list.
Rows numbered(int count, const QString& prefix = "Zeile ")
{
    Rows rows;
    for (int i = 1; i <= count; ++i)
        rows << QStringList{prefix + QString::number(i)};
    return rows;
}

class WordTableTest : public ::testing::Test {
protected:
    // Writes body after a "Brief" paragraph into t.docx and opens it. Every call overwrites the
    // same file, so each case in a loop starts from a fresh document.
    docx::Document open(const QString& body)
    {
        const QString file = QDir(dir.path()).filePath("t.docx");
        test::writeDocx(file, test::para("Brief") + body);
        return docx::Document::open(file);
    }
    // The scratch folder that holds t.docx for the fixture's lifetime.
    test::Folder dir;
};

TEST_F(WordTableTest, MarkerTablesAreFoundByTheMarkerRule)
{
    struct Case {
        QString label;
        QStringList markers;  // cell (1, 1) of each table, in order
        QString key;
        // The expected result of FindWordTableByTitle: the 1-based position of the matching table,
        // or 0 when none matches. For example, "Textbaustein1" skips "Textbaustein10" and
        // "Textbaustein19" and yields 3.
        int found;
    } cases[] = {
        {"no tables", {}, "Lichtbilder", 0},
        {"key 1 passes 10 to 19", {"Textbaustein10", "Textbaustein19", "Textbaustein1"}, "Textbaustein1", 3},
        {"key 1 alone among 10 to 19", {"Textbaustein10", "Textbaustein11"}, "Textbaustein1", 0},
        {"marker after text", {"Vorbemerkung: Textbaustein2"}, "Textbaustein2", 1},
        {"SD2 table first takes the calculation",
         {"SD2-Reparaturkalkulation", "Reparaturkalkulation"}, "Reparaturkalkulation", 1},
        {"the calculation's own table first", {"Reparaturkalkulation", "SD2-Reparaturkalkulation"},
         "SD2-Reparaturkalkulation", 2},
        {"a layout table starting with Lichtbilder", {"Lichtbilder und Skizzen", "Lichtbilder"}, "Lichtbilder", 1},
        {"category inside another marker", {"WBW-Aktuelle Angebote", "Angebote"}, "Angebote", 1},
        {"empty key takes the first table", {"Kopf", "Lichtbilder"}, "", 1},
    };
    // Each case builds its own document with one marker table per entry, in the listed order.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        QString body;
        for (const QString& marker : c.markers)
            body += test::markerTable(marker);
        docx::Document document = open(body);
        EXPECT_EQ(FindWordTableByTitle(document, c.key), c.found);
    }
}

TEST_F(WordTableTest, RowsAreAddedAndDeletedAsCounted)
{
    // AddWordTableRows(t, n) adds n - 1 empty rows and returns the new row count, so 2 rows and n
    // = 4 give 5. Keeping 2 rows of 6 leaves rows 1, 2 and the last one. FillWordTableColumn
    // writes from the given row down and adds rows when the values run past the end: 7 values from
    // row 3 of a 3-row table give 9 rows.
    struct Case {
        QString label;
        int rows;
        // Runs the helper on the first table and, where the helper returns a count, checks that
        // count itself.
        std::function<void(docx::Table&)> act;
        Rows expected;
    } cases[] = {
        {"n = 1 adds nothing", 2, [](docx::Table& t) { EXPECT_EQ(AddWordTableRows(t, 1), 2); }, numbered(2)},
        {"n = 0 adds nothing", 2, [](docx::Table& t) { EXPECT_EQ(AddWordTableRows(t, 0), 2); }, numbered(2)},
        {"n = 4 adds three like the last", 2, [](docx::Table& t) { EXPECT_EQ(AddWordTableRows(t, 4), 5); },
         numbered(2) + Rows{{""}, {""}, {""}}},
        {"keep 2 on 3 rows deletes nothing", 3, [](docx::Table& t) { DeleteWordTableRows(t, 2, t.rowCount()); },
         numbered(3)},
        {"keep 2 on 6 rows keeps heads and the last", 6,
         [](docx::Table& t) { DeleteWordTableRows(t, 2, t.rowCount()); },
         Rows{{"Zeile 1"}, {"Zeile 2"}, {"Zeile 6"}}},
        {"a column from row 2", 4,
         [](docx::Table& t) { FillWordTableColumn(t, 2, {"a", "b"}, 1); },
         Rows{{"Zeile 1"}, {"a"}, {"b"}, {"Zeile 4"}}},
        {"7 values into a 3-row table from row 3", 3,
         [](docx::Table& t) { FillWordTableColumn(t, 3, {"1", "2", "3", "4", "5", "6", "7"}, 1); },
         Rows{{"Zeile 1"}, {"Zeile 2"}, {"1"}, {"2"}, {"3"}, {"4"}, {"5"}, {"6"}, {"7"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        // Each case starts from c.rows numbered one-cell rows.
        docx::Document document = open(test::table(numbered(c.rows)));
        docx::Table table = document.tables().front();
        // The texts are read back from the same table value the helper changed, not from a
        // reopened file.
        c.act(table);
        EXPECT_EQ(texts(table), c.expected);
    }
}

class InvoiceItemTest : public test::SessionFixture {
protected:
    void SetUp() override
    {
        {
            db::Database db(base.mainDb());
            db.exec("INSERT INTO gafelder1 (GutachtenNr, Rechnungsnummer) VALUES ('GA000123', 260309101)");
            // An item of another invoice (999), which the report's invoice must not pick up.
            db.exec("INSERT INTO Rechnungsdetails (Rechnungsnummer, ArtikelNr, Artikelbeschreibung, Beschreibung, "
                    "Menge, Stueckpreis, Summe_pos) VALUES (999, 'X', 'fremd', '', 1, 1, 1)");
            // Seven items of invoice 260309101, each with a CRLF in its description. Quantity is i
            // * 0.5, price 12.5 and sum i * 6.25, so item 7 has 3.5 and 43.75.
            for (int i = 1; i <= 7; ++i)
                db.exec("INSERT INTO Rechnungsdetails (Rechnungsnummer, ArtikelNr, Artikelbeschreibung, Beschreibung, "
                        "Menge, Stueckpreis, Summe_pos) VALUES (260309101, ?, ?, ?, ?, ?, ?)",
                        {QString("A%1").arg(i), QString("Posten %1").arg(i), "Zeile eins\r\nZeile zwei", i * 0.5,
                         12.5, i * 0.5 * 12.5});
        }
        // The session connects only after the rows are in place, so its tables see them.
        session.ConnectDatabase();
        file = QDir(base.root()).filePath("rechnung.docx");
    }
    QString file;
};

TEST_F(InvoiceItemTest, SevenItemsGrowAThreeRowTableWithGermanAmounts)
{
    const QStringList head{"Rechnungspositionen", "", "", "", "", ""};
    const QStringList columns{"Nr.", "Artikel", "Beschreibung", "Menge", "Preis", "Summe"};
    // Three rows: the marker head, the column titles and one empty row for the items.
    test::writeDocx(file, test::table({head, columns, QStringList(6, "")}));
    docx::Document document = docx::Document::open(file);
    // The return is the number of items written.
    EXPECT_EQ(BBT_PrintInvoiceItems2Table(session, document), 7);
    const Rows rows = texts(document.tables().front());
    // The result has 9 rows: the head, the titles and the 7 items, so the single empty row grew by
    // six.
    ASSERT_EQ(rows.size(), 9);
    EXPECT_EQ(rows[1], columns);
    // The columns come from ArtikelNr, Artikelbeschreibung, Beschreibung, Menge, Stueckpreis and
    // Summe_pos. Amounts use a decimal comma with two places, and the CRLF becomes a lone \r.
    EXPECT_EQ(rows[2], (QStringList{"A1", "Posten 1", "Zeile eins\rZeile zwei", "0,50", "12,50", "6,25"}));
    EXPECT_EQ(rows[8], (QStringList{"A7", "Posten 7", "Zeile eins\rZeile zwei", "3,50", "12,50", "43,75"}));
    // The shared component stays on the invoice.
    EXPECT_EQ(session.table(zav::db::kInvoiceItems).recordCount(), 7);
}

TEST_F(InvoiceItemTest, AnEmptyNameLeavesItsColumnAndNoTableWritesNothing)
{
    test::writeDocx(file, test::table({QStringList{"Rechnungspositionen", "", ""}, QStringList{"a", "b", "c"}}));
    docx::Document document = docx::Document::open(file);
    db::Table& items = session.table(zav::db::kInvoiceItems);
    // The current record becomes the last item, A7, whose values the row check expects.
    items.last();
    // The field names are separated by ';'. The empty name between them skips column 2, so "b"
    // stays, and row 2 is the table's second row.
    EXPECT_TRUE(DbFieldsToWordTableRow(session, document, items, 2, "ArtikelNr;;Summe_pos"));
    EXPECT_EQ(texts(document.tables().front())[1], (QStringList{"A7", "b", "43,75"}));
    // A field name the table lacks throws db::DbError.
    EXPECT_THROW(DbFieldsToWordTableRow(session, document, items, 2, "GibtEsNicht"), db::DbError);

    // The only table here carries another marker, so both helpers find no invoice table and leave
    // it unchanged.
    test::writeDocx(file, test::markerTable("Stellungnahme"));
    docx::Document other = docx::Document::open(file);
    EXPECT_FALSE(DbFieldsToWordTableRow(session, other, items, 2, "ArtikelNr"));
    EXPECT_EQ(BBT_PrintInvoiceItems2Table(session, other), 0);
    EXPECT_EQ(texts(other.tables().front()), (Rows{{"Stellungnahme"}, {""}}));
}

TEST_F(InvoiceItemTest, AnInvoiceWithoutItemsLeavesTheTable)
{
    // Invoice 5 has no items. The reopen makes the session's report table see the update.
    session.database().exec("UPDATE gafelder1 SET Rechnungsnummer = 5");
    session.table(zav::db::kReports).reopen();
    test::writeDocx(file, test::table({QStringList{"Rechnungspositionen"}, QStringList{"Kopf"}, QStringList{"Ende"}}));
    docx::Document document = docx::Document::open(file);
    // With no items nothing is written, and the existing rows are neither filled nor deleted.
    EXPECT_EQ(BBT_PrintInvoiceItems2Table(session, document), 0);
    EXPECT_EQ(texts(document.tables().front()), (Rows{{"Rechnungspositionen"}, {"Kopf"}, {"Ende"}}));
}

}  // namespace
