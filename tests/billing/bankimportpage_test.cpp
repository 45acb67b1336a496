// The bank chain's pages driven by their object names.
#include "billing/bankimport.h"
#include "billing/bankimportpage.h"
#include "billing/csvimport.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "support/scratchfolder.h"
#include "support/sessionfixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

namespace zav::billing {
namespace {

class BankPagesTest : public test::SessionFixture {
protected:
    void SetUp() override
    {
        session.ConnectDatabase();
        pages = std::make_unique<BankImportPage>(session, dialogs);
    }
    int bookings()
    {
        QSqlQuery q = session.database().exec("SELECT COUNT(*) FROM Buchungen_Lexware WHERE Status = 1");
        return q.next() ? q.value(0).toInt() : -1;
    }
    std::unique_ptr<BankImportPage> pages;
};

TEST_F(BankPagesTest, OneClickImportReadsTakesOverBooksAndShowsTheBookings)
{
    dialogs.expectFiles("Bankauszug lesen", {QStringLiteral(ZAV_DEMO_BANK_FILE)})
        .expectMessage("6", kImportCountCaption);
    pages->BT_AccountImport->click();
    dialogs.verify();
    EXPECT_EQ(bookings(), 6);
    EXPECT_EQ(pages->PageControl5->currentWidget(), pages->Lexware_Buchungen);
    EXPECT_EQ(pages->PageControl5->tabText(0), "Import Bankauszug");
}

TEST_F(BankPagesTest, ReadLinesCoverTheStatementLinesUntilTheyAreTakenOver)
{
    dialogs.expectFiles("Bankauszug lesen", {QStringLiteral(ZAV_DEMO_BANK_FILE)});
    pages->BitBtn24->click();
    dialogs.verify();
    EXPECT_FALSE(pages->DBG_Bankauszug_tmp->isHidden());
    EXPECT_TRUE(pages->DBG_Bankauszug_Text->isHidden());
    EXPECT_EQ(pages->DBG_Bankauszug_tmp->model()->columnCount(), 6);  // every column
    EXPECT_EQ(pages->DBG_Bankauszug_tmp->model()->rowCount(), 6);

    pages->BTN_AccountSave->click();
    EXPECT_TRUE(pages->DBG_Bankauszug_tmp->isHidden());
    EXPECT_FALSE(pages->DBG_Bankauszug_Text->isHidden());
    EXPECT_EQ(pages->DBG_Bankauszug_Text->model()->rowCount(), 6);
    EXPECT_EQ(pages->DBG_Bankauszug_Text->model()->headerData(1, Qt::Horizontal).toString(), "Zeile");
}

TEST_F(BankPagesTest, DelimiterBoxesActAsAGroupAndOtherNeedsItsCharacter)
{
    test::Folder files;
    dialogs.expectFile(QString::fromUtf8("CSV-Datei öffnen"),
                       files.write("a.csv", "Titel\r\nDatum,Text\r\n01.12.2026,\"a,b\"\r\n"));
    pages->LoadCSV->click();
    EXPECT_EQ(pages->PC_CSVFileRead->currentWidget(), pages->TBS_ConfCSV);
    EXPECT_EQ(pages->StringGrid2->rowCount(), 3);

    pages->CB_CSV_DelimiterSemikolon->click();
    pages->CB_CSV_Textqualifier->click();
    pages->CB_CSV_DelimiterKomma->click();
    EXPECT_FALSE(pages->CB_CSV_DelimiterSemikolon->isChecked());
    ASSERT_EQ(pages->StringGrid2->rowCount(), 2);  // the title line is gone
    EXPECT_EQ(pages->StringGrid2->item(1, 1)->text(), "a,b");

    dialogs.expectMessage(kNoOtherDelimiter, QString());
    pages->CB_CSV_DelimiterOther->click();
    dialogs.verify();
    EXPECT_FALSE(pages->CB_CSV_DelimiterOther->isChecked());
    EXPECT_TRUE(pages->CB_CSV_DelimiterKomma->isChecked());

    pages->BBT_CSV_FieldSet->click();
    EXPECT_FALSE(pages->BBT_CSVGoStep1->isHidden());
    pages->BBT_CSVGoStep1->click();
    EXPECT_EQ(pages->PC_CSVFileRead->currentWidget(), pages->TBS_CSVFieldAssign);
}

// The invoice number beside every page of the invoice check: a double click draws one for a report without.
TEST_F(BankPagesTest, ADoubleClickOnTheInvoiceNumberDrawsOne)
{
    session.clock = [] { return QDateTime(QDate(2026, 3, 20), QTime(9, 0)); };
    session.CurrentUserId = 3;
    session.database().exec("INSERT INTO gafelder1 (GutachtenNr, Rechnungsnummer) VALUES ('GA000123', 0)");
    session.table("gafelder1").reopen();
    QLineEdit* edit = pages->DBEdit189;
    EXPECT_EQ(pages->PageControl5->cornerWidget(), edit->parentWidget());
    EXPECT_EQ(edit->maxLength(), 12);
    EXPECT_EQ(edit->text(), "0");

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
