// The bank chain's pages driven by their object names.
#include "billing/bankimport.h"
#include "billing/bankimportpage.h"
#include "billing/csvimport.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "support/scratchfolder.h"
#include "support/sessionfixture.h"

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include <algorithm>

namespace zav::billing {
namespace {

// Drives the bank import page through its widgets' object names on a session whose database SetUp
// connects before each test builds a fresh page. A scripted dialogs fixture stands in for file
// pickers and message boxes: each test queues the dialogs it expects before clicking, and verify
// then checks them. The results are read back from the database tables and from the widgets'
// visibility, models and texts.
class BankPagesTest : public test::SessionFixture {
protected:
    void SetUp() override
    {
        session.ConnectDatabase();
        pages = std::make_unique<BankImportPage>(session, dialogs);
    }
    int bookings()
    {
        // Counts only bookings with Status = 1; when the query yields no row it returns -1, so a
        // failed query cannot pass as zero bookings.
        QSqlQuery q = session.database().exec("SELECT COUNT(*) FROM Buchungen_Lexware WHERE Status = 1");
        return q.next() ? q.value(0).toInt() : -1;
    }
    std::unique_ptr<BankImportPage> pages;
};

TEST_F(BankPagesTest, OneClickImportReadsTakesOverBooksAndShowsTheBookings)
{
    // The picker and the count box must be queued before the click. "6" is the count the one-click
    // import reports for the demo file.
    dialogs.expectFiles("Bankauszug lesen", {QStringLiteral(ZAV_DEMO_BANK_FILE)})
        .expectMessage("6", kImportCountCaption);
    pages->BT_AccountImport->click();
    dialogs.verify();
    EXPECT_EQ(bookings(), 6);
    // After importing, the page control switches to the Lexware_Buchungen page.
    EXPECT_EQ(pages->PageControl5->currentWidget(), pages->Lexware_Buchungen);
    EXPECT_EQ(pages->PageControl5->tabText(0), "Import Bankauszug");
}

TEST_F(BankPagesTest, ReadLinesCoverTheStatementLinesUntilTheyAreTakenOver)
{
    dialogs.expectFiles("Bankauszug lesen", {QStringLiteral(ZAV_DEMO_BANK_FILE)});
    // BitBtn24 only reads the file, so the lines appear in the temporary grid while the text grid
    // stays hidden.
    pages->BitBtn24->click();
    dialogs.verify();
    EXPECT_FALSE(pages->DBG_Bankauszug_tmp->isHidden());
    EXPECT_TRUE(pages->DBG_Bankauszug_Text->isHidden());
    EXPECT_EQ(pages->DBG_Bankauszug_tmp->model()->columnCount(), 6);  // every column
    EXPECT_EQ(pages->DBG_Bankauszug_tmp->model()->rowCount(), 6);

    // Taking the lines over swaps the two grids. The same six lines then show in the text grid,
    // whose column 1 is headed "Zeile".
    pages->BTN_AccountSave->click();
    EXPECT_TRUE(pages->DBG_Bankauszug_tmp->isHidden());
    EXPECT_FALSE(pages->DBG_Bankauszug_Text->isHidden());
    EXPECT_EQ(pages->DBG_Bankauszug_Text->model()->rowCount(), 6);
    EXPECT_EQ(pages->DBG_Bankauszug_Text->model()->headerData(1, Qt::Horizontal).toString(), "Zeile");
}

TEST_F(BankPagesTest, DelimiterBoxesActAsAGroupAndOtherNeedsItsCharacter)
{
    test::Folder files;
    // A title line, a header and one data line whose quoted field holds a comma; read with no
    // settings yet, the grid shows all 3 lines.
    dialogs.expectFile(QString::fromUtf8("CSV-Datei öffnen"),
                       files.write("a.csv", "Titel\r\nDatum,Text\r\n01.12.2026,\"a,b\"\r\n"));
    pages->LoadCSV->click();
    EXPECT_EQ(pages->PC_CSVFileRead->currentWidget(), pages->TBS_ConfCSV);
    EXPECT_EQ(pages->StringGrid2->rowCount(), 3);

    // Ticking the comma unticks the semicolon, so only one of the delimiter boxes stays ticked.
    // With the qualifier also ticked, the quoted "a,b" stays one cell.
    pages->CB_CSV_DelimiterSemikolon->click();
    pages->CB_CSV_Textqualifier->click();
    pages->CB_CSV_DelimiterKomma->click();
    EXPECT_FALSE(pages->CB_CSV_DelimiterSemikolon->isChecked());
    ASSERT_EQ(pages->StringGrid2->rowCount(), 2);  // the title line is gone
    EXPECT_EQ(pages->StringGrid2->item(1, 1)->text(), "a,b");

    // Ticking "other" with no character entered shows kNoOtherDelimiter, unticks that box again
    // and leaves the comma ticked.
    dialogs.expectMessage(kNoOtherDelimiter, QString());
    pages->CB_CSV_DelimiterOther->click();
    dialogs.verify();
    EXPECT_FALSE(pages->CB_CSV_DelimiterOther->isChecked());
    EXPECT_TRUE(pages->CB_CSV_DelimiterKomma->isChecked());

    // Setting the fields reveals the step button, which leads to the field assignment tab.
    pages->BBT_CSV_FieldSet->click();
    EXPECT_FALSE(pages->BBT_CSVGoStep1->isHidden());
    pages->BBT_CSVGoStep1->click();
    EXPECT_EQ(pages->PC_CSVFileRead->currentWidget(), pages->TBS_CSVFieldAssign);
}

// Statement lines keep their colours, red once booked and dark green before;
// on the green the letters are white, so the line can be read.
TEST_F(BankPagesTest, UnbookedLinesShowWhiteLettersOnTheirGreen)
{
    dialogs.expectFiles("Bankauszug lesen", {QStringLiteral(ZAV_DEMO_BANK_FILE)});
    pages->BitBtn24->click();
    pages->BTN_AccountSave->click();
    dialogs.verify();
    session.database().exec("UPDATE Bankauszug_Text SET Mark = 1 WHERE Zeilennr = 2");
    session.table(zav::db::kStatementLines).reopen();
    // The size and the tab are set before showing, so the grid's cells are laid out before the
    // grab.
    pages->resize(1200, 700);
    pages->PageControl5->setCurrentWidget(pages->TabSheet22);
    pages->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pages.get()));
    QTableView* grid = pages->DBG_Bankauszug_Text;
    const QImage shown = grid->viewport()->grab().toImage();
    struct Case {
        int row;  // not the current one, which shows the selection's colours
        QColor fill;
        bool whiteLetters;
    } cases[] = {{1, QColor(255, 0, 0), false}, {2, QColor(0, 128, 0), true}};
    for (const Case& c : cases) {
        const QRect cell = grid->visualRect(grid->model()->index(c.row, 1));
        int fill = 0, white = 0, dark = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y) {
            for (int x = cell.left(); x <= cell.right(); ++x) {
                // The grabbed image can be larger than the viewport on scaled screens, so logical
                // coordinates are scaled by the image-to-viewport ratio. For example, a 1000-wide
                // viewport grabbed at 2000 maps x = 10 to pixel 20.
                const QColor p = shown.pixelColor(x * shown.width() / grid->viewport()->width(),
                                                  y * shown.height() / grid->viewport()->height());
                fill += p == c.fill;
                // A pixel counts as white when all its channels are above 200, and as dark when
                // all are below 60.
                white += std::min({p.red(), p.green(), p.blue()}) > 200;
                dark += std::max({p.red(), p.green(), p.blue()}) < 60;
            }
        }
        // More than half of the cell must show the exact fill. Green cells need white letters and
        // no dark pixels, and red cells need dark letters.
        EXPECT_GT(fill, cell.width() * cell.height() / 2) << c.row;
        if (c.whiteLetters) {
            EXPECT_GT(white, 10) << c.row;
            EXPECT_EQ(dark, 0) << c.row;
        } else {
            EXPECT_GT(dark, 10) << c.row;
        }
    }
}

// The invoice number beside every page of the invoice check: a double click draws one for a report without.
TEST_F(BankPagesTest, ADoubleClickOnTheInvoiceNumberDrawsOne)
{
    // The clock and the user are fixed so that the drawn number is the same on every run.
    session.clock = [] { return QDateTime(QDate(2026, 3, 20), QTime(9, 0)); };
    session.CurrentUserId = 3;
    // A report with Rechnungsnummer 0 counts as having no number, and the edit shows "0".
    session.database().exec("INSERT INTO gafelder1 (GutachtenNr, Rechnungsnummer) VALUES ('GA000123', 0)");
    session.table(zav::db::kReports).reopen();
    QLineEdit* edit = pages->DBEdit189;
    EXPECT_EQ(pages->PageControl5->cornerWidget(), edit->parentWidget());
    EXPECT_EQ(edit->maxLength(), 12);
    EXPECT_EQ(edit->text(), "0");

    // Answering Yes draws the number, which is both stored in gafelder1 and shown in the edit.
    dialogs.expectMessage("Ungültige Rechnungsnummer oder es wurde dieses Gutachten bisher keine Rechnungsnummer "
                          "vergeben. Soll eine neue Rechnungsnummer zugeordnet werden ?",
                          "0", ui::Buttons::YesNo, ui::Answer::Yes);
    QTest::mouseDClick(edit, Qt::LeftButton);
    dialogs.verify();
    QSqlQuery q = session.database().exec("SELECT Rechnungsnummer FROM gafelder1 WHERE GutachtenNr = 'GA000123'");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 260320301);
    EXPECT_EQ(edit->text(), "260320301");

    // Its own number now: a second double click asks nothing.
    QTest::mouseDClick(edit, Qt::LeftButton);
    dialogs.verify();
}

}  // namespace
}  // namespace zav::billing
