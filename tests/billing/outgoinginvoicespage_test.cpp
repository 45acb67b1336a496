// The page "Ausgangsrechnungen" driven by its object names.
#include "billing/outgoinginvoicespage.h"

#include "billing/bookingexport.h"
#include "billing/invoicebook.h"

#include "billing/paymentassignment.h"
#include "core/bookingcodes.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "support/sessionfixture.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

namespace zav::billing {
namespace {

// Each test starts with two reports, one incoming and one outgoing booking, a clock fixed at 20
// March 2026 09:00, and a freshly built page. Date defaults such as the year start and today
// therefore never depend on the real date.
class OutgoingInvoicesPageTest : public test::SessionFixture {
protected:
    void SetUp() override
    {
        session.clock = [] { return QDateTime(QDate(2026, 3, 20), QTime(9, 0)); };
        session.ConnectDatabase();
        db::Database& db = session.database();
        // Both tables are emptied first so that every record count below depends only on the rows
        // inserted here.
        db.exec(QStringLiteral("DELETE FROM Buchungen_Lexware"));
        db.exec(QStringLiteral("DELETE FROM gafelder1"));
        // GA000123 is an open 1190 invoice printed 1 March 2026, and its number appears in the
        // incoming booking. GA000124 is a 0.35 invoice of 2025, so both open claims together give
        // 1190,35.
        db.exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr, Rechnungsnummer, Auftrag_vom, Druckdatum, "
                               "Forderung, Gebuehr_Brutto, Zahlungseingang, Zahlunsstatus) VALUES "
                               "('GA000123', 260301101, '2026-02-27', '2026-03-01', 1190, 1190, 0, 0), "
                               "('GA000124', 250301101, '2025-02-27', '2025-03-01', 0.35, 0.35, 0, 0)"));
        // Amounts are stored as German-formatted text. Both bookings start unassigned, with an
        // empty GAZuordnung.
        db.exec(QStringLiteral("INSERT INTO Buchungen_Lexware (Belegdatum, Verwendungszweck, Buchungstext, "
                               "Buchungsbetrag, ZTyp, Status, GAZuordnung) VALUES "
                               "('2026-03-05', 'RG 260301101', 'RG 260301101', '1.190,00', 'ZE', 1, ''), "
                               "('2026-03-06', 'Miete', 'Miete', '-500,00', 'ZA', 1, '')"));
        // Reopened after the raw SQL so the shared tables hold the seeded rows before the page
        // reads them.
        session.table(zav::db::kReports).reopen();
        session.table(zav::db::kBookings).reopen();
        // The page is built last so its constructor sees the seeded tables and the fixed clock.
        page = std::make_unique<OutgoingInvoicesPage>(session, dialogs);
    }
    // Gives the first column of the first row as text, or an empty string when the query returns
    // no row.
    QString sql(const QString& query)
    {
        QSqlQuery q = session.database().exec(query);
        return q.next() ? q.value(0).toString() : QString();
    }
    std::unique_ptr<OutgoingInvoicesPage> page;
};

// A new date range ends a quick search of the list: its edit emptied and hidden with its label.
TEST_F(OutgoingInvoicesPageTest, TheDateRangeHidesTheQuickSearch)
{
    EXPECT_TRUE(page->SuchEditFeld2->isHidden());
    EXPECT_TRUE(page->Label185->isHidden());
    EXPECT_EQ(page->Label185->text(), QStringLiteral("Suche nach"));
    // Shown and filled by hand to stand for a quick search that is in progress when the date
    // changes.
    page->SuchEditFeld2->show();
    page->Label185->show();
    page->SuchEditFeld2->setText(QStringLiteral("GA0001"));
    // The open-only filter without doubtful claims leaves only the open 2026 invoice once the
    // range starts on 1 February 2026.
    page->CheckBoxOffen->setChecked(true);
    page->CheckBoxZweifelhaft->setChecked(false);
    page->DateTimePicker3->setDate(QDate(2026, 2, 1));
    EXPECT_TRUE(page->SuchEditFeld2->isHidden());
    EXPECT_TRUE(page->Label185->isHidden());
    EXPECT_EQ(page->SuchEditFeld2->text(), QString());
    EXPECT_EQ(session.table(zav::db::kReports).recordCount(), 1);  // GA000123 of 1 March, open
}

TEST_F(OutgoingInvoicesPageTest, Button18RunsTheMatching)
{
    // dialogs.verify with nothing queued means the matching run must not raise any dialog.
    EXPECT_EQ(page->Button18->text(), QStringLiteral("Alle Zahlungseingänge automatisch buchen"));
    page->Button18->click();
    dialogs.verify();
    // "RG 260301101" in the ZE booking carries GA000123's invoice number, so the run assigns the
    // booking and records 1190 paid with status 1 on the report.
    EXPECT_EQ(sql(QStringLiteral("SELECT GAZuordnung FROM Buchungen_Lexware WHERE ZTyp = 'ZE'")),
              QStringLiteral("GA000123"));
    EXPECT_EQ(sql(QStringLiteral("SELECT Zahlungseingang || '|' || Zahlunsstatus FROM gafelder1 "
                                 "WHERE GutachtenNr = 'GA000123'")),
              QStringLiteral("1190.0|1"));

    // The first click narrows the bookings to the assigned one. The second click shows both
    // bookings again.
    page->CB_GA_Zugeordnet->click();
    EXPECT_EQ(session.table(zav::db::kBookings).recordCount(), 1);
    page->CB_GA_Zugeordnet->click();
    EXPECT_EQ(session.table(zav::db::kBookings).recordCount(), 2);
}

TEST_F(OutgoingInvoicesPageTest, FiltersAndTheOpenSum)
{
    const db::Table& reports = session.table(zav::db::kReports);
    // The year range starts at 2009 and doubtful claims are included by default, so shown() lists
    // both reports.
    EXPECT_EQ(page->E_Jahr_Von->value(), 2009);
    EXPECT_TRUE(page->CheckBoxZweifelhaft->isChecked());
    page->shown();
    EXPECT_EQ(reports.recordCount(), 2);
    page->E_Jahr_Bis->setValue(2025);  // the up-downs select by order date
    EXPECT_EQ(reports.recordCount(), 1);

    // Unchecking the doubtful and open filters and starting the range on 1 January 2025 lists both
    // reports. The open sum is then 1190 + 0.35, written with a decimal comma.
    page->CheckBoxZweifelhaft->click();
    page->CheckBoxOffen->click();
    page->DateTimePicker3->setDate(QDate(2025, 1, 1));
    EXPECT_EQ(page->LB_Offen->text(), QStringLiteral("1190,35"));
    EXPECT_EQ(reports.recordCount(), 2);

    page->Edit7->clear();
    // keyClicks types each character, so the bookings list filters while typing and ends with only
    // the rent booking.
    QTest::keyClicks(page->Edit7, QStringLiteral("Miete"));
    EXPECT_EQ(session.table(zav::db::kBookings).recordCount(), 1);
}

TEST_F(OutgoingInvoicesPageTest, ClickingTheInvoiceNumberShowsTheBookingsCarryingIt)
{
    db::Table& reports = session.table(zav::db::kReports);
    ASSERT_TRUE(reports.locate(QStringLiteral("GutachtenNr"), QStringLiteral("GA000123")));
    // The row comes from the table's current record number. Clicking this cell makes GA000123
    // current and narrows the bookings to those whose text carries 260301101.
    const QModelIndex cell = page->DBGrid16->model()->index(reports.recNo(), 8);  // "Rechnungs-Nr"
    ASSERT_EQ(cell.data().toString(), QStringLiteral("260301101"));
    emit page->DBGrid16->clicked(cell);
    EXPECT_EQ(session.CurrentGutachtenNr, QStringLiteral("GA000123"));
    const db::Table& bookings = session.table(zav::db::kBookings);
    ASSERT_EQ(bookings.recordCount(), 1);
    EXPECT_EQ(bookings.value(QStringLiteral("Buchungstext")).toString(), QStringLiteral("RG 260301101"));
}

TEST_F(OutgoingInvoicesPageTest, ManCheckNotesTheBookingInTheReport)
{
    db::Table& bookings = session.table(zav::db::kBookings);
    // The first booking and the first report become the current pair; answering Yes must store
    // that booking's ID in that report's Feld2.
    bookings.first();
    const QString booking = bookings.value(QStringLiteral("ID")).toString();
    session.table(zav::db::kReports).first();
    const QString report = session.table(zav::db::kReports).value(QStringLiteral("GutachtenNr")).toString();
    dialogs.expectMessage(kNoteBookingQuestion, kNoteBookingCaption, ui::Buttons::YesNo, ui::Answer::Yes);
    page->BBT_RngBankCheck->click();
    dialogs.verify();
    EXPECT_EQ(sql(QStringLiteral("SELECT Feld2 FROM gafelder1 WHERE GutachtenNr = '%1'").arg(report)),
              booking);
}

TEST_F(OutgoingInvoicesPageTest, AccountListAndInvoiceBookGoIntoTheDatabaseFolder)
{
    // BitBtn20 shows only an icon, so its accessible name must match its tooltip for the button to
    // be named.
    EXPECT_TRUE(page->BitBtn20->text().isEmpty());
    EXPECT_FALSE(page->BitBtn20->icon().isNull());
    EXPECT_EQ(page->BitBtn20->accessibleName(), page->BitBtn20->toolTip());
    EXPECT_EQ(page->PrintRABuch->text(), QStringLiteral("RA-Buch"));
    page->BitBtn20->click();
    page->PrintRABuch->click();
    dialogs.verify();  // neither asks nor reports
    const QDir folder(session.DbDir);
    EXPECT_TRUE(folder.exists(kAccountListFile));
    QFile book(folder.filePath(kInvoiceBookFile));
    ASSERT_TRUE(book.open(QIODevice::ReadOnly));
    // The invoice book begins with its header and CRLF. Each row then lists the report, the
    // invoice number, the print date as dd.MM.yyyy, an empty field and the amount 1190, separated
    // by semicolons.
    EXPECT_TRUE(book.readAll().startsWith(kInvoiceBookHeader.toLatin1() + "\r\nGA000123;260301101;01.03.2026;;1190;"));
}

// After midnight the end date that showed today takes in the invoices of the
// new day; the start date stays.
TEST_F(OutgoingInvoicesPageTest, AnEndDateOnTodayMovesWithTheDay)
{
    QDateTime now(QDate(2026, 3, 20), QTime(23, 50));
    // The lambda captures `now` by reference, so reassigning it below moves the page's clock
    // across midnight.
    session.clock = [&now] { return now; };
    // The first show at 23:50 on 20 March sets the end date to that day.
    page->show();
    now = QDateTime(QDate(2026, 3, 21), QTime(0, 10));
    session.database().exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr, Rechnungsnummer, Druckdatum, Forderung, "
                                           "Gebuehr_Brutto, Zahlungseingang, Zahlunsstatus, Forderung_zweifelhaft) "
                                           "VALUES ('GA000125', 260321101, '2026-03-21', 500, 500, 0, 0, 0)"));
    // Hiding and showing again re-evaluates the dates after midnight.
    page->hide();
    page->show();
    EXPECT_EQ(page->DateTimePicker3->date().toString(QStringLiteral("dd.MM.yyyy")), "01.01.2026");
    EXPECT_EQ(page->DateTimePicker4->date().toString(QStringLiteral("dd.MM.yyyy")), "21.03.2026");
    page->CheckBoxZweifelhaft->click();
    page->CheckBoxOffen->click();
    // 1190 from GA000123 plus 500 from GA000125 gives 1690,00. GA000124, printed in 2025, lies
    // before the start date of 1 January 2026.
    EXPECT_EQ(page->LB_Offen->text(), QStringLiteral("1690,00"));
}

}  // namespace
}  // namespace zav::billing
