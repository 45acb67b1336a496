/*
 * Tests the customer list page as the main window wires it: inside a host with a quick search
 * panel, page hooks and an input box, over a database that gets two customers before the session
 * connects. SetUp fixes the clock and user, adds the page and the panel to the host's layout,
 * hands the panel every search grid the page registered in the hooks, and counts report-selected
 * notifications. It also forwards the session's current-report announcement to
 * `hooks.reportSelected()`, so pages follow a report chosen anywhere. Tests click buttons and
 * cells, type keys, script message boxes through `dialogs`, then check database rows, table
 * cursors, label texts and painted colours.
 */
#include "casefile/customerlistpage.h"
#include "casefile/reportselection.h"
#include "casefile/partiespage.h"

#include "platform/ui/pagehooks.h"
#include "app/quicksearchpanel.h"
#include "app/userinputdialog.h"
#include "casefile/reportrecord.h"
#include "core/session.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "support/sessionfixture.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

using zav::casefile::CustomerListPage;
using zav::ui::PageHooks;
using zav::app::QuickSearchPanel;
using zav::app::UserInputDialog;
using zav::ui::Answer;
using zav::ui::Buttons;

// The customer list on its page with the input box and the quick search, as
// the main window puts them together.
class CustomerListPageTest : public zav::test::SessionFixture {
protected:
    void SetUp() override
    {
        // A fixed clock and user, so values the session takes from them come out the same on every
        // run.
        session.clock = [] { return QDateTime(QDate(2026, 3, 5), QTime(9, 30)); };
        session.CurrentUserId = 3;
        // Written through a separate connection before ConnectDatabase, so the session's tables
        // open with these two customers as numbers 1 and 2; a new customer then gets number 3.
        zav::db::Database(session.MainDbFile)
            .exec("INSERT INTO Kunden (Vorname_Anspruchsteller_AST, Nachname_Anspruchsteller_AST) VALUES "
                  "('Anna', 'Adam'), ('Ziggy', 'Zimt')");
        session.ConnectDatabase();
        host.setObjectName("TBS_Kundenliste");
        host.resize(1300, 800);
        auto* layout = new QVBoxLayout(&host);
        page = new CustomerListPage(session, dialogs, hooks, &host);
        // Must run before the loop below, which hands the panel only the grids registered in the
        // hooks by then.
        page->registerHooks();
        layout->addWidget(page);
        // The status combo is filled here, as the start-up fills it, so status indexes such as 11
        // exist.
        page->CB_Status->addItems(zav::casefile::ReportStatusItems());  // as the start-up fills it
        panel = new QuickSearchPanel(
            session, dialogs, [this] { zav::casefile::SelectReport(session); }, &host);
        // No delay before a search starts; waitForSearch still polls until the search has
        // finished.
        panel->setScanDelay(0);
        layout->addWidget(panel);
        for (const zav::ui::PageHooks::SearchGrid& grid : hooks.searchGrids())
            panel->addGrid(qobject_cast<QTableView*>(grid.grid.data()));
        // Counts every report selection the hooks announce; the first test expects one after a new
        // case and two after a click.
        hooks.onReportSelected([this] { ++reportRefreshes; });
        // As the main window does: the pages follow the current report's announcement.
        QObject::connect(&session.changes, &zav::core::ChangeNotifier::currentReportChanged, &host,
                         [this] { hooks.reportSelected(); });
        session.UserInputBoxInstance = &box;
        // Shown so that isVisible() reflects the widgets' own state and the grids have geometry
        // for clicks and grabs.
        host.show();
    }

    void clickRow(QTableView* grid, int row)
    {
        // Clicks the centre of column 2 of the row, through the viewport, so the grid's own click
        // handling runs.
        const QRect cell = grid->visualRect(grid->model()->index(row, 2));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    }

    void waitForSearch()
    {
        // Polls for up to five seconds, processing events in 20 ms slices, and fails if the search
        // is still running.
        QElapsedTimer timer;
        timer.start();
        while (panel->isSearching() && timer.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_FALSE(panel->isSearching());
    }

    // First column of each result row as text.
    QStringList rows(const QString& sql)
    {
        QSqlQuery q = session.database().exec(sql);
        QStringList values;
        while (q.next())
            values << q.value(0).toString();
        return values;
    }

    QWidget host;
    zav::ui::PageHooks hooks;
    CustomerListPage* page = nullptr;
    QuickSearchPanel* panel = nullptr;
    // Resolves only the host's object name, so the input box is parented to the host.
    UserInputDialog box{dialogs, [this](const QString& name) { return name == host.objectName() ? &host : nullptr; }};
    int reportRefreshes = 0;
};

TEST_F(CustomerListPageTest, NewCustomerNewCaseSelectSearchAndDelete)
{
    // "Kunde Neu" through the input box.
    page->BBT_AddCustomer->click();
    ASSERT_TRUE(box.box());
    const QList<QLineEdit*> edits = box.box()->findChildren<QLineEdit*>();
    // The eight edits follow the order of `typed`: salutation, title, first name, surname, street,
    // postcode, town and phone.
    ASSERT_EQ(edits.size(), 8);
    const QStringList typed{"Herr", "Dr.", "Jan", "Zimmermann", "Hauptstr. 1", "50667", "Köln", "0221 123"};
    for (int i = 0; i < 8; ++i)
        edits[i]->setText(typed[i]);
    box.box()->findChild<QPushButton*>("Button_OK")->click();
    EXPECT_EQ(rows("SELECT Titel_Anspruchsteller_AST || ' ' || Nachname_Anspruchsteller_AST || ' ' || "
                   "Telefonnummer_AST FROM Kunden WHERE KundenNr = 3"),
              QStringList{"Dr. Zimmermann 0221 123"});
    // The new customer is the current row of the customers table.
    EXPECT_EQ(session.table(zav::db::kCustomers).value("KundenNr").toInt(), 3);

    // "Vorgang Neu" for it.
    dialogs.expectMessage(" Möchten Sie für den folgenden Kunden ein neuen Vorgang oder Gutachten/Rechnung anlegen "
                          ": Zimmermann",
                          "??????", Buttons::YesNo, Answer::Yes);
    page->BT_NewGA->click();
    dialogs.verify();
    // The first case number of an empty report table; one notification reached the hooks.
    EXPECT_EQ(session.CurrentGutachtenNr, "VG000001");
    EXPECT_EQ(reportRefreshes, 1);
    // The customer grid now shows only the customer the case was made for.
    EXPECT_EQ(page->DBGrid1->model()->rowCount(), 1);

    // Select it in the report grid.
    const int row = session.table(zav::db::kReports).recNo();
    clickRow(page->DBGrid2, row);
    EXPECT_EQ(reportRefreshes, 2);
    EXPECT_EQ(page->LB_Regulierungsstatus->text(), "unbearbeitet");
    // Index 0 of the status combo matches the "unbearbeitet" label.
    EXPECT_EQ(page->CB_Status->currentIndex(), 0);
    // The invoice items follow the selected report through a filter on its invoice number.
    EXPECT_EQ(session.table(zav::db::kInvoiceItems).filter().describe(), "Rechnungsnummer = 260305301");

    // "Filter aus", then the quick search on the customers' surnames by three letters.
    page->BitBtn12->click();
    EXPECT_EQ(page->DBGrid1->model()->rowCount(), 3);
    // Emitting the header's click on column 3 selects the surname column for the quick search, as
    // the panel's label shows.
    emit page->DBGrid1->horizontalHeader()->sectionClicked(3);
    EXPECT_EQ(panel->Label129->text(), "Kunden-Nachname");
    panel->SuchEditFeld->setText("zim");
    waitForSearch();
    // Three letters match two surnames, the new customer's among them.
    ASSERT_EQ(page->DBGrid1->model()->rowCount(), 2);  // Zimt and Zimmermann
    ASSERT_TRUE(session.table(zav::db::kCustomers).locate("KundenNr", 3));

    // Delete it with what hangs on it.
    page->DBGrid1->selectRow(session.table(zav::db::kCustomers).recNo());
    dialogs.expectMessage("Sie haben 1 Datensätze zum endgültigen Löschen ausgewählt! Sind Sie sicher, dass Sie "
                          "alle ausgewählten Daten löschen wollen ?",
                          "endgültig Löschen ?", Buttons::YesNo, Answer::Yes);
    page->BBT_DeleteCustomer->click();
    dialogs.verify();
    EXPECT_EQ(rows("SELECT Nachname_Anspruchsteller_AST FROM Kunden ORDER BY KundenNr"),
              (QStringList{"Adam", "Zimt"}));
    // The case hanging on the customer went with it, and the session no longer names a current
    // report.
    EXPECT_TRUE(rows("SELECT GutachtenNr FROM gafelder1").isEmpty());
    EXPECT_EQ(session.CurrentGutachtenNr, "");
}

TEST_F(CustomerListPageTest, ANewCustomerSavedUnderTheSearchFilterIsShownAndCurrent)
{
    emit page->DBGrid1->horizontalHeader()->sectionClicked(3);
    panel->SuchEditFeld->setText("zim");
    waitForSearch();
    // One customer matches the filter before the new one is saved.
    ASSERT_EQ(page->DBGrid1->model()->rowCount(), 1);

    page->BBT_AddCustomer->click();
    ASSERT_TRUE(box.box());
    const QList<QLineEdit*> edits = box.box()->findChildren<QLineEdit*>();
    edits[3]->setText("Berger");
    box.box()->findChild<QPushButton*>("Button_OK")->click();

    zav::db::Table& customers = session.table(zav::db::kCustomers);
    // The new surname does not match the filter, so the filter is dropped and all three customers
    // show, with the grid on the new row.
    EXPECT_EQ(page->DBGrid1->model()->rowCount(), 3);
    EXPECT_EQ(customers.value("Nachname_Anspruchsteller_AST").toString(), "Berger");
    EXPECT_EQ(page->DBGrid1->currentIndex().row(), customers.recNo());

    // A new customer the filter shows keeps the filter.
    panel->SuchEditFeld->setText("ber");
    waitForSearch();
    // Two letters later the filter matches one customer again.
    ASSERT_EQ(page->DBGrid1->model()->rowCount(), 1);
    page->BBT_AddCustomer->click();
    box.box()->findChildren<QLineEdit*>()[3]->setText("Bernstein");
    box.box()->findChild<QPushButton*>("Button_OK")->click();
    // This time the new customer matches the filter, so it stays on and the grid grows to two
    // rows.
    EXPECT_TRUE(customers.isFiltered());
    EXPECT_EQ(page->DBGrid1->model()->rowCount(), 2);
    EXPECT_EQ(customers.value("Nachname_Anspruchsteller_AST").toString(), "Bernstein");
}

TEST_F(CustomerListPageTest, ThePaymentsGridCollapsesAndExpands)
{
    // The payments grid starts visible with only its collapse button showing.
    EXPECT_TRUE(page->DBGrid17->isVisible());
    EXPECT_FALSE(page->BBT_ExpandAccountWindow->isVisible());
    // Collapsing hides the grid and its label and swaps the two buttons.
    page->BBT_CloseAccountWindow->click();
    EXPECT_FALSE(page->DBGrid17->isVisible());
    EXPECT_FALSE(page->Label253->isVisible());
    EXPECT_TRUE(page->BBT_ExpandAccountWindow->isVisible());
    EXPECT_FALSE(page->BBT_CloseAccountWindow->isVisible());
    page->BBT_ExpandAccountWindow->click();
    EXPECT_TRUE(page->DBGrid17->isVisible());
    EXPECT_TRUE(page->BBT_CloseAccountWindow->isVisible());
}

TEST_F(CustomerListPageTest, DeleteInTheCustomerGridOnlyShowsABox)
{
    page->DBGrid1->setFocus();
    dialogs.expectMessage("DBGrid1KeyDown", " Key Entfernen");
    // Delete only shows a box naming the handler; the customer count stays at two.
    QTest::keyClick(page->DBGrid1, Qt::Key_Delete);
    dialogs.verify();
    EXPECT_EQ(rows("SELECT count(*) FROM Kunden"), QStringList{"2"});
}

TEST_F(CustomerListPageTest, ArrowKeysInTheCustomerGridMakeTheReportsFollow)
{
    // One report per customer, so the reports table can be seen following the customer cursor.
    zav::db::Database(session.MainDbFile)
        .exec("INSERT INTO gafelder1 (GutachtenNr, KundenNr) VALUES ('GA000001', 1), ('GA000002', 2)");
    session.table(zav::db::kReports).reopen();
    page->DBGrid1->setFocus();
    session.table(zav::db::kCustomers).first();
    // Down from the first customer makes customer 2 current, and the reports narrow to its one
    // report.
    QTest::keyClick(page->DBGrid1, Qt::Key_Down);
    EXPECT_EQ(session.table(zav::db::kCustomers).value("KundenNr").toInt(), 2);
    EXPECT_EQ(session.table(zav::db::kReports).recordCount(), 1);
    EXPECT_EQ(session.table(zav::db::kReports).value("GutachtenNr").toString(), "GA000002");
}

TEST_F(CustomerListPageTest, ReportRowsShowTheirStatusColourAndTheLabelTheCurrentReports)
{
    // The two reports of the two customers carry different statuses.
    zav::db::Database(session.MainDbFile)
        .exec("INSERT INTO gafelder1 (GutachtenNr, KundenNr, Status) VALUES ('GA000001', 1, 11), "
              "('GA000002', 2, 5)");
    session.table(zav::db::kReports).reopen();
    clickRow(page->DBGrid2, 0);
    QApplication::processEvents();
    // Painting the other row does not change what the label says.
    page->DBGrid2->viewport()->repaint();
    EXPECT_EQ(page->LB_Regulierungsstatus->text(), "Gutachten bezahlt");
    // Status 11 is shown in green on a dark filled background.
    EXPECT_EQ(page->LB_Regulierungsstatus->palette().color(QPalette::WindowText), QColor(0, 192, 0));
    // On a dark ground of its own, on which every state's colour reads.
    EXPECT_TRUE(page->LB_Regulierungsstatus->autoFillBackground());
    EXPECT_EQ(page->LB_Regulierungsstatus->palette().color(QPalette::Window), QColor(32, 32, 32));
    // The status combo follows the same report.
    EXPECT_EQ(page->CB_Status->currentIndex(), 11);
}

// Paid reports are dark green on the grid's white; the selected row, paid or
// not, is written in the selection's own text colour.
TEST_F(CustomerListPageTest, PaidRowsAreDarkGreenAndTheSelectedRowTakesTheSelectionsText)
{
    zav::db::Database(session.MainDbFile)
        .exec("INSERT INTO gafelder1 (GutachtenNr, KundenNr, Status) VALUES ('GA000001', 1, 11), "
              "('GA000002', 1, 10)");
    session.table(zav::db::kReports).reopen();
    clickRow(page->DBGrid2, 0);
    QApplication::processEvents();
    const QImage shot = page->DBGrid2->viewport()->grab().toImage();
    const QColor selectionText = page->DBGrid2->palette().color(QPalette::HighlightedText);
    // Pixels of the row's text in the paid green, and in the selection's colour.
    auto count = [&](int row) {
        QRect rect = page->DBGrid2->visualRect(page->DBGrid2->model()->index(row, 0));
        rect.setLeft(0);
        rect.setRight(shot.width() - 1);
        std::pair<int, int> found{0, 0};
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                found.first += c.red() < 40 && c.blue() < 40 && c.green() > 100 && c.green() < 150;
                found.second += c == selectionText;
            }
        }
        return found;
    };
    // The selected row has no green text pixels but some in the selection's text colour.
    const auto [selectedGreen, selectedText] = count(0);
    EXPECT_EQ(selectedGreen, 0);
    EXPECT_GT(selectedText, 0);
    // The unselected row has green text pixels.
    EXPECT_GT(count(1).first, 0);
}

// A report chosen on the broker page shows its status here, as one chosen in the list does.
TEST_F(CustomerListPageTest, AReportSelectedOnTheBrokerPageShowsItsStatus)
{
    zav::db::Database(session.MainDbFile)
        .exec("INSERT INTO gafelder1 (GutachtenNr, KundenNr, Status) VALUES ('GA000001', 1, 0), "
              "('GA000002', 2, 11)");
    session.table(zav::db::kReports).reopen();
    clickRow(page->DBGrid2, 0);
    EXPECT_EQ(page->LB_Regulierungsstatus->text(), "unbearbeitet");
    // A broker page on the same session, wired into the same hooks as the customer list.
    zav::casefile::BrokerPage broker(session, dialogs);
    broker.registerHooks(hooks);
    // Unfiltered, so the other customer's report can be located.
    session.table(zav::db::kReports).setFiltered(false);
    ASSERT_TRUE(session.table(zav::db::kReports).locate("GutachtenNr", QStringLiteral("GA000002")));
    // The broker's click announces the report; the customer list's label and combo follow through
    // the hooks, as for a click in its own grid.
    broker.DBGrid10CellClick();
    EXPECT_EQ(page->LB_Regulierungsstatus->text(), "Gutachten bezahlt");
    EXPECT_EQ(page->LB_Regulierungsstatus->palette().color(QPalette::WindowText), QColor(0, 192, 0));
    EXPECT_EQ(page->CB_Status->currentIndex(), 11);
}

}  // namespace
