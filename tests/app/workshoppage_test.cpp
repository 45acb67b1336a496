/*
 * Exercises WorkshopPage put together with a QuickSearchPanel and a UserInputDialog in one host
 * widget. SetUp seeds two workshops, the second marked, then connects the session. It builds the
 * page with a separate "Email" widget for its inquiry button, registers the page's hooks and hands
 * the panel every search grid from those hooks. Finally it calls TBS_WerkstattShow so the grid
 * shows the table. The grid loop runs after registerHooks, so the panel receives the grids the
 * page registered.
 */
#include "casefile/workshoppage.h"
#include "casefile/reportselection.h"
#include "casefile/workshops.h"

#include "platform/ui/pagehooks.h"
#include "app/quicksearchpanel.h"
#include "app/userinputdialog.h"
#include "core/session.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "support/sessionfixture.h"

#include <QApplication>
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

using zav::ui::PageHooks;
using zav::app::QuickSearchPanel;
using zav::app::UserInputDialog;
using zav::casefile::WorkshopPage;
using zav::ui::Answer;
using zav::ui::Buttons;

// The workshop tab with the input box and the quick search, as the main window puts them together.
class WorkshopPageTest : public zav::test::SessionFixture {
protected:
    void SetUp() override
    {
        zav::db::Database(session.MainDbFile)
            .exec("INSERT INTO Tbl_Werkstatt (Hersteller, Firma, Strasse, Hausnummer, Postleitzahl, Ort, Mark) VALUES "
                  "('VW', 'Autohaus Becker', 'Aachener Str.', '12', '50674', 'Köln', 0),"
                  "('BMW', 'Karosseriebau Nolte', 'Venloer Str.', '7', '50825', 'Köln', 1)");
        session.ConnectDatabase();
        host.setObjectName("TBS_Werkstatt");
        email.setObjectName("Email");
        // The inquiry button is placed in this widget, as the last test checks by its parent.
        new QVBoxLayout(&email);
        host.resize(1300, 700);
        auto* layout = new QVBoxLayout(&host);
        page = new WorkshopPage(session, dialogs, &email, &host);
        page->registerHooks(hooks);
        layout->addWidget(page);
        panel = new QuickSearchPanel(
            session, dialogs, [this] { zav::casefile::SelectReport(session); }, &host);
        // A scan delay of 0 lets a search start without waiting after the text changes.
        panel->setScanDelay(0);
        layout->addWidget(panel);
        for (const zav::ui::PageHooks::SearchGrid& grid : hooks.searchGrids())
            panel->addGrid(qobject_cast<QTableView*>(grid.grid.data()));
        session.UserInputBoxInstance = &box;
        host.show();
        page->TBS_WerkstattShow();
    }

    // Finds a column by its header text and returns -1 when no header matches.
    int column(const QString& field)
    {
        auto* header = page->DBG_Werkstatt->model();
        for (int c = 0; c < header->columnCount(); ++c)
            if (header->headerData(c, Qt::Horizontal).toString() == field)
                return c;
        return -1;
    }

    // Reads column 2's background, which reflects the mark state of the whole row.
    QColor background(int row)
    {
        return page->DBG_Werkstatt->model()->index(row, 2).data(Qt::BackgroundRole).value<QColor>();
    }

    QWidget host;
    QWidget email;
    zav::ui::PageHooks hooks;
    WorkshopPage* page = nullptr;
    QuickSearchPanel* panel = nullptr;
    // Only the host's name "TBS_Werkstatt" resolves to a page, so the input box can find where it
    // belongs.
    UserInputDialog box{dialogs, [this](const QString& name) { return name == host.objectName() ? &host : nullptr; }};
};

TEST_F(WorkshopPageTest, MarkedRowsAreRedAndAClickOnMarkTogglesIt)
{
    // Unmarked rows are light yellow (255, 255, 210) and marked rows red (238, 80, 34), matching
    // Mark 0 and 1 in SetUp.
    EXPECT_EQ(background(0), QColor(255, 255, 210));
    EXPECT_EQ(background(1), QColor(238, 80, 34));

    // A click elsewhere changes nothing; a click on "Mark" marks and tells where to go.
    page->DBG_Werkstatt->setCurrentIndex(page->DBG_Werkstatt->model()->index(0, column("Firma")));
    page->DBG_WerkstattCellClick(column("Firma"));
    EXPECT_EQ(background(0), QColor(255, 255, 210));
    // The message names the firm of the current row and must show before row 0 turns red.
    dialogs.expectMessage("Firma \nAutohaus Becker\n wurde für eine Stundenverrechnungssatz-Anfrage (Email) markiert.",
                          "", Buttons::Ok, Answer::Ok, zav::ui::Icon::None, true);
    page->DBG_WerkstattCellClick(column("Mark"));
    EXPECT_EQ(background(0), QColor(238, 80, 34));
}

TEST_F(WorkshopPageTest, AddAppendsThroughTheInputBox)
{
    page->Btn_Add_Werkstatt->click();
    ASSERT_TRUE(box.box());
    const QList<QLineEdit*> edits = box.box()->findChildren<QLineEdit*>();
    ASSERT_EQ(edits.size(), 7);
    // The box has seven edits and prefills them from the workshop selected in the grid.
    EXPECT_EQ(edits[1]->text(), "Autohaus Becker");  // prefilled from the selected workshop
    edits[1]->setText("Lackiererei Yilmaz");
    box.box()->findChild<QPushButton*>("Button_OK")->click();
    EXPECT_EQ(page->workshops().recordCount(), 3);
    page->workshops().last();
    EXPECT_EQ(page->workshops().value("Firma").toString(), "Lackiererei Yilmaz");
    // Once saved, the add button is usable again.
    EXPECT_TRUE(page->Btn_Add_Werkstatt->isEnabled());
}

TEST_F(WorkshopPageTest, QuickSearchFiltersTheWorkshops)
{
    // Emitting the header click on "Firma" makes that column the search field, shown as table name
    // and field.
    page->DBG_Werkstatt->horizontalHeader()->sectionClicked(column("Firma"));
    EXPECT_EQ(panel->Label129->text(), "Tbl_Werkstatt-Firma");
    panel->SuchEditFeld->setText("nolte");
    QElapsedTimer timer;
    timer.start();
    // Polls for up to five seconds while the search runs; lower-case "nolte" still finds
    // "Karosseriebau Nolte".
    while (panel->isSearching() && timer.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(page->workshops().recordCount(), 1);
    EXPECT_EQ(page->workshops().value("Firma").toString(), "Karosseriebau Nolte");
}

TEST_F(WorkshopPageTest, AWorkshopsEmailIsTypedInTheGrid)
{
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    QTableView* grid = page->DBG_Werkstatt;
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, column("Email")));
    // The first key opens the cell's editor with that letter, so the rest of the address is typed
    // into the editor and Return commits it.
    QTest::keyClick(grid, 's');
    QApplication::processEvents();
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, grid) << "typing opens the cell's editor";
    QTest::keyClicks(editor, "ervice@becker.example");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    // The grid's "Email" column is stored in the EmailAdresse field.
    QSqlQuery q = session.database().exec("SELECT EmailAdresse FROM Tbl_Werkstatt WHERE Firma = 'Autohaus Becker'");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "service@becker.example");
}

TEST_F(WorkshopPageTest, TheInquiryStopsWithoutItsMailTemplate)
{
    // Stands in for mail sending: every sender counts as usable and each inquiry only increments
    // sent.
    struct CountingMailer : zav::casefile::WorkshopInquiryMailer {
        bool senderUsable(zav::core::Session&, const QString&) override { return true; }
        void sendInquiry(zav::core::Session&, const zav::casefile::WorkshopInquiry&) override { ++sent; }
        int sent = 0;
    } mailer;
    // Removing the template and reopening the system table lets the page see it as missing.
    session.database().exec("DELETE FROM System WHERE Feld = 'MailToSTDVRA'");
    session.system().reopen();
    page->setInquiryMailer(&mailer);
    dialogs.expectMessage("Wollen eine Anfrage der Stundenverrechnungssätze an alle markierten Werkstätten in der "
                          "Tabelle Werkstatt durchführen ?",
                          "", Buttons::YesNo, Answer::Yes);
    dialogs.expectMessage("Keine Email-Vorlage gefunden...", "");
    page->BBT_SDTVR_Anfrage->click();
    dialogs.verify();
    // After "Yes" the missing template stops the run before any inquiry is sent and leaves the
    // workshops unfiltered.
    EXPECT_EQ(mailer.sent, 0);
    EXPECT_FALSE(page->workshops().isFiltered());
    // The mailer is a local of this test, so the page must not keep its pointer afterwards.
    page->setInquiryMailer(nullptr);
}

TEST_F(WorkshopPageTest, InquiryButtonSitsOnTheEmailPageDisabledWithoutAMailer)
{
    EXPECT_EQ(page->BBT_SDTVR_Anfrage->parentWidget(), &email);
    EXPECT_EQ(page->BBT_SDTVR_Anfrage->text(), "Anfrage Std.-Verr.Sätze");
    // No mailer is set in SetUp, so the button starts disabled.
    EXPECT_FALSE(page->BBT_SDTVR_Anfrage->isEnabled());
}

}  // namespace

namespace {

TEST_F(WorkshopPageTest, TheWorkshopTableFollowsAReconnect)
{
    // After the main connection is reopened, showing the page again rereads both workshops and
    // stands on the first.
    session.ReopenMainConnection({});
    page->TBS_WerkstattShow();
    EXPECT_EQ(page->workshops().recordCount(), 2);
    EXPECT_EQ(page->workshops().value("Firma").toString(), "Autohaus Becker");
}

}  // namespace
