/*
 * Tests the insurance, client and broker pages as widgets on a connected session, driving them
 * through their child widgets and reading results from the database. Fields are found by object
 * name or through the page's public members. Typing is simulated with signals, so the pages store
 * edits the way they would for a user. Dialog answers are queued on the fixture before the click
 * that raises them.
 */
#include "casefile/insurancepage.h"
#include "platform/ui/pagehooks.h"
#include "casefile/partiespage.h"
#include "casefile/reportrecord.h"
#include "core/session.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "support/sessionfixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

using zav::casefile::BrokerPage;
using zav::casefile::ClientPage;
using zav::casefile::InsurancePage;
using zav::ui::PageHooks;
using zav::ui::Answer;
using zav::ui::Buttons;

class PartyPagesTest : public zav::test::SessionFixture {
protected:
    void SetUp() override
    {
        zav::db::Database db(session.MainDbFile);
        db.exec("DELETE FROM Versicherungen");
        // Three names begin with O, but only one begins with O and an apostrophe.
        db.exec("INSERT INTO Versicherungen (Versicherung) VALUES ('O''Neill Versicherung'), ('Oneill Direkt'), "
                "('Ostsee Versicherung')");
        db.exec("INSERT INTO Kunden (KundenNr, Firma_AST, Nachname_Anspruchsteller_AST, Anrede_Anspruchsteller_AST) "
                "VALUES (8, 'K-Firma', 'K-Nach', 'Frau')");
        db.exec("INSERT INTO gafelder1 (GutachtenNr, KundenNr, Anrede_Anspruchsteller_AST) VALUES ('GA000001', 8, "
                "'Herr')");
        session.ConnectDatabase();
    }

    QString value(const QString& sql)
    {
        QSqlQuery q = session.database().exec(sql);
        return q.next() ? q.value(0).toString() : QStringLiteral("<keine Zeile>");
    }

    // setText alone emits neither textEdited nor editingFinished, so both are emitted by hand to
    // make the page react as it would to typed input.
    static void type(QLineEdit* edit, const QString& text)
    {
        edit->setText(text);
        emit edit->textEdited(text);
        emit edit->editingFinished();
    }
};

TEST_F(PartyPagesTest, APostCodeWithALeadingZeroRoundTripsAndTheSearchTakesTheApostropheLiterally)
{
    InsurancePage page(session, dialogs);
    page.show();
    auto* search = page.findChild<QLineEdit*>("SearchAssurance");
    auto* grid = page.findChild<QTableView*>("DBGrid_Versicherungen");
    ASSERT_TRUE(search && grid);
    // Setting the search text filters the grid at once. The apostrophe is matched literally, which
    // leaves one row.
    search->setText("o'");
    ASSERT_EQ(grid->model()->rowCount(), 1);
    EXPECT_EQ(grid->model()->index(0, 1).data().toString(), "O'Neill Versicherung");

    auto* postCode = page.findChild<QLineEdit*>("DBEdit_VG_PostleitzahlVG");
    ASSERT_TRUE(postCode);
    // The post code is stored as text, so the leading zero survives. The column name contains a
    // space and is quoted.
    type(postCode, "01067");
    EXPECT_EQ(value("SELECT \"Postleitzahl VG\" FROM Versicherungen WHERE Versicherung = 'O''Neill Versicherung'"),
              "01067");
    search->setText("");
    EXPECT_EQ(grid->model()->rowCount(), 3);
    // Reopening the table and locating the row again shows the stored value coming back into the
    // edit.
    session.table(zav::db::kInsurers).reopen();
    ASSERT_TRUE(session.table(zav::db::kInsurers).locate("Versicherung", "O'Neill Versicherung"));
    EXPECT_EQ(postCode->text(), "01067");
}

TEST_F(PartyPagesTest, UntickingWithNoKeepsTheClientAsTyped)
{
    session.table(zav::db::kCustomers).locate("KundenNr", 8);
    ClientPage page(session, dialogs);
    page.show();
    // Ticking the box takes the customer's firm into Firma_AG at once.
    page.CheckBox1->click();
    EXPECT_EQ(value("SELECT Firma_AG FROM gafelder1"), "K-Firma");
    // The typed firm is written through when editing ends and replaces the taken-over value.
    type(page.findChild<QLineEdit*>("DBEdit_Firma_AG"), "Eigene Firma");
    ASSERT_EQ(value("SELECT Firma_AG FROM gafelder1"), "Eigene Firma");

    dialogs.expectMessage("Wollen Sie die Auftraggeber-Daten wirklich löschen ?", "Auftraggeber ", Buttons::YesNo,
                          Answer::No);
    // Unticking asks before emptying the client. No leaves the box ticked and the typed firm in
    // place.
    page.CheckBox1->click();
    dialogs.verify();
    EXPECT_TRUE(page.CheckBox1->isChecked());
    EXPECT_EQ(value("SELECT Firma_AG FROM gafelder1"), "Eigene Firma");

    // Showing the customer page takes the salutation over, unposted.
    page.TBS_KundeShow();
    // The report row still holds 'Herr' until it is posted, and after posting the customer's
    // 'Frau' is stored.
    EXPECT_EQ(value("SELECT Anrede_Anspruchsteller_AST FROM gafelder1"), "Herr");
    session.table(zav::db::kReports).post();
    EXPECT_EQ(value("SELECT Anrede_Anspruchsteller_AST FROM gafelder1"), "Frau");
}

TEST_F(PartyPagesTest, ABrokerSavedOnThePageIsShownAgainAndItsGridsServeTheQuickSearch)
{
    zav::ui::PageHooks hooks;
    BrokerPage page(session, dialogs);
    page.registerHooks(hooks);
    // The page registers exactly two grids for the quick search, in this order.
    ASSERT_EQ(hooks.searchGrids().size(), 2);
    EXPECT_EQ(hooks.searchGrids()[0].grid->objectName(), "DBGrid10");
    EXPECT_EQ(hooks.searchGrids()[1].grid->objectName(), "DBGrid15");
    page.show();
    EXPECT_EQ(page.Edit1->text(), "");
    EXPECT_EQ(page.Edit1->placeholderText(), "Firma");

    page.Edit1->setText("Nord GmbH");
    page.Edit4->setText("Nordmann");
    // The first name is empty, hence the two spaces before 'übernehmen'.
    dialogs.expectMessage("Nord GmbH Nordmann  übernehmen und als Vermittler speichern ?  ", "Speichern ?",
                          Buttons::YesNo, Answer::Yes);
    page.BT_SAVE_Vermittler->click();
    dialogs.verify();
    page.Edit1->clear();
    page.Edit4->clear();
    // After the edits are cleared, reportSelected refills them from the broker linked to the
    // report, and DBEdit170 shows that broker's row ID.
    hooks.reportSelected();
    EXPECT_EQ(page.Edit1->text(), "Nord GmbH");
    EXPECT_EQ(page.Edit4->text(), "Nordmann");
    EXPECT_EQ(page.DBEdit170->text(), value("SELECT ID FROM Vermittler WHERE Nachname = 'Nordmann'"));

    // Cancel on the amount books nothing.
    dialogs.expectInput("Barzahlung an den Vermittler verbuchen:", "Bitte geben Sie den Zahlbetrag ein ! ",
                        std::nullopt);
    // BitBtn19 starts the commission booking, and cancelling the first prompt ends it.
    page.BitBtn19->click();
    dialogs.verify();
    EXPECT_EQ(value("SELECT count(*) FROM Buchungen_Lexware"), "0");
}

}  // namespace
