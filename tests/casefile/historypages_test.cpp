/*
 * Drives the status page and the "Verlauf" history page together over the history rows added by
 * AddHistoryRows. Both sit in one shown host widget, so mouse clicks land on real grid cells. The
 * status page is registered with the PageHooks and watches a separate status combo box. A report
 * is chosen by locating it in the report table and firing hooks.reportSelected, as the main window
 * does. Tests act through widgets, using clicks, key presses and combo activation. Each
 * confirmation is scripted with dialogs.expectMessage, and the tests check the pages' tables and
 * counts read from the session's database.
 */
#include "casefile/historypage.h"
#include "platform/ui/pagehooks.h"
#include "casefile/statuspage.h"

#include "casefile/reportrecord.h"
#include "casefile/settlementhistory.h"
#include "core/session.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/shell/shell.h"
#include "support/fakelettermaker.h"
#include "support/recordingdesktop.h"
#include "support/historyrows.h"
#include "support/sessionfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

using zav::casefile::HistoryPage;
using zav::ui::PageHooks;
using zav::casefile::StatusPage;
using zav::db::Table;
using zav::ui::Answer;
using zav::ui::Buttons;

// Both pages side by side, with the start-up lists filled as the main window fills them.
class HistoryPagesTest : public zav::test::SessionFixture {
protected:
    // Everything is seeded before ConnectDatabase, so the session's tables open with these rows.
    void SetUp() override
    {
        zav::db::Database db(session.MainDbFile);
        zav::test::AddHistoryRows(db);
        // Event 1 gets two documents: one points at a file created below, the other at a path that
        // does not exist. Event 5 gets one.
        db.exec("INSERT INTO Dokumente (id, Dokumentpfad) VALUES (1, ?), (1, '/akten/fehlt.pdf'), (5, '/akten/c.pdf')",
                {base.root() + "/Mahnung1.odt"});
        // A booking whose key is the number of the event deleted below.
        db.exec("INSERT INTO Buchungen_Lexware (ID, GAZuordnung, ZTyp) VALUES (1, 'GA000001', 'ZE'), "
                "(8, '', 'ZA')");
        // Writing the file lets opening the first document find it on disk.
        QFile letter(base.root() + "/Mahnung1.odt");
        ASSERT_TRUE(letter.open(QIODevice::WriteOnly));
        letter.write("odt");
        letter.close();
        session.ConnectDatabase();

        // The host is sized large enough that every clicked column is laid out on screen;
        // clickCell aims at the centre of a cell's visual rectangle.
        host.resize(1300, 800);
        auto* layout = new QVBoxLayout(&host);
        statusPage = new StatusPage(session, dialogs, desktop);
        // Registration ties the page to the hooks, so hooks.reportSelected reaches it.
        statusPage->registerHooks(hooks);
        statusPage->CB_RegulierungDocType->addItems({"0=Emailversand", "1=Mahnung", "2=Stellungnahme", "3=Sonstiges"});
        statusPage->CB_toAdressEvent->addItems({"0=Anwalt", "1=Versicherung", "2=Halter", "3=Sonstige Adresse"});
        // Six status entries, so tests can pick indexes 2, 4 and 5.
        status.addItems({"0=unbearbeitet", "1=In Bearbeitung", "2=Fertig", "3=versendet", "4=a", "5=b"});
        statusPage->watchStatusCombo(&status);
        layout->addWidget(statusPage);
        overview = new HistoryPage(session, dialogs);
        layout->addWidget(overview);
        // Starts with the statement controls hidden; choosing the statement type shows them.
        for (const char* name : {"CB_toAdressEvent", "LB_AdressTo", "BBT_Stellungnahme", "Panel_AdressTo"})
            statusPage->findChild<QWidget*>(name)->hide();
        host.show();
    }

    Table& reports() { return session.table(zav::db::kReports); }

    void chooseReport(const QString& gaNr)
    {
        // Every report listed: the open events shown beside chose one.
        reports().setFiltered(false);
        ASSERT_TRUE(reports().locate("GutachtenNr", gaNr));
        // Tells the registered pages that a report was chosen.
        hooks.reportSelected();
    }

    // Chooses an item of a combo box as the user does.
    static void choose(QComboBox* combo, int index)
    {
        // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so the
        // signal is emitted by hand.
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }

    static QList<int> ids(Table& t)
    {
        QList<int> result;
        for (t.first(); !t.eof(); t.next())
            result << t.value("id").toInt();
        return result;
    }

    // The report numbers the report grid of "Verlauf" shows.
    QStringList reportGrid()
    {
        QStringList numbers;
        // Column 2 of this grid's model holds the report number.
        QAbstractItemModel* model = overview->DBGrid21->model();
        for (int r = 0; r < model->rowCount(); ++r)
            numbers << model->index(r, 2).data().toString();
        return numbers;
    }

    // Finds a column by its header title; returns -1 when no column has it.
    int column(QTableView* grid, const QString& title)
    {
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            if (grid->model()->headerData(c, Qt::Horizontal).toString() == title)
                return c;
        return -1;
    }

    // Column 0 holds the event id; returns -1 when the id is not listed.
    int rowOf(QTableView* grid, int id)
    {
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            if (grid->model()->index(r, 0).data().toInt() == id)
                return r;
        return -1;
    }

    void clickCell(QTableView* grid, int row, int col)
    {
        // visualRect is in viewport coordinates, which is why the click is sent to the viewport
        // rather than to the view.
        const QRect cell = grid->visualRect(grid->model()->index(row, col));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    }

    int count(const QString& sql)
    {
        QSqlQuery q = session.database().exec(sql);
        // Returns -1 when the query yields no row, so a missing row differs from a count of 0.
        return q.next() ? q.value(0).toInt() : -1;
    }

    QWidget host;
    zav::ui::PageHooks hooks;
    zav::test::RecordingDesktop desktop;
    QComboBox status;
    StatusPage* statusPage = nullptr;
    HistoryPage* overview = nullptr;
};

TEST_F(HistoryPagesTest, AClickOrArrowInVerlaufFiltersTheReportGridToTheEventsReport)
{
    // Shows the Verlauf tab first, so its grid is laid out before the click.
    overview->PageControl10->setCurrentWidget(overview->TabSheet9);
    overview->TabSheet9Show();
    // Only open events are listed at first.
    EXPECT_EQ(ids(overview->events()), (QList<int>{1, 3, 5, 7}));
    QTableView* grid = overview->DBGrid20;
    // Clicking event 5's insurance cell moves the report table to that event's report and narrows
    // the report grid to it.
    clickCell(grid, rowOf(grid, 5), column(grid, "Versicherung"));
    EXPECT_EQ(reportGrid(), QStringList{"GA000002"});
    EXPECT_EQ(reports().value("GutachtenNr").toString(), "GA000002");

    // Up to event 3, which belongs to GA000001.
    QTest::keyClick(grid, Qt::Key_Up);
    // The arrow key moves the current event, and the report grid follows it.
    EXPECT_EQ(overview->events().value("id").toInt(), 3);
    EXPECT_EQ(reportGrid(), QStringList{"GA000001"});

    // The check box lists done events too; a title click keeps that choice and ends on the last row.
    overview->CB_Offene_Regulierung->click();
    EXPECT_EQ(ids(overview->events()), (QList<int>{1, 3, 5, 7}));
    overview->CB_Offene_Regulierung->click();
    EXPECT_EQ(ids(overview->events()), (QList<int>{1, 3, 4, 5, 6, 7}));
    overview->CB_Offene_Regulierung->click();
    // Emits the header signal directly instead of clicking the header.
    grid->horizontalHeader()->sectionClicked(column(grid, "Ereignis"));
    EXPECT_EQ(ids(overview->events()), (QList<int>{7, 5, 3, 1}));
    EXPECT_EQ(overview->events().value("id").toInt(), 1);
}

TEST_F(HistoryPagesTest, EachListHasItsOwnViewOfTheHistory)
{
    chooseReport("GA000001");
    choose(statusPage->CB_RegulierungDocType, 0);
    // The status page lists only GA000001's events of document type 0.
    EXPECT_EQ(ids(statusPage->history()), (QList<int>{2, 3}));
    overview->TabSheet9Show();
    overview->TabSheet11Show();
    overview->CB_Offene_Regulierung->click();
    overview->CB_Offene_Regulierung->click();
    EXPECT_EQ(ids(statusPage->history()), (QList<int>{2, 3}));
    // The status page's choice narrows neither the overview's events nor its to-dos.
    EXPECT_EQ(ids(overview->events()), (QList<int>{1, 3, 4, 5, 6, 7}));
    EXPECT_EQ(ids(overview->toDos()), (QList<int>{8}));
    // The check box chose the last event's report: GA000001 again.
    chooseReport("GA000001");
    choose(statusPage->CB_RegulierungDocType, 1);
    // Switching the status page to type 1 changes only its own list.
    EXPECT_EQ(ids(statusPage->history()), (QList<int>{1}));
    EXPECT_EQ(ids(overview->events()), (QList<int>{1, 3, 4, 5, 6, 7}));
    EXPECT_EQ(ids(overview->toDos()), (QList<int>{8}));
}

TEST_F(HistoryPagesTest, DeleteRemovesTheEventAndItsDocumentsNeverABooking)
{
    chooseReport("GA000001");
    choose(statusPage->CB_RegulierungDocType, 1);
    // Event 1 is GA000001's only event of type 1.
    ASSERT_EQ(statusPage->history().value("id").toInt(), 1);
    // Clicking the row loads that event's documents, which are both rows seeded for id 1.
    clickCell(statusPage->DBGrid4, 0, 1);
    EXPECT_EQ(statusPage->documents().recordCount(), 2);

    dialogs.expectMessage("Wollen Sie dieses Ereignis löschen ?", "Wirklich Löschen ?", Buttons::YesNo, Answer::Yes);
    statusPage->StatusEventDelete->click();
    EXPECT_EQ(count("SELECT count(*) FROM Regulierungsverlauf WHERE id = 1"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM Dokumente WHERE id = 1"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM Dokumente WHERE id = 5"), 1);
    // The booking whose ID equals the deleted event's id stays.
    EXPECT_EQ(count("SELECT count(*) FROM Buchungen_Lexware WHERE ID = 1"), 1);
    // GA000001 has no type 1 event left, so the list is empty.
    EXPECT_TRUE(statusPage->history().isEmpty());

    // The to-do page's "löschen" takes the to-do; the booking with its number stays.
    overview->PageControl10->setCurrentWidget(overview->TabSheet11);
    // Showing the tab loads the to-dos before the delete button is used.
    overview->TabSheet11Show();
    dialogs.expectMessage("Wollen Sie dieses Ereignis löschen ?", "Wirklich Löschen ?", Buttons::YesNo, Answer::No);
    overview->BitBtn30->click();
    // After the No, the to-do is still there.
    EXPECT_EQ(count("SELECT count(*) FROM Regulierungsverlauf WHERE id = 8"), 1);
    dialogs.expectMessage("Wollen Sie dieses Ereignis löschen ?", "Wirklich Löschen ?", Buttons::YesNo, Answer::Yes);
    overview->BitBtn30->click();
    EXPECT_EQ(count("SELECT count(*) FROM Regulierungsverlauf WHERE id = 8"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM Buchungen_Lexware WHERE ID = 8"), 1);
    // Both seeded bookings remain.
    EXPECT_EQ(count("SELECT count(*) FROM Buchungen_Lexware"), 2);
}

TEST_F(HistoryPagesTest, DoneCellAsksAndCannotBeFlippedInTheGrid)
{
    overview->TabSheet9Show();
    QTableView* grid = overview->DBGrid20;
    const int done = column(grid, "Erledigt");
    const QModelIndex cell = grid->model()->index(rowOf(grid, 7), done);
    // The cell is neither checkable nor editable, so the flag changes only through the click below
    // and its question.
    EXPECT_FALSE(cell.flags() & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(cell.flags() & Qt::ItemIsEditable);
    dialogs.expectMessage("Wollen Sie diesen Vorgsng als 'Erledigt' markieren ? ", " Vorgsng schließen ? ",
                          Buttons::YesNo, Answer::Yes);
    clickCell(grid, rowOf(grid, 7), done);
    // The Yes stores the event as done at once.
    EXPECT_EQ(count("SELECT Erledigt FROM Regulierungsverlauf WHERE id = 7"), 1);
    // The list keeps the row until it is shown again.
    overview->TabSheet9Show();
    // Only after the list is shown again does event 7, now done, drop out.
    EXPECT_EQ(ids(overview->events()), (QList<int>{1, 3, 5}));
}

TEST_F(HistoryPagesTest, StatementControlsAddressAndTheLetterOfItsLabel)
{
    chooseReport("GA000002");
    choose(statusPage->CB_RegulierungDocType, 2);
    // Type 2 shows the statement button and the address combo but keeps the free address panel
    // closed.
    EXPECT_FALSE(statusPage->BBT_Stellungnahme->isHidden());
    EXPECT_FALSE(statusPage->CB_toAdressEvent->isHidden());
    EXPECT_TRUE(statusPage->Panel_AdressTo->isHidden());
    EXPECT_EQ(statusPage->LB_AdressTo->text(), "\n  \n\n ");  // the lawyer, none entered

    // Index 3 opens the panel for typing an address by hand.
    choose(statusPage->CB_toAdressEvent, 3);
    EXPECT_FALSE(statusPage->Panel_AdressTo->isHidden());
    statusPage->Edit21->setText("Autohaus Nord");
    statusPage->Edit27->setText("Hamburg");
    // This button closes the panel.
    statusPage->BitBtn23->click();
    EXPECT_TRUE(statusPage->Panel_AdressTo->isHidden());
    EXPECT_EQ(statusPage->LB_AdressTo->text(), "\n  \n\n ");  // not until the combo changes
    choose(statusPage->CB_toAdressEvent, 3);
    EXPECT_EQ(statusPage->LB_AdressTo->text(), "Autohaus Nord\n  \n\n Hamburg");

    // Without a maker nothing happens; a letter not made stamps nothing.
    statusPage->BBT_Stellungnahme->click();
    // A statement letter that the user cancelled.
    auto maker = std::make_unique<zav::test::FakeLetterMaker>();
    maker->result = -1;
    zav::test::FakeLetterMaker* asked = maker.get();
    // The page takes ownership of the maker; the raw pointer keeps access to the labels it was
    // asked for.
    statusPage->setStatementMaker(std::move(maker));
    statusPage->BBT_Stellungnahme->click();
    // One letter with this label is requested.
    EXPECT_EQ(asked->labels, QStringList{"Standard-Stellungnahme1"});
    // A letter that was not made records no statement event.
    EXPECT_EQ(count("SELECT count(*) FROM Regulierungsverlauf WHERE Typ = 'Stellungnahme' AND "
                    "GutachtenNr = 'GA000002'"),
              0);
    // The typed address is still written to the report's Feld1.
    EXPECT_EQ(reports().value("Feld1").toString(), "Autohaus Nord\n  \n\n Hamburg");

    // Another type hides the statement controls.
    choose(statusPage->CB_RegulierungDocType, 1);
    EXPECT_TRUE(statusPage->BBT_Stellungnahme->isHidden());
    EXPECT_TRUE(statusPage->LB_AdressTo->isHidden());
}

TEST_F(HistoryPagesTest, EventDocumentsAreAddedAndOpenedAsFiles)
{
    chooseReport("GA000001");
    choose(statusPage->CB_RegulierungDocType, 1);
    clickCell(statusPage->DBGrid4, 0, 1);
    // The first document is the one whose file was created in SetUp.
    statusPage->documents().first();
    statusPage->StatusDocOpen->click();
    // Opening hands the stored path to the desktop service.
    EXPECT_EQ(desktop.opened, QStringList{base.root() + "/Mahnung1.odt"});
    statusPage->documents().next();
    // A missing file gives an error message instead of an open.
    dialogs.expectMessage("Der Pfad zur Datei '/akten/fehlt.pdf' wurde nicht gefunden!", "Fehler", Buttons::Ok,
                          Answer::Ok, zav::ui::Icon::Error);
    statusPage->StatusDocOpen->click();
    dialogs.verify();
    EXPECT_EQ(desktop.opened.size(), 1);

    statusPage->StatusEventAdd->click();
    // A new event takes the type chosen in the combo.
    EXPECT_EQ(statusPage->history().value("Typ").toString(), "Mahnung");
    EXPECT_EQ(statusPage->history().value("Ansprechpartner").toString(), "Anna Berger");
    statusPage->StatusDocAdd->click();
    // A document added now belongs to the new event, sharing its id.
    EXPECT_EQ(statusPage->documents().value("id").toInt(), statusPage->history().value("id").toInt());
}

TEST_F(HistoryPagesTest, RefusedStatusChangeShowsTheStoredStateAgain)
{
    chooseReport("GA000001");
    // Setting the index without activated asks nothing; it marks the state already shown.
    status.setCurrentIndex(2);
    dialogs.expectMessage("Wollen Sie den Regulierungsstatus wirklich ändern ??", "Regulierungsstatus", Buttons::YesNo,
                          Answer::No);
    choose(&status, 4);
    // The No puts the combo back to the stored state and stores nothing.
    EXPECT_EQ(status.currentIndex(), 2);
    EXPECT_EQ(count("SELECT Status FROM gafelder1 WHERE GutachtenNr = 'GA000001'"), 2);
    dialogs.expectMessage("Wollen Sie den Regulierungsstatus wirklich ändern ??", "Regulierungsstatus", Buttons::YesNo,
                          Answer::Yes);
    choose(&status, 5);
    // The Yes stores the chosen status.
    EXPECT_EQ(count("SELECT Status FROM gafelder1 WHERE GutachtenNr = 'GA000001'"), 5);
}

}  // namespace
