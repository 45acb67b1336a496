/*
 * Tests how stored archive pages of one category are put into a Word document, and how the choice
 * of documents to update is kept. The fixture adds one case record, connects the session and
 * raises PicImport. Each test then adds picture rows with page(), writes a docx with a marker
 * table and runs InsertStoredDocumentImages. It saves the file and checks the JSON read back from
 * it. The last test drives BBT_ConfigWordClick through Answering, which stands in for the user.
 */
#include "documents/archivepages.h"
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

// The stored caption is the case number followed by this category, so only rows with that caption
// belong to it.
const QString kCategory = "Merkantile Wertminderung";

class ArchivePageTest : public test::SessionFixture {
protected:
    void SetUp() override
    {
        {
            // The inner block closes this connection before the session connects to the same
            // database.
            db::Database db(base.mainDb());
            db.exec("INSERT INTO gafelder1 (GutachtenNr) VALUES ('GA000123')");
        }
        session.ConnectDatabase();
        // Raised here so the tests can check that an insert lowers it again.
        session.documents.PicImport = true;
        file = QDir(base.root()).filePath("gutachten.docx");
    }

    // A page of the category in the working copy; `width` tells the pages apart.
    void page(int order, const QByteArray& bytes, const QString& category = kCategory)
    {
        // Bildbeschriftung1 holds the page's path, for example /akte/Seite3.jpg, which is the name
        // the message for a damaged page shows.
        session.database().exec("INSERT INTO tblBilderBLOB2k (Bildbeschriftung, Bildbeschriftung1, BildBLOB, "
                                "ImageFileExtension, Ganummer, BildOrder) VALUES (?, ?, ?, 'jpg', 'GA000123DOC', ?)",
                                {"GA000123" + category, QString("/akte/Seite%1.jpg").arg(order), bytes, order});
    }

    // The pictures of the body in document order, by their width in EMU.
    QList<qint64> pictureWidths(const QJsonObject& read)
    {
        QList<qint64> widths;
        for (const QJsonValue& p : read["body"]["pictures"].toArray())
            widths << p["cx"].toInteger();
        return widths;
    }

    QString file;
};

TEST_F(ArchivePageTest, FivePagesGrowATwoRowTableInTheirOrder)
{
    // w / 100 is the BildOrder, so 300 becomes order 3; sorted by order, the widths rise 100…500,
    // which the loop below checks.
    const int widths[] = {300, 100, 500, 200, 400};  // in BildOrder 3, 1, 5, 2, 4
    for (int w : widths)
        page(w / 100, test::makePicture(w, 140, 96));
    // This page has order 1 but a different caption, so the count stays 5.
    page(1, test::makePicture(50, 50, 96), "Restwertboerse");  // another category
    test::writeDocx(file, test::para("Gutachten") + test::markerTable(kCategory, "alt"));
    docx::Document document = docx::Document::open(file);
    EXPECT_EQ(InsertStoredDocumentImages(session, document, kCategory), 5);
    EXPECT_FALSE(session.documents.PicImport);
    document.save();

    const QJsonObject read = test::readBack(file);
    const QJsonArray tables = read["body"]["tables"].toArray();
    ASSERT_EQ(tables.size(), 1);
    // The marker table's two rows plus one row for each page after the first: 2 + 4 = 6.
    EXPECT_EQ(test::tableTexts(tables[0]).size(), 6);
    EXPECT_EQ(test::tableTexts(tables[0])[1][0], "");  // the old text went with the first page
    const QList<qint64> shown = pictureWidths(read);
    ASSERT_EQ(shown.size(), 5);
    for (int i = 1; i < 5; ++i)
        EXPECT_LT(shown[i - 1], shown[i]) << "pages out of BildOrder";
    EXPECT_TRUE(test::packageProblems(file).isEmpty()) << test::packageProblems(file).join('\n').toStdString();
    // Embedded, never linked.
    EXPECT_FALSE(test::zipEntry(file, "word/_rels/document.xml.rels").contains("TargetMode=\"External\""));
}

// The appended column is 580 points wide where the page has room for it, and
// as wide as the text area where it has not (A4 portrait: 9072 twips here).
TEST_F(ArchivePageTest, AMissingMarkerAppendsATableOf500By580AtMostTheTextWidthWithTheMessage)
{
    page(1, test::makePicture(200, 280, 96));
    // gridCol is the expected column XML in twips, and width the same column in points.
    struct Case {
        bool landscape;
        const char* gridCol;
        double width;  // points
    };
    // Portrait: 9072 twips / 20 = 453.6 points, narrower than 580. Landscape: 580 points = 11600
    // twips, which fits the wider text area.
    for (const Case& c : {Case{false, "<w:gridCol w:w=\"9072\"/>", 453.6}, Case{true, "<w:gridCol w:w=\"11600\"/>", 580}}) {
        test::writeDocx(file, test::para("Gutachten") + test::markerTable("Lichtbilder"));
        // The A4 size attributes are swapped and marked landscape directly in document.xml.
        if (c.landscape) {
            test::ZipEntries entries = test::readZip(file);
            for (auto& [name, bytes] : entries)
                if (name == "word/document.xml")
                    bytes.replace("w:w=\"11906\" w:h=\"16838\"", "w:w=\"16838\" w:h=\"11906\" w:orient=\"landscape\"");
            test::writeZip(file, entries);
        }
        // "Lichtbilder" is not this category's marker, so the table is appended and this message
        // is shown.
        dialogs.expectMessage("Marker wurde in der Word-Vorlage nicht gefunden, jedoch automatisch angelegt! ",
                              kCategory);
        docx::Document document = docx::Document::open(file);
        EXPECT_EQ(InsertStoredDocumentImages(session, document, kCategory), 1);
        document.save();

        const QByteArray xml = test::zipEntry(file, "word/document.xml");
        // 10000 twips / 20 = 500 points. Either attribute order is accepted.
        EXPECT_TRUE(xml.contains("<w:trHeight w:val=\"10000\" w:hRule=\"exact\"/>")
                    || xml.contains("<w:trHeight w:hRule=\"exact\" w:val=\"10000\"/>"))
            << "row 2 is not exactly 500 points";
        EXPECT_TRUE(xml.contains(c.gridCol)) << c.gridCol;
        const QJsonObject read = test::readBack(file);
        const QJsonArray tables = read["body"]["tables"].toArray();
        ASSERT_EQ(tables.size(), 2);
        EXPECT_EQ(test::tableTexts(tables[1])[0][0], kCategory + "\n");
        // python-docx: the table lies within the text width, and so does its page.
        EXPECT_NEAR(read["body"]["tableWidths"][1].toDouble(), c.width, 0.01);
        EXPECT_LE(read["body"]["tableWidths"][1].toDouble(), read["textArea"]["width"].toDouble() + 0.01);
        // cx is in EMU; 12700 EMU make one point.
        EXPECT_LE(read["body"]["pictures"][0]["cx"].toDouble() / 12700, c.width);
    }
}

// A page taller than the text area (a long receipt) is scaled to fit it.
TEST_F(ArchivePageTest, APageTallerThanThePageFitsItsTextArea)
{
    // 794 × 1600 pixels at 96 dpi is about 1200 points tall, more than the text area.
    page(1, test::makePicture(794, 1600, 96));
    test::writeDocx(file, test::markerTable(kCategory));
    docx::Document document = docx::Document::open(file);
    EXPECT_EQ(InsertStoredDocumentImages(session, document, kCategory), 1);
    document.save();
    const QJsonObject read = test::readBack(file);
    const double pageHeight = read["textArea"]["height"].toDouble();
    // Page height 16838 twips minus margins of 1417 and 1134 gives 14287 twips, or 714.35 points.
    EXPECT_NEAR(pageHeight, (16838 - 1417 - 1134) / 20.0, 0.01);
    const QJsonArray rows = read["body"]["tableRows"][0].toArray();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_LE(rows[1]["height"].toDouble(), pageHeight);
    // The row must reach within 30 points of the text height, so the page is fitted to it rather
    // than shrunk further.
    EXPECT_GT(rows[1]["height"].toDouble(), pageHeight - 30);
}

TEST_F(ArchivePageTest, EmptyAndDamagedPagesAreSkippedWithAMessage)
{
    // Page 1 has no bytes and page 3 holds text rather than a picture; only page 2 is inserted.
    page(1, QByteArray());
    page(2, test::makePicture(200, 100, 96));
    page(3, QByteArray("kein Bild, nur Text"));
    test::writeDocx(file, test::markerTable(kCategory));
    dialogs.expectMessage("Das Bild /akte/Seite1.jpg ist leer oder beschädigt und wird nicht eingefügt.", kCategory);
    dialogs.expectMessage("Das Bild /akte/Seite3.jpg ist leer oder beschädigt und wird nicht eingefügt.", kCategory);
    docx::Document document = docx::Document::open(file);
    EXPECT_EQ(InsertStoredDocumentImages(session, document, kCategory), 1);
    // A single page fills the marker table's existing second row, so no row is added.
    EXPECT_EQ(document.tables().front().rowCount(), 2);
}

TEST_F(ArchivePageTest, ACategoryWithoutPagesAddsNothing)
{
    test::writeDocx(file, test::markerTable(kCategory));
    docx::Document document = docx::Document::open(file);
    EXPECT_EQ(InsertStoredDocumentImages(session, document, kCategory), 0);
    // Without pages the table keeps its two rows, yet PicImport is still lowered.
    EXPECT_EQ(document.tables().front().rowCount(), 2);
    EXPECT_FALSE(session.documents.PicImport);
}

// Answers like a user: ticks the given boxes, then leaves by "Weiter.." or the close box.
class Answering final : public DocumentChoiceAsker {
public:
    // tick lists the indexes to toggle; pressed is the result of ask, true for "Weiter.." and
    // false for the close box.
    Answering(QList<int> tick, bool pressed) : m_tick(std::move(tick)), m_pressed(pressed) {}
    bool ask(const QString& caption, const QStringList& categories, QVector<bool>& ticks) override
    {
        shownCaption = caption;
        // Copied before toggling, so it records the ticks the dialog was offered.
        shownTicks = ticks;
        EXPECT_EQ(categories.size(), ticks.size());
        // Each listed box is flipped rather than set, so ticking an already ticked box clears it.
        for (int i : m_tick)
            ticks[i] = !ticks[i];
        return m_pressed;
    }
    QString shownCaption;
    QVector<bool> shownTicks;

private:
    QList<int> m_tick;
    bool m_pressed;
};

TEST_F(ArchivePageTest, TheChoiceKeepsItsTicksHoweverTheDialogIsLeft)
{
    // Eighteen categories with every flag at '0', one flag character per category.
    session.documents.DocumentCategories = QStringList(18, "Kategorie");
    session.documents.WordUpdateFlags = QString(18, u'0');

    Answering closeBox({0, 17}, false);
    // Leaving by the close box returns false, but the toggled boxes 0 and 17 are still stored.
    EXPECT_FALSE(BBT_ConfigWordClick(session, closeBox));
    EXPECT_EQ(closeBox.shownCaption,
              "Wählen Sie die Dokumente, die in der Worddatei aktualisiert werden sollen.");
    EXPECT_EQ(session.documents.WordUpdateFlags, "100000000000000001");

    Answering next({0, 6}, true);
    EXPECT_TRUE(BBT_ConfigWordClick(session, next));
    // The second dialog opens with the stored ticks, 0 and 17. Flipping 0 and 6 leaves 6 and 17.
    EXPECT_TRUE(next.shownTicks[0] && next.shownTicks[17] && !next.shownTicks[6]);
    EXPECT_EQ(session.documents.WordUpdateFlags, "000000100000000001");
}

}  // namespace
