/*
 * Drives the case file's entry pages through real Qt widgets against a seeded database. It checks
 * that editors follow the column kinds, that typed German dates, amounts and whole numbers are
 * stored and shown reformatted, and that bad input is refused with a warning while the stored text
 * comes back. It also checks that a fresh session shows the same values. The fixture inserts two
 * customers and two reports, connects the session and builds an EntryWindow whose pages are
 * registered on its PageHooks. Helpers type text as key events and end with Return, so each edit's
 * editingFinished handling runs before the test reads the row back with plain SQL.
 */
#include "casefile/reportentrypage.h"

#include "billing/invoicepage.h"
#include "casefile/casefilepages.h"
#include "casefile/customers.h"
#include "casefile/insurancepage.h"
#include "casefile/partiespage.h"
#include "casefile/vehiclepage.h"
#include "casefile/reportrecord.h"
#include "core/mergetable.h"
#include "core/session.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/ui/pagehooks.h"
#include "platform/ui/tabpages.h"
#include "support/recordingdesktop.h"
#include "support/sessionfixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QDate>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace zav::casefile;
using zav::ui::Buttons;
using zav::ui::Icon;

// The five entry pages on one window, as the report tab holds them.
struct EntryWindow {
    // Pages are made in the order ReportEntryPages() yields them, which the tests rely on when
    // they index pages. Registering each one on hooks lets reportSelected and customerSelected
    // reach it. Every widget becomes a child of window through its layout, so destroying the
    // EntryWindow deletes them all.
    EntryWindow(zav::core::Session& session, zav::ui::Dialogs& dialogs, zav::ui::PageHooks& hooks)
    {
        auto* layout = new QVBoxLayout(&window);
        for (const EntryPage& description : ReportEntryPages()) {
            auto* page = new ReportEntryPage(session, dialogs, description);
            page->registerHooks(hooks);
            layout->addWidget(page);
            pages.push_back(page);
        }
        insurance = new InsurancePage(session, dialogs);
        layout->addWidget(insurance);
        // The number edits of other pages that take the report's columns.
        layout->addWidget(new BrokerPage(session, dialogs));
        // Each of these object names gets its own invoice number edit inside a separate
        // QTabWidget, and named() finds them later by that name.
        for (const char* name : {"DBEdit54", "DBEdit189"}) {
            auto* tabs = new QTabWidget;
            zav::billing::AddInvoiceNumberEdit(QString::fromLatin1(name), session, dialogs, tabs);
            layout->addWidget(tabs);
        }
        window.resize(1400, 900);
        window.show();
    }

    // Asks each page in turn and returns the first editor for the column that is a QLineEdit. A
    // page without the column, or whose editor is a QPlainTextEdit, yields nullptr from
    // qobject_cast and is passed over. The result is nullptr when no page has one.
    QLineEdit* edit(const QString& table, const QString& column) const
    {
        for (ReportEntryPage* p : pages)
            if (auto* e = qobject_cast<QLineEdit*>(p->editor(table, column)))
                return e;
        return nullptr;
    }
    QLineEdit* report(const char* column) const { return edit(zav::db::kReports.sql(), QString::fromLatin1(column)); }
    // Searches the whole window by object name, so it also reaches edits of the insurance page,
    // the broker page and the invoice tabs, which edit() never asks.
    QLineEdit* named(const char* name) const { return window.findChild<QLineEdit*>(QString::fromLatin1(name)); }
    QLineEdit* customer(const char* column) const { return edit(zav::db::kCustomers.sql(), QString::fromLatin1(column)); }

    QWidget window;
    // Raw pointers only; the widgets themselves are owned by window.
    QVector<ReportEntryPage*> pages;
    InsurancePage* insurance = nullptr;
};

// Replaces the edit's text by keyboard input (umlauts too), not leaving it.
void keyIn(QLineEdit* edit, const QString& text)
{
    // On a null edit the assertion fails the test and returns from this helper only.
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    // One key press with no key code but the whole text replaces the selection in a single
    // insertion, so characters such as ß or ö arrive without a key mapping for each. Focus is not
    // moved and Return is not pressed, so the edit has not finished editing.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(edit, &key);
}

// Types into the edit as a user does and leaves it with Return.
void type(QLineEdit* edit, const QString& text)
{
    keyIn(edit, text);
    // Return makes QLineEdit emit editingFinished, where the page checks and writes the value.
    QTest::keyClick(edit, Qt::Key_Return);
}

// The main window's tab pages the case file builds on, each with a layout.
class TabHost : public zav::ui::PageHost {
public:
    // Builds one main QTabWidget with four top-level pages and nests a second QTabWidget with the
    // eleven report tabs inside the "TBS_Gutachten" page. Every page is named after its tab so
    // page() can find it through findTabPage. Each also has a QVBoxLayout, so a builder can add
    // widgets through layout().
    TabHost(zav::core::Session& session, zav::ui::Dialogs& dialogs) : m_session(session), m_dialogs(dialogs)
    {
        auto* main = new QTabWidget;
        (new QVBoxLayout(&m_window))->addWidget(main);
        auto* reportTabs = new QTabWidget;
        for (const char* name : {"TBS_Kundenliste", "TBS_Gutachten", "TBS_Werkstatt", "HelpPage"})
            main->addTab(makePage(name), QString::fromLatin1(name));
        page("TBS_Gutachten")->layout()->addWidget(reportTabs);
        for (const char* name : {"TBS_Kunde", "TBS_Auftraggeber", "TBS_Versicherungsnehmer", "TBS_Versicherung",
                                 "TBS_Unfalldaten", "TBS_Kalkulation", "TBS_Fahrzeugdaten", "TBS_Regulierungsverlauf",
                                 "TBS_Rechtsanwalt", "TBS_Vermittler", "Email"})
            reportTabs->addTab(makePage(name), QString::fromLatin1(name));
    }

    zav::core::Session& session() const override { return m_session; }
    zav::ui::Dialogs& dialogs() const override { return m_dialogs; }
    zav::shell::Desktop& desktop() const override { return m_desktop; }
    QWidget* page(const QString& name) const override { return zav::ui::findTabPage(&m_window, name); }
    QWidget* window() const override { return &m_window; }
    // This host offers no wait notice.
    QPushButton* waitNotice() const override { return nullptr; }

private:
    static QWidget* makePage(const char* name)
    {
        auto* w = new QWidget;
        w->setObjectName(QString::fromLatin1(name));
        new QVBoxLayout(w);
        return w;
    }

    zav::core::Session& m_session;
    zav::ui::Dialogs& m_dialogs;
    // Mutable because the const overrides hand out non-const references.
    mutable zav::test::RecordingDesktop m_desktop;
    mutable QWidget m_window;
};

class ReportEntryPagesTest : public zav::test::SessionFixture {
protected:
    // Rows go in through a separate connection to the main file before ConnectDatabase, so the
    // session opens its tables with them. Customer 7 has report GA000100 with net repair costs of
    // 1500.5, and customer 8 has GA000101. The pages are built after connecting, and the tests
    // expect them to show customer 7 and GA000100 at first.
    void SetUp() override
    {
        zav::db::Database db(session.MainDbFile);
        db.exec("INSERT INTO Kunden (KundenNr, Nachname_Anspruchsteller_AST, Ort_AST) VALUES (7, 'Alt', 'Köln')");
        db.exec("INSERT INTO Kunden (KundenNr, Nachname_Anspruchsteller_AST) VALUES (8, 'Zweiter')");
        db.exec("INSERT INTO gafelder1 (GutachtenNr, KundenNr, Reparaturkosten_Netto, Bearbeitung) VALUES "
                "('GA000100', 7, 1500.5, 'neu')");
        db.exec("INSERT INTO gafelder1 (GutachtenNr, KundenNr, Unfallort) VALUES ('GA000101', 8, 'Bonn')");
        session.ConnectDatabase();
        window = std::make_unique<EntryWindow>(session, dialogs, hooks);
    }

    // Reads the column straight from the database, not through the session's tables, so a test
    // sees only what was written. Table, column and key are quoted into the SQL and the value is
    // bound. No matching row gives a null QVariant.
    QVariant stored(const char* table, const char* column, const char* key, const QVariant& value)
    {
        QSqlQuery q = session.database().exec(
            QStringLiteral("SELECT \"%1\" FROM \"%2\" WHERE \"%3\" = ?").arg(column, table, key), {value});
        return q.next() ? q.value(0) : QVariant();
    }
    QVariant report(const char* column) { return stored("gafelder1", column, "GutachtenNr", "GA000100"); }
    QVariant customer(const char* column) { return stored("Kunden", column, "KundenNr", 7); }

    // Declared before window, so the pages registered on hooks are destroyed before it.
    zav::ui::PageHooks hooks;
    std::unique_ptr<EntryWindow> window;
};

TEST_F(ReportEntryPagesTest, EditorsFollowTheColumnKinds)
{
    // pages[0] and pages[2] are positions in the ReportEntryPages() order. Long text columns get a
    // QPlainTextEdit, which edit() would not return.
    EXPECT_TRUE(qobject_cast<QPlainTextEdit*>(window->pages[0]->editor(zav::db::kCustomers.sql(), "Anmerkungen")));
    EXPECT_TRUE(qobject_cast<QPlainTextEdit*>(window->pages[2]->editor(zav::db::kReports.sql(), "Unfallbeschreibung")));
    for (const char* column : {"Nr", "GutachtenNr", "KundenNr", "Bearbeitung"})
        EXPECT_TRUE(window->report(column)->isReadOnly()) << column;
    EXPECT_TRUE(window->customer("KundenNr")->isReadOnly());
    EXPECT_FALSE(window->customer("Nachname_Anspruchsteller_AST")->isReadOnly());
    // Money with two decimals and a decimal comma.
    EXPECT_EQ(window->report("Reparaturkosten_Netto")->text(), "1500,50");
    EXPECT_EQ(window->customer("KundenNr")->text(), "7");
    EXPECT_EQ(window->report("GutachtenNr")->text(), "GA000100");
}

// A case taken on the phone: typed on the pages, stored, merged for documents
// and shown again by a program started afresh.
TEST_F(ReportEntryPagesTest, ACaseTypedByHandIsStoredMergedAndShownAfterARestart)
{
    type(window->customer("Vorname_Anspruchsteller_AST"), "Erika");
    type(window->customer("Nachname_Anspruchsteller_AST"), "Mustermann");
    type(window->customer("Strasse_AST"), "Hauptstraße 5");
    // The same street goes into the customer row and, through a second edit, into the report row,
    // since both tables have a Strasse_AST column.
    type(window->report("Strasse_AST"), "Hauptstraße 5");
    type(window->report("Postleitzahl_AST"), "50667");
    type(window->report("Nachname_Versicherungsnehmer_VN"), "Schmidt");
    type(window->insurance->findChild<QLineEdit*>("DBEdit_GA_Versicherung"), "Allianz");
    // "3.2.2024" comes back padded as "03.02.2024", both in the row and in the edit.
    type(window->report("Ereignis_vom_Unfalltag"), "3.2.2024");
    type(window->report("Unfallort"), "Köln, Ringe");
    type(window->report("Amtliches_Kennzeichen_AST"), "K-EM 123");
    type(window->report("Fz_Ident_Nr"), "WVWZZZ1JZXW000001");
    type(window->report("Erstzulassung"), "15.06.2019");
    type(window->report("Tachostand"), "87500");
    // With the German thousands dot and decimal comma, "2.345,6" is stored as 2345.6 and shown as
    // "2345,60", without the dot.
    type(window->report("Reparaturkosten_Netto"), "2.345,6");
    type(window->report("Reifenprofil_vl"), "6");

    EXPECT_EQ(customer("Vorname_Anspruchsteller_AST"), "Erika");
    EXPECT_EQ(customer("Strasse_AST"), "Hauptstraße 5");
    EXPECT_EQ(report("Postleitzahl_AST"), "50667");
    EXPECT_EQ(report("Versicherung"), "Allianz");
    EXPECT_EQ(report("Ereignis_vom_Unfalltag"), "03.02.2024");
    EXPECT_EQ(report("Erstzulassung"), "15.06.2019");
    EXPECT_DOUBLE_EQ(report("Reparaturkosten_Netto").toDouble(), 2345.6);
    EXPECT_EQ(report("Reifenprofil_vl").toInt(), 6);
    EXPECT_EQ(window->report("Ereignis_vom_Unfalltag")->text(), "03.02.2024");
    EXPECT_EQ(window->report("Reparaturkosten_Netto")->text(), "2345,60");
    // None of the input above may have raised a message.
    EXPECT_TRUE(dialogs.shown().isEmpty());

    // Fills the merge table from the current case. Exactly one record is expected, holding values
    // typed on different pages.
    zav::core::FillGaFelderDruck(session);
    zav::db::Table& merge = session.table(zav::db::kMergeTable);
    ASSERT_EQ(merge.recordCount(), 1);
    EXPECT_EQ(merge.value("Unfallort"), "Köln, Ringe");
    EXPECT_EQ(merge.value("Amtliches_Kennzeichen_AST"), "K-EM 123");
    EXPECT_EQ(merge.value("Fz_Ident_Nr"), "WVWZZZ1JZXW000001");
    EXPECT_EQ(merge.value("Nachname_Versicherungsnehmer_VN"), "Schmidt");
    EXPECT_EQ(merge.value("Tachostand"), "87500");

    // A restart: a new session on the same databases, new pages.
    window.reset();
    // The old pages are dropped first, then the session is disconnected. The restarted session is
    // set up like the fixture's, on the same base folders, with its own hooks.
    session.Disconnect();
    zav::core::Session restarted{dialogs, progress};
    restarted.BaseDir = base.root();
    restarted.AppDir = base.root();
    restarted.SetDatabaseFolder(base.dbDir());
    restarted.ConnectDatabase();
    zav::ui::PageHooks restartedHooks;
    EntryWindow again(restarted, dialogs, restartedHooks);
    EXPECT_EQ(again.customer("Nachname_Anspruchsteller_AST")->text(), "Mustermann");
    EXPECT_EQ(again.report("Strasse_AST")->text(), "Hauptstraße 5");
    EXPECT_EQ(again.report("Nachname_Versicherungsnehmer_VN")->text(), "Schmidt");
    EXPECT_EQ(again.report("Ereignis_vom_Unfalltag")->text(), "03.02.2024");
    EXPECT_EQ(again.report("Amtliches_Kennzeichen_AST")->text(), "K-EM 123");
    EXPECT_EQ(again.report("Erstzulassung")->text(), "15.06.2019");
    EXPECT_EQ(again.report("Tachostand")->text(), "87500");
    EXPECT_EQ(again.report("Reparaturkosten_Netto")->text(), "2345,60");
}

// A bad date or amount: the message, nothing written, and the edit shows the
// stored value again, so that no refused text looks saved.
TEST_F(ReportEntryPagesTest, ABadDateAmountOrNumberIsRefusedAndTheStoredValueShowsAgain)
{
    struct Case {
        const char* column;
        const char* typed;
        const char* message;
        const char* corrected;
        QVariant storedAfter;
        const char* editName = nullptr;  // an edit of another page; else the entry page's edit of the column
        const char* storedBefore = nullptr;  // typed and taken first
        const char* shownBefore = "";        // what the edit shows of it
    };
    // The cases run in order on one window and build on each other. The second date case starts
    // from "08.03.2026", the first case's correction. The last invoice case starts from 240131101,
    // which the case before it stored through DBEdit54. "7.3." lacks a year, and "31.02.2024" is
    // no calendar day.
    const Case cases[] = {
        {"Ereignis_vom_Unfalltag", "7.3.",
         "Das Datum \"7.3.\" ist ungültig. Bitte geben Sie es als TT.MM.JJ oder TT.MM.JJJJ ein.", "8.3.2026",
         QStringLiteral("08.03.2026"), nullptr, "6.3.2026", "06.03.2026"},
        {"Ereignis_vom_Unfalltag", "31.02.2024",
         "Das Datum \"31.02.2024\" ist ungültig. Bitte geben Sie es als TT.MM.JJ oder TT.MM.JJJJ ein.", "29.02.2024",
         QStringLiteral("29.02.2024"), nullptr, nullptr, "08.03.2026"},
        {"Erstzulassung", "2019", "Das Datum \"2019\" ist ungültig. Bitte geben Sie es als TT.MM.JJ oder TT.MM.JJJJ ein.",
         "01.05.2019", QStringLiteral("01.05.2019")},
        {"Reparaturkosten_Netto", "12.34",
         "Der Betrag \"12.34\" ist ungültig. Bitte geben Sie ihn in Euro ein, z.B. 1.234,56.", "12,34", 12.34, nullptr,
         "1.500,5", "1500,50"},
        {"Reifenprofil_hr", "4 mm", "Die Zahl \"4 mm\" ist ungültig. Bitte geben Sie eine ganze Zahl ein.", "4",
         qlonglong(4)},
        {"Rechnungsnummer", "RB-12", "Die Zahl \"RB-12\" ist ungültig. Bitte geben Sie eine ganze Zahl ein.",
         "240131101", qlonglong(240131101), "DBEdit54"},
        {"Rechnungsnummer", "12a", "Die Zahl \"12a\" ist ungültig. Bitte geben Sie eine ganze Zahl ein.", "12",
         qlonglong(12), "DBEdit189", "240131101", "240131101"},
        {"VermittlerID", "V7", "Die Zahl \"V7\" ist ungültig. Bitte geben Sie eine ganze Zahl ein.", "7",
         qlonglong(7), "DBEdit170"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        QLineEdit* edit = c.editName ? window->named(c.editName) : window->report(c.column);
        ASSERT_NE(edit, nullptr) << c.column;
        if (c.storedBefore)
            type(edit, QString::fromUtf8(c.storedBefore));
        // Before the bad input, the edit must show the stored value in display form; for example,
        // "1.500,5" typed earlier shows as "1500,50".
        ASSERT_EQ(edit->text(), QString::fromUtf8(c.shownBefore));
        const QVariant before = report(c.column);
        // Exactly one warning with this text, caption and OK button must come, and it is answered
        // with OK.
        dialogs.expectMessage(QString::fromUtf8(c.message), "Eingabefehler", Buttons::Ok, zav::ui::Answer::Ok,
                              Icon::Warning);
        type(edit, QString::fromUtf8(c.typed));
        dialogs.verify();
        EXPECT_EQ(report(c.column), before) << c.column;
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.shownBefore)) << c.column;
        // Leaving the edit once more refuses nothing and writes nothing.
        emit edit->editingFinished();
        EXPECT_EQ(report(c.column), before) << c.column;
        // The corrected text is then accepted and stored in its column's type, for example "12,34"
        // as 12.34 and "240131101" as a 64-bit integer.
        type(edit, QString::fromUtf8(c.corrected));
        EXPECT_EQ(report(c.column), c.storedAfter) << c.column;
    }
    // After all the refusals, the reports table must be back in Browse state, not left mid-edit.
    EXPECT_EQ(session.table(zav::db::kReports).state(), zav::db::Table::State::Browse);
}

// What is still in an edit goes into its row when a routine posts the case,
// as documents and closing the window do.
TEST_F(ReportEntryPagesTest, PostingTheCaseTakesWhatIsStillBeingTyped)
{
    QLineEdit* town = window->customer("Ort_AST");
    QLineEdit* place = window->report("Unfallort");
    // keyIn leaves both edits unfinished, so only the posting can have written these values.
    keyIn(town, "Bonn");
    keyIn(place, "A3, km 12");
    PostCurrentCaseAndCustomer(session);
    EXPECT_EQ(customer("Ort_AST"), "Bonn");
    EXPECT_EQ(report("Unfallort"), "A3, km 12");
}

// The builder puts each entry page on its tab; the vehicle's figures share
// theirs with the condition and assessment texts.
TEST_F(ReportEntryPagesTest, TheBuilderPutsEachEntryPageOnItsTab)
{
    // The fixture's window is dropped, and the pages are built anew by BuildCaseFilePages on the
    // host with their own hooks.
    window.reset();
    TabHost host(session, dialogs);
    zav::ui::PageHooks builtHooks;
    BuildCaseFilePages(host, builtHooks);
    for (const EntryPage& description : ReportEntryPages()) {
        // Each description names its tab page. Exactly one entry page must sit on it, with an
        // editor for the first field of its first group.
        const QList<ReportEntryPage*> found = host.page(description.page)->findChildren<ReportEntryPage*>();
        ASSERT_EQ(found.size(), 1) << description.page.toStdString();
        const EntryField& first = description.groups.first().fields.first();
        EXPECT_NE(found.first()->editor(description.groups.first().table.sql(), first.column), nullptr)
            << description.page.toStdString();
    }
    // On the vehicle tab the builder puts a splitter holding the entry page first and the
    // VehiclePage second.
    auto* splitter = host.page("TBS_Fahrzeugdaten")->findChild<QSplitter*>("SPL_Fahrzeugdaten");
    ASSERT_NE(splitter, nullptr);
    ASSERT_EQ(splitter->count(), 2);
    EXPECT_TRUE(qobject_cast<ReportEntryPage*>(splitter->widget(0)));
    EXPECT_TRUE(qobject_cast<VehiclePage*>(splitter->widget(1)));
}

// The order date on "Auftraggeber" is a date field like the others.
TEST_F(ReportEntryPagesTest, TheOrderDateTakesGermanDatesOnly)
{
    // report() reads the GA000100 row, which the session starts on; the page itself is not part of
    // the window.
    ClientPage client(session, dialogs);
    auto* order = client.findChild<QLineEdit*>("DBEdit_Auftrag_vom");
    dialogs.expectMessage("Das Datum \"32.01.2024\" ist ungültig. Bitte geben Sie es als TT.MM.JJ oder TT.MM.JJJJ ein.",
                          "Eingabefehler", Buttons::Ok, zav::ui::Answer::Ok, Icon::Warning);
    type(order, "32.01.2024");
    dialogs.verify();
    EXPECT_TRUE(report("Auftrag_vom").isNull());
    EXPECT_EQ(order->text(), "");
    // The refused "32.01.2024" left the column NULL and the edit empty. The accepted date is
    // stored as "2024-01-02", unlike the report dates above, which are stored as shown.
    type(order, "2.1.2024");
    EXPECT_EQ(report("Auftrag_vom"), "2024-01-02");
    EXPECT_EQ(order->text(), "02.01.2024");
}

TEST_F(ReportEntryPagesTest, SelectingAnotherReportAndCustomerShowsTheirRows)
{
    // locate moves the current row of each table, but the pages change only when the hooks fire. A
    // NULL amount then shows as empty text.
    zav::db::Table& reports = session.table(zav::db::kReports);
    zav::db::Table& customers = session.table(zav::db::kCustomers);
    ASSERT_TRUE(reports.locate("GutachtenNr", "GA000101"));
    ASSERT_TRUE(customers.locate("KundenNr", 8));
    hooks.reportSelected();
    hooks.customerSelected();
    EXPECT_EQ(window->report("Unfallort")->text(), "Bonn");
    EXPECT_EQ(window->report("Reparaturkosten_Netto")->text(), "");
    EXPECT_EQ(window->customer("Nachname_Anspruchsteller_AST")->text(), "Zweiter");
    EXPECT_EQ(window->customer("KundenNr")->text(), "8");
}

}  // namespace
