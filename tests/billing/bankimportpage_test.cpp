// The bank chain's pages driven by their object names.
#include "billing/bankimport.h"
#include "billing/bankimportpage.h"
#include "billing/csvimport.h"
#include "platform/db/database.h"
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

}  // namespace
}  // namespace zav::billing
