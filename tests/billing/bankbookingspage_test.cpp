// The page "Bankbuchungen" driven by its object names.
#include "billing/bankbookingspage.h"
#include "billing/bankimportpage.h"
#include "billing/bookingexport.h"
#include "billing/invoicebook.h"
#include "billing/invoicelist.h"
#include "billing/bookingbalance.h"
#include "billing/paymentassignment.h"
#include "billing/bookingsview.h"
#include "core/bookingcodes.h"
#include "core/currentreport.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/ui/fieldbinding.h"
#include "support/sessionfixture.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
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
        session.table(zav::db::kReports).reopen();
        session.table(zav::db::kBookings).reopen();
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

    // Typing into the start balance shows no box: every key goes into the field.
    page->ED_StartSaldo->clear();
    QTest::keyClicks(page->ED_StartSaldo, QStringLiteral("12"));
    dialogs.verify();
    EXPECT_EQ(page->ED_StartSaldo->text(), QStringLiteral("12"));
}

// The booking shown paid another report than the current one: undoing its
// assignment shows that report before it asks, and takes back its payment only.
TEST_F(BankBookingsPageTest, UndoingAnAssignmentShowsTheReportItPaidBeforeItAsks)
{
    db::Database& db = session.database();
    db.exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr, Rechnungsnummer, Forderung, Gebuehr_Brutto, "
                           "Zahlungseingang, Zahlunsstatus) VALUES ('GA000124', 4712, 0, 500, 500, 1)"));
    db.exec(QStringLiteral("INSERT INTO Buchungen_Lexware (Belegdatum, Buchungstext, Buchungsbetrag, ZTyp, Status, "
                           "GAZuordnung, Kostenstelle2) VALUES ('2026-03-06', 'RG 4712', '500,00', 'ZE', 2, "
                           "'GA000124', '')"));
    db::Table& reports = session.table(zav::db::kReports);
    db::Table& bookings = session.table(zav::db::kBookings);
    reports.reopen();
    bookings.reopen();
    ASSERT_TRUE(reports.locate(QStringLiteral("GutachtenNr"), QStringLiteral("GA000123")));
    core::ChooseReportRow(session);
    // Every booking listed, the list on the other report's booking: a routine's move, the report stays.
    FilterAssignedBookings(session, false);
    ASSERT_TRUE(bookings.locate(QStringLiteral("GAZuordnung"), QStringLiteral("GA000124")));
    ASSERT_EQ(session.CurrentGutachtenNr, QStringLiteral("GA000123"));
    ASSERT_EQ(bookings.value(QStringLiteral("GAZuordnung")).toString(), QStringLiteral("GA000124"));

    QString askedAbout;
    dialogs.expectMessage(kUndoQuestion, kUndoCaption, ui::Buttons::YesNo, ui::Answer::Yes)
        .meanwhile([&] { askedAbout = session.CurrentGutachtenNr; });
    page->bt_PaymentUndo->click();
    dialogs.verify();
    EXPECT_EQ(askedAbout, QStringLiteral("GA000124"));
    EXPECT_EQ(core::CurrentReportNumber(session), QStringLiteral("GA000124"));
    EXPECT_EQ(sql(QStringLiteral("SELECT group_concat(GutachtenNr || '|' || Zahlungseingang || '|' || Zahlunsstatus) "
                                 "FROM gafelder1 ORDER BY GutachtenNr")),
              QStringLiteral("GA000123|0.0|0,GA000124|0.0|0"));
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM Buchungen_Lexware WHERE GAZuordnung <> ''")), QStringLiteral("0"));
}

// A typed start balance counts at the next filter click. One that is no
// amount is said once at that click, not at each key, and the balance stays.
TEST_F(BankBookingsPageTest, TheStartBalanceTypedCountsAtTheNextFilterClick)
{
    const struct {
        const char* typed;
        const char* balance;
        bool refused;
    } cases[] = {{"1000.50", "2190.5", false}, {"abc", "2190.5", true}, {"1.500", "2690", false}};
    for (const auto& c : cases) {
        const QString typed = QString::fromUtf8(c.typed);
        SCOPED_TRACE(c.typed);
        page->ED_StartSaldo->clear();
        QTest::keyClicks(page->ED_StartSaldo, typed);
        dialogs.verify();
        EXPECT_EQ(page->ED_StartSaldo->text(), typed);
        if (c.refused)
            dialogs.expectMessage(kStartBalanceRefused.arg(typed), kStartBalanceCaption, ui::Buttons::Ok,
                                  ui::Answer::Ok, ui::Icon::Warning);
        page->CB_ZEingang->click();
        dialogs.verify();
        EXPECT_EQ(sql(QStringLiteral("SELECT printf('%g', Saldo) FROM Buchungen_Lexware")), QString::fromUtf8(c.balance));
    }
}

// The hint on the start balance stands below the field whenever it has the
// focus, on every visit of the page, and takes no key: it is no box, the
// keys typed go on into the field, and it goes with the focus.
TEST_F(BankBookingsPageTest, TheStartBalanceHintStandsBesideTheFieldAndTakesNoKey)
{
    BankImportPage pages(session, dialogs);
    pages.show();
    pages.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&pages));
    auto* balance = pages.findChild<QLineEdit*>(QStringLiteral("ED_StartSaldo"));
    ASSERT_NE(balance, nullptr);
    auto* hint = pages.findChild<QLabel*>(QStringLiteral("LB_StartSaldoHint"));
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->text(), kStartBalanceHint);
    for (int visit = 0; visit < 2; ++visit) {
        SCOPED_TRACE(visit);
        pages.PageControl5->setCurrentIndex(0);
        EXPECT_FALSE(hint->isVisible());
        pages.PageControl5->setCurrentWidget(pages.Lexware_Buchungen);
        ASSERT_TRUE(balance->isVisible());
        EXPECT_FALSE(hint->isVisible());
        QTest::mouseClick(balance, Qt::LeftButton);
        ASSERT_TRUE(balance->hasFocus());
        EXPECT_TRUE(hint->isVisible());
        EXPECT_EQ(hint->pos(), balance->mapToGlobal(QPoint(0, balance->height() + 2)));
        balance->selectAll();
        QTest::keyClicks(balance, QStringLiteral("1.000,50"), Qt::NoModifier, 20);
        dialogs.verify();
        EXPECT_EQ(balance->text(), QStringLiteral("1.000,50"));
        EXPECT_TRUE(hint->isVisible());
        pages.findChild<QCheckBox*>(QStringLiteral("CB_ZEingang"))->setFocus();
        EXPECT_FALSE(hint->isVisible());
    }
}

TEST_F(BankBookingsPageTest, ExportAndBookButtons)
{
    const QList<QPair<QPushButton*, const char*>> captions{
        {page->Export2Lexware, "Export Konto"}, {page->BB_BelegDruck, "Beleg"}, {page->BBT_BelegDruck, "Beleg"},
        {page->BB_Print_List, "List"},          {page->BB_RABuch, "RAB"},       {page->BitBtn40, "RAB"},
        {page->BBT_ARechnungsdruck, "Rechnung"}};
    for (const auto& [button, caption] : captions)
        EXPECT_EQ(button->text(), QString::fromUtf8(caption)) << button->objectName().toStdString();

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("export.csv"));
    dialogs.expectFile(kSaveListCaption, path).expectMessage(kAccountingWritten, path);
    page->Export2Lexware->click();
    dialogs.verify();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), kAccountingHeader.toLatin1() + "\r\n"
                                  "05.03.2026;;;;RG 4711;1.190,00;;;;;;\r\n");

    const QString book = dir.filePath(QStringLiteral("rab.txt"));
    dialogs.expectFile(kSaveListCaption, book);
    page->BitBtn40->click();
    dialogs.verify();
    EXPECT_TRUE(QFile::exists(book));

    // "Rechnung" asks for no file; the one booking is assigned to no report.
    dialogs.expectMessage(QString(), kNoAssignmentCaption);
    page->BBT_ARechnungsdruck->click();
    dialogs.verify();
}

// The date the picker holds, as it shows it.
QString shownDate(const QDateEdit* picker)
{
    return picker->date().toString(QStringLiteral("dd.MM.yyyy"));
}

// Clicks the character `at` of the picker's text, as a user aiming at the day,
// the month or the year, and types `digits` there without ending the typing.
void typeIntoDate(QDateEdit* picker, int at, const QString& digits)
{
    auto* text = picker->findChild<QLineEdit*>();
    ASSERT_NE(text, nullptr);
    int x = 0;
    while (x < text->width() && text->cursorPositionAt(QPoint(x, text->height() / 2)) < at)
        ++x;
    ASSERT_LT(x, text->width()) << picker->objectName().toStdString();
    QTest::mouseClick(text, Qt::LeftButton, {}, QPoint(x, text->height() / 2));
    QTest::keyClicks(text, digits);
}

// Digits typed into the day, month or year clicked replace it; the list is
// filtered once, when Enter ends the typing, never on half a date.
TEST_F(BankBookingsPageTest, TypedDigitsReplaceTheDayMonthOrYearClickedAndFilterOnEnter)
{
    page->resize(1200, 600);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    const db::Table& bookings = session.table(zav::db::kBookings);
    struct Case {
        QDateEdit* picker;
        int at;  // 0 day, 3 month, 6 year
        const char* typed;
        const char* date;
        int listed;  // the booking of 05.03.2026
    } cases[] = {
        {page->DateTimePicker1, 3, "04", "01.04.2026", 0},
        {page->DateTimePicker1, 3, "3", "01.03.2026", 1},
        {page->DateTimePicker2, 0, "04", "04.03.2026", 0},
        {page->DateTimePicker2, 0, "5", "05.03.2026", 1},
        {page->DateTimePicker1, 6, "2025", "01.03.2025", 1},
        {page->DateTimePicker2, 6, "2024", "05.03.2024", 0},
    };
    for (const Case& c : cases) {
        const QString before = shownDate(c.picker);
        int filtered = 0;
        const auto counting = QObject::connect(c.picker, &QDateEdit::dateChanged, [&filtered] { ++filtered; });
        typeIntoDate(c.picker, c.at, QString::fromLatin1(c.typed));
        EXPECT_EQ(filtered, 0) << c.typed;
        EXPECT_EQ(shownDate(c.picker), before) << c.typed;
        QTest::keyClick(c.picker->findChild<QLineEdit*>(), Qt::Key_Return);
        EXPECT_EQ(filtered, 1) << c.typed;
        EXPECT_EQ(shownDate(c.picker), QString::fromLatin1(c.date)) << c.typed;
        EXPECT_EQ(bookings.recordCount(), c.listed) << c.typed;
        QObject::disconnect(counting);
    }
}

// The end date that showed today shows the new day after midnight, so a
// booking of the new day is in the next list; a chosen end date stays.
TEST_F(BankBookingsPageTest, AnEndDateOnTodayMovesWithTheDay)
{
    QDateTime now(QDate(2026, 3, 20), QTime(23, 50));
    session.clock = [&now] { return now; };
    page->show();
    EXPECT_EQ(shownDate(page->DateTimePicker2), "20.03.2026");
    now = QDateTime(QDate(2026, 3, 21), QTime(0, 20));
    session.database().exec(QStringLiteral("INSERT INTO Buchungen_Lexware (Belegdatum, Buchungstext, Buchungsbetrag, "
                                           "ZTyp, Status, GAZuordnung) VALUES ('2026-03-21', 'RG 4712', '50,00', "
                                           "'ZE', 1, '')"));
    page->hide();
    page->show();  // the page shown again after midnight
    EXPECT_EQ(shownDate(page->DateTimePicker2), "21.03.2026");
    EXPECT_EQ(shownDate(page->DateTimePicker1), "01.01.2026");
    page->CB_ZEingang->click();
    EXPECT_EQ(session.table(zav::db::kBookings).recordCount(), 2);

    page->DateTimePicker2->setDate(QDate(2026, 3, 19));
    now = QDateTime(QDate(2026, 3, 22), QTime(8, 0));
    page->hide();
    page->show();
    EXPECT_EQ(shownDate(page->DateTimePicker2), "19.03.2026");
}

// "Buchen" appends the manual booking of today, ready to be completed in the list.
TEST_F(BankBookingsPageTest, BuchenBooksAManualBookingOfToday)
{
    EXPECT_EQ(page->Btb_CreateBooking->text(), QStringLiteral("Buchen"));
    page->Btb_CreateBooking->click();
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM Buchungen_Lexware")), QStringLiteral("2"));
    EXPECT_EQ(sql(QStringLiteral("SELECT Buchungsdatum || '|' || Belegdatum || '|' || Sollkonto || '|' || Habenkonto "
                                 "|| '|' || ifnull(Buchungsbetrag, 'leer') FROM Buchungen_Lexware "
                                 "WHERE Buchungstext = 'Manuelle Buchung'")),
              QStringLiteral("20.03.2026|2026-03-20|1530|1000|leer"));
    EXPECT_EQ(page->DBGrid18->model()->rowCount(), 2);
}

// The balance edit shows the current booking's `Saldo` and takes no typing.
TEST_F(BankBookingsPageTest, TheBalanceEditShowsTheCurrentBookingsBalance)
{
    EXPECT_TRUE(page->DBEdit182->isReadOnly());
    page->CB_ZEingang->click();
    // As the grid shows the column: two decimals in the user's locale.
    EXPECT_EQ(page->DBEdit182->text(), ui::ColumnText(db::FieldKind::Float, 1190.0));
    EXPECT_TRUE(page->DBEdit182->text().startsWith(QStringLiteral("1190"))) << page->DBEdit182->text().toStdString();
}

// A booking list moved by any routine leaves the report list alone; only the
// user's own key in the list shows the booking's report (the last rows too).
TEST_F(BankBookingsPageTest, OnlyTheUsersKeysInTheBookingListShowTheReportOfABooking)
{
    db::Database& db = session.database();
    db.exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr, Rechnungsnummer) VALUES ('GA000124', 4712)"));
    db.exec(QStringLiteral("INSERT INTO Buchungen_Lexware (Belegdatum, Buchungstext, Buchungsbetrag, ZTyp, Status, "
                           "GAZuordnung, Kostenstelle2) VALUES ('2026-03-06', 'RG 4712', '500,00', 'ZE', 2, "
                           "'GA000124', '2')"));
    db::Table& reports = session.table(zav::db::kReports);
    db::Table& bookings = session.table(zav::db::kBookings);
    reports.reopen();
    bookings.reopen();
    ASSERT_EQ(page->DBGrid18->model()->rowCount(), 2);

    bookings.last();
    FilterBookingsByAccount(session, QStringLiteral("1200"));
    FilterAssignedBookings(session, false);
    bookings.last();
    EXPECT_FALSE(reports.isFiltered());
    EXPECT_EQ(reports.recordCount(), 2);
    EXPECT_EQ(page->LB_MARK_LEX->text(), QStringLiteral("Mark"));

    bookings.first();
    QTest::keyClick(page->DBGrid18, Qt::Key_Down);
    EXPECT_EQ(bookings.value(QStringLiteral("GAZuordnung")).toString(), QStringLiteral("GA000124"));
    ASSERT_EQ(reports.recordCount(), 1);
    EXPECT_EQ(reports.value(QStringLiteral("GutachtenNr")).toString(), QStringLiteral("GA000124"));
    EXPECT_EQ(page->LB_MARK_LEX->text(), QStringLiteral("AR für manuellen Druck markiert"));
    QTest::keyClick(page->DBGrid18, Qt::Key_Up);
    EXPECT_EQ(reports.recordCount(), 0);  // the unassigned booking has no report
    EXPECT_EQ(page->LB_MARK_LEX->text(), QStringLiteral("Nicht markiert"));
}

}  // namespace
}  // namespace zav::billing
