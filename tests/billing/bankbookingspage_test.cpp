// The page "Bankbuchungen" driven by its object names.
#include "billing/bankbookingspage.h"
#include "billing/bookingbalance.h"
#include "billing/paymentassignment.h"
#include "core/bookingcodes.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "support/sessionfixture.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

namespace zav::billing {
namespace {

class BankBookingsPageTest : public test::SessionFixture {
protected:
    void SetUp() override
    {
        session.clock = [] { return QDateTime(QDate(2026, 3, 20), QTime(9, 0)); };
        session.ConnectDatabase();
        db::Database& db = session.database();
        db.exec(QStringLiteral("DELETE FROM Buchungen_Lexware"));
        db.exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr, Rechnungsnummer, Druckdatum, Forderung, "
                               "Gebuehr_Brutto, Zahlungseingang, Zahlunsstatus) "
                               "VALUES ('GA000123', 4711, '2026-03-01', 1190, 1190, 0, 0)"));
        db.exec(QStringLiteral("INSERT INTO Buchungen_Lexware (Belegdatum, Buchungstext, Buchungsbetrag, ZTyp, Status, "
                               "GAZuordnung, Kostenstelle2) VALUES ('2026-03-05', 'RG 4711', '1.190,00', 'ZE', 1, '', "
                               "'')"));
        session.table(QStringLiteral("gafelder1")).reopen();
        session.table(core::kBookingTable).reopen();
        page = std::make_unique<BankBookingsPage>(session, dialogs);
    }
    QString sql(const QString& query)
    {
        QSqlQuery q = session.database().exec(query);
        return q.next() ? q.value(0).toString() : QString();
    }
    std::unique_ptr<BankBookingsPage> page;
};

TEST_F(BankBookingsPageTest, AssignUndoAndBalanceThroughTheButtons)
{
    EXPECT_EQ(page->PaymentCheckMan->text(), QStringLiteral("Zahlungseingänge manuell suchen"));
    EXPECT_TRUE(page->DBGrid_KR->isHidden());
    page->PaymentBook->click();
    EXPECT_EQ(sql(QStringLiteral("SELECT Zahlungseingang || '|' || Zahlunsstatus FROM gafelder1")),
              QStringLiteral("1190.0|1"));
    EXPECT_EQ(sql(QStringLiteral("SELECT GAZuordnung FROM Buchungen_Lexware")), QStringLiteral("GA000123"));

    dialogs.expectMessage(kConfirmQuestion, kConfirmCaption, ui::Buttons::YesNo, ui::Answer::Yes)
        .expectMessage(kConfirmDone.arg(QStringLiteral("GA000123")), kConfirmDoneCaption);
    page->ManCheckZE->click();
    dialogs.verify();
    EXPECT_TRUE(page->DBEdit183->isChecked());

    dialogs.expectMessage(kUndoQuestion, kUndoCaption, ui::Buttons::YesNo, ui::Answer::Yes);
    page->bt_PaymentUndo->click();
    dialogs.verify();
    EXPECT_EQ(sql(QStringLiteral("SELECT Zahlungseingang || '|' || Zahlunsstatus FROM gafelder1")),
              QStringLiteral("0.0|0"));

    page->CB_ZEingang->click();
    page->CB_ZAusgang->click();
    EXPECT_FALSE(page->CB_ZEingang->isChecked());
    page->CB_ZEingang->click();
    EXPECT_FALSE(page->CB_ZAusgang->isChecked());
    EXPECT_EQ(sql(QStringLiteral("SELECT Saldo FROM Buchungen_Lexware")), QStringLiteral("1190"));

    // Every keystroke in the start balance shows the hint: "12" twice.
    dialogs.expectMessage(kStartBalanceHint, kStartBalanceCaption).expectMessage(kStartBalanceHint,
                                                                                 kStartBalanceCaption);
    page->ED_StartSaldo->clear();
    QTest::keyClicks(page->ED_StartSaldo, QStringLiteral("12"));
    dialogs.verify();
}

}  // namespace
}  // namespace zav::billing
