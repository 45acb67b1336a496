/*
 * Drives the quick search panel end to end over a temporary database seeded with a few reports,
 * customers, bookings and import fields. SearchWindow builds one window holding named grids bound
 * to session tables, three extra search edits, captions, a date picker and the panel, with the
 * scan delay at zero. Tests click a column title by emitting the header signal, set an edit's
 * text, then poll events until the panel stops searching. Results are read from the session's
 * tables rather than the views, and expected refusal messages are scripted up front and checked by
 * verify after the steps.
 */
#include "app/quicksearchpanel.h"
#include "casefile/reportselection.h"

#include "core/quicksearch.h"
#include "core/session.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/ui/boxtext.h"
#include "platform/ui/tablemodel.h"
#include "support/boxfit.h"
#include "support/scripteddialogs.h"
#include "support/tempbase.h"
#include "support/tablebycomponent.h"

#include <QApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

namespace {

using zav::app::QuickSearchPanel;
using zav::core::kNoMatchCaption;
using zav::db::Database;
using zav::db::Table;
using zav::test::ScriptedDialogs;
using zav::test::TempBase;

// A window with bare grids over a small fixture, the grids' own search edits,
// the date picker and the quick search.
struct SearchWindow {
    TempBase base;
    ScriptedDialogs dialogs;
    zav::test::RecordingProgress progress;
    // Session is built from dialogs and progress, so both must be declared above it: members are
    // initialized in declaration order.
    zav::core::Session session{dialogs, progress};
    QWidget window;
    // Panel and picker are children of window, so these raw pointers stay valid exactly as long as
    // window lives.
    QuickSearchPanel* panel = nullptr;
    QDateEdit* picker = nullptr;
    // Keyed by object name, which is how clickTitle and the tests reach a grid.
    QHash<QString, QTableView*> grids;

    SearchWindow()
    {
        // Seeding runs first, before the session is pointed at the database folder and connects.
        seed();
        session.BaseDir = base.root();
        session.AppDir = base.root();
        session.SetDatabaseFolder(base.dbDir());
        session.ConnectDatabase();
        auto* layout = new QVBoxLayout(&window);
        // Each grid's object name is paired with the table component it shows. gafelder1 backs
        // three grids and ImpDatFelder two, so searches through different grids land on the same
        // session table.
        for (const auto& [name, component] : {std::pair{"DBGrid2", "gafelder1"}, {"DBGrid1", "Kunden"},
                                              {"DBGrid18", "Buchungen_Lexware"}, {"DBG_SD3_Imp", "ImpDatFelder"},
                                              {"DBGrid12", "ImpDatFelder"}, {"DBGrid16", "gafelder1"},
                                              {"DBGrid23", "gafelder1"}}) {
            auto* grid = new QTableView(&window);
            grid->setObjectName(QString::fromLatin1(name));
            auto* model = new zav::ui::TableModel(
                session.table(zav::test::TableByComponent(QString::fromLatin1(component))), dialogs, grid);
            model->bindSelection(grid);
            layout->addWidget(grid);
            grids.insert(grid->objectName(), grid);
        }
        for (const char* name : {"SuchEditFeld1", "SuchEditFeld2", "SuchEditFeld3"}) {
            auto* edit = new QLineEdit(&window);
            edit->setObjectName(QString::fromLatin1(name));
            layout->addWidget(edit);
        }
        for (const char* name : {"Label164", "Label185", "Label187"}) {
            auto* label = new QLabel(QStringLiteral("Suche nach"), &window);
            label->setObjectName(QString::fromLatin1(name));
            layout->addWidget(label);
        }
        // Fixed at 2024-03-01, which the date cases expect to match GA000001 and GA000003; the
        // latter is stored with a time of day.
        picker = new QDateEdit(QDate(2024, 3, 1), &window);
        picker->setObjectName(QStringLiteral("DTP_Search"));
        layout->addWidget(picker);
        panel = new QuickSearchPanel(
            session, dialogs, [this] { zav::casefile::SelectReport(session); }, &window);
        // With zero delay a scan starts as soon as text changes, so settle only has to wait for it
        // to finish; the cancel test raises this to 200 ms.
        panel->setScanDelay(0);
        layout->addWidget(panel);
        // Grids are added in QHash iteration order, not in the order they were listed above.
        for (QTableView* grid : grids)
            panel->addGrid(grid);
        window.show();
    }

    void seed()
    {
        Database db(base.mainDb());
        // The rows are chosen for edge cases: % and _ inside Schadennummer, Müller in two letter
        // cases, an apostrophe, a date carrying a time, and two equal fees of 120.5.
        const QVariantList reports[] = {
            {"GA000001", 1, "Müller", "S-100%", "2024-03-01", 120.5, "x"},
            {"GA000002", 2, "MÜLLERIN", "S_200", "2024-03-02", 80.0, "x"},
            {"GA000003", 3, "O'Brien", "S-300", "2024-03-01 10:30:00", 99.99, "x"},
            {"GA000004", 1, "Schmidt", "S%", "2024-04-05", 120.5, "x"},
        };
        for (const QVariantList& r : reports)
            db.exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr, KundenNr, Nachname_Anspruchsteller_AST, "
                                   "Schadennummer, Druckdatum, Gebuehr_Brutto, Kalkulation) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                    r);
        // RecNo 12345 is what the ten-digit search 0000012345 must find; Müller and Müllerin let a
        // prefix search match two customers.
        const QVariantList customers[] = {{"Müller", "Berlin", 5}, {"Müllerin", "Bernau", 12345}, {"O'Brien", "Hamburg", 7}};
        for (const QVariantList& c : customers)
            db.exec(QStringLiteral("INSERT INTO Kunden (Nachname_Anspruchsteller_AST, Ort_AST, RecNo) VALUES (?, ?, ?)"), c);
        for (const char* text : {"Zahlung Berger", "Berlin Miete", "Überweisung", "Gebühr"})
            db.exec(QStringLiteral("INSERT INTO Buchungen_Lexware (Buchungstext) VALUES (?)"), {QString::fromUtf8(text)});
        for (const char* name : {"Kennzeichen", "Hersteller", "Erstzulassung"})
            db.exec(QStringLiteral("INSERT INTO ImpDatFelder (Feldname) VALUES (?)"), {QString::fromLatin1(name)});
    }

    // findChild searches all descendants, so it also reaches widgets the fixture never creates,
    // such as SuchEditFeld and Label129 under the panel; an unknown name yields null.
    QLineEdit* edit(const QString& name) const { return window.findChild<QLineEdit*>(name); }
    QLabel* label(const QString& name) const { return window.findChild<QLabel*>(name); }

    // Matches the model's field name case-insensitively and emits sectionClicked directly, as a
    // click on that header would. An unknown field records a failure without aborting the test.
    void clickTitle(const QString& grid, const QString& field)
    {
        QTableView* view = grids.value(grid);
        auto* model = qobject_cast<zav::ui::TableModel*>(view->model());
        for (int c = 0; c < model->columnCount(); ++c) {
            if (model->fieldName(c).compare(field, Qt::CaseInsensitive) == 0) {
                emit view->horizontalHeader()->sectionClicked(c);
                return;
            }
        }
        ADD_FAILURE() << "no column " << field.toStdString();
    }

    // Types into an edit and waits for a search that reads every row.
    void type(const QString& edit, const QString& text)
    {
        this->edit(edit)->setText(text);
        settle();
    }
    // Processes events in slices of up to 20 ms until the panel reports no search or 5 s have
    // passed; a search still running then is recorded as a failure.
    void settle()
    {
        QElapsedTimer timer;
        timer.start();
        while (panel->isSearching() && timer.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_FALSE(panel->isSearching());
    }

    // Reads the session's table for the component record by record, so the list reflects its
    // current filter and order, not what the view paints.
    QStringList column(const QString& component, const QString& field)
    {
        Table& t = session.table(zav::test::TableByComponent(component));
        QStringList values;
        for (int r = 0; r < t.recordCount(); ++r)
            values << t.valueAt(r, t.fieldIndex(field)).toString();
        return values;
    }
};

// One search: a title click (grid and field; none for a second keystroke), the
// text typed, and what it must leave.
struct Step {
    // Null grid and field mean no title click before typing, so the previously chosen column, or
    // none at all, stays in effect.
    const char* grid;
    const char* field;
    const char* edit;
    const char* text;
};

// An empty currentReport means CurrentGutachtenNr must be empty after the steps.
struct Case {
    const char* label;
    std::vector<Step> steps;
    const char* component;  // the table whose rows are checked
    const char* shown;      // the column listed
    QStringList rows;       // its values over the row set
    QStringList refusals = {};  // refusal messages (their texts), in order
    const char* currentReport = "";  // CurrentGutachtenNr afterwards
};

// The four report numbers in insertion order, split into a list wherever a case expects every
// report.
const QString kAll = QStringLiteral("GA000001,GA000002,GA000003,GA000004");

TEST(QuickSearch, VariantsFilterAsTheirTableSays)
{
    // The UTF-8 copy must outlive the cases array, because Step keeps only a raw pointer to its
    // bytes.
    const QString longName(256, u'x');
    const QByteArray longNameUtf8 = longName.toUtf8();
    // Worked examples: s_ must find only S_200 and s% only S%, since both characters count
    // literally. The unmatched fee 1,5 expects GA000002, GA000003, GA000001, GA000004, the order
    // of fees 80.0, 99.99, 120.5, 120.5. The 13-digit case lists reports by KundenNr 1, 1, 2, 3.
    // The unfiltered import fields come back alphabetical.
    const Case cases[] = {
        // report search: start of the value, case folded beyond ASCII, the first match current
        {"reports: umlauts in either case", {{"DBGrid2", "Nachname_Anspruchsteller_AST", "SuchEditFeld", "müller"}},
         "gafelder1", "GutachtenNr", {"GA000001", "GA000002"}, {}, "GA000001"},
        {"reports: upper case", {{"DBGrid2", "Nachname_Anspruchsteller_AST", "SuchEditFeld", "MÜLLER"}}, "gafelder1",
         "GutachtenNr", {"GA000001", "GA000002"}, {}, "GA000001"},
        {"reports: start, not anywhere; no match keeps the current report",
         {{"DBGrid2", "Nachname_Anspruchsteller_AST", "SuchEditFeld", "o'b"},
          {nullptr, nullptr, "SuchEditFeld", "üller"}},
         "gafelder1", "GutachtenNr", kAll.split(u','), {"üller"}, "GA000003"},
        {"reports: % typed is itself", {{"DBGrid2", "Schadennummer", "SuchEditFeld", "s%"}}, "gafelder1", "GutachtenNr",
         {"GA000004"}, {}, "GA000004"},
        {"reports: _ typed is itself", {{"DBGrid2", "Schadennummer", "SuchEditFeld", "s_"}}, "gafelder1", "GutachtenNr",
         {"GA000002"}, {}, "GA000002"},
        {"reports: longer than the declared size",
         {{"DBGrid2", "Nachname_Anspruchsteller_AST", "SuchEditFeld", "o'b"},
          {nullptr, nullptr, "SuchEditFeld", longNameUtf8.constData()}},
         "gafelder1", "GutachtenNr", {"GA000003"}, {zav::ui::Shortened(longName)}, "GA000003"},
        {"reports: integer", {{"DBGrid2", "KundenNr", "SuchEditFeld", "1"}}, "gafelder1", "GutachtenNr",
         {"GA000001", "GA000004"}, {}, "GA000001"},
        {"reports: 10 digits are silently too long",
         {{"DBGrid2", "KundenNr", "SuchEditFeld", "3"}, {nullptr, nullptr, "SuchEditFeld", "1234567890"}}, "gafelder1",
         "GutachtenNr", {"GA000003"}, {}, "GA000003"},
        {"reports: letters in an integer column filter nothing",
         {{"DBGrid2", "KundenNr", "SuchEditFeld", "3"}, {nullptr, nullptr, "SuchEditFeld", "3a"}}, "gafelder1",
         "GutachtenNr", {"GA000003"}, {}, "GA000003"},
        {"reports: a German decimal", {{"DBGrid2", "Gebuehr_Brutto", "SuchEditFeld", "120,50"}}, "gafelder1",
         "GutachtenNr", {"GA000001", "GA000004"}, {}, "GA000001"},
        {"reports: a number without match unfilters silently",
         {{"DBGrid2", "Gebuehr_Brutto", "SuchEditFeld", "1,5"}}, "gafelder1", "GutachtenNr",
         {"GA000002", "GA000003", "GA000001", "GA000004"}, {}, ""},
        {"reports: the date is the picker's", {{"DBGrid2", "Druckdatum", "SuchEditFeld", "irgendwas"}}, "gafelder1",
         "GutachtenNr", {"GA000001", "GA000003"}, {}, "GA000001"},
        {"reports: a memo has no operator", {{"DBGrid2", "Kalkulation", "SuchEditFeld", "x"}}, "gafelder1",
         "GutachtenNr", kAll.split(u','), {}, ""},
        {"reports: empty text unfilters",
         {{"DBGrid2", "Nachname_Anspruchsteller_AST", "SuchEditFeld", "schm"}, {nullptr, nullptr, "SuchEditFeld", ""}},
         "gafelder1", "GutachtenNr", kAll.split(u','), {}, "GA000004"},
        // customers: start; integer columns limited to 10 with the message; empty keeps the filter
        {"customers: start", {{"DBGrid1", "Ort_AST", "SuchEditFeld", "Ber"}}, "Kunden", "Ort_AST", {"Berlin", "Bernau"}},
        {"customers: 11 digits refused, the filter stays",
         {{"DBGrid1", "Ort_AST", "SuchEditFeld", "Ham"}, {"DBGrid1", "RecNo", "SuchEditFeld", "12345678901"}}, "Kunden",
         "Ort_AST", {"Hamburg"}, {"12345678901"}},
        {"customers: 10 digits filter", {{"DBGrid1", "RecNo", "SuchEditFeld", "0000012345"}}, "Kunden", "Ort_AST",
         {"Bernau"}},
        {"customers: empty text keeps the filter",
         {{"DBGrid1", "Ort_AST", "SuchEditFeld", "Ham"}, {nullptr, nullptr, "SuchEditFeld", ""}}, "Kunden", "Ort_AST",
         {"Hamburg"}},
        {"customers: no match leaves the grid empty", {{"DBGrid1", "Ort_AST", "SuchEditFeld", "xyz"}}, "Kunden",
         "Ort_AST", {}},
        // bookings: anywhere, read off the window's thread
        {"bookings: anywhere", {{"DBGrid18", "Buchungstext", "SuchEditFeld", "BER"}}, "Buchungen_Lexware",
         "Buchungstext", {"Zahlung Berger", "Berlin Miete", "Überweisung"}},
        {"bookings: ü anywhere", {{"DBGrid18", "Buchungstext", "SuchEditFeld", "ÜHR"}}, "Buchungen_Lexware",
         "Buchungstext", {"Gebühr"}},
        // FilterTableBySearchText: anywhere; 21 digits refused; empty text unfilters
        {"table by text: anywhere", {{"DBG_SD3_Imp", "Feldname", "SuchEditFeld", "ZEI"}}, "ImpDatFelder", "Feldname",
         {"Kennzeichen"}},
        {"table by text: 21 digits", {{"DBG_SD3_Imp", "ID", "SuchEditFeld", "123456789012345678901"}}, "ImpDatFelder",
         "Feldname", {"Kennzeichen", "Hersteller", "Erstzulassung"}, {"123456789012345678901"}},
        {"table by text: empty text unfilters",
         {{"DBG_SD3_Imp", "Feldname", "SuchEditFeld", "ZEI"}, {nullptr, nullptr, "SuchEditFeld", ""}}, "ImpDatFelder",
         "Feldname", {"Erstzulassung", "Hersteller", "Kennzeichen"}},
        // the grids' own edits
        {"edit 1: no title clicked yet does nothing", {{nullptr, nullptr, "SuchEditFeld1", "Kenn"}}, "ImpDatFelder",
         "Feldname", {"Kennzeichen", "Hersteller", "Erstzulassung"}},
        {"edit 1: anywhere", {{"DBGrid12", "Feldname", "SuchEditFeld1", "STELL"}}, "ImpDatFelder", "Feldname",
         {"Hersteller"}},
        {"edit 2: start", {{"DBGrid16", "Nachname_Anspruchsteller_AST", "SuchEditFeld2", "mü"}}, "gafelder1",
         "GutachtenNr", {"GA000001", "GA000002"}, {}, "GA000001"},
        {"edit 2: 13 characters on a number column",
         {{"DBGrid16", "KundenNr", "SuchEditFeld2", "1234567890123"}}, "gafelder1", "GutachtenNr",
         {"GA000001", "GA000004", "GA000002", "GA000003"}, {"1234567890123"}, ""},
        {"edit 2: a column from another grid does nothing",
         {{"DBGrid1", "Durchwahl", "SuchEditFeld", "1"}, {nullptr, nullptr, "SuchEditFeld2", "1"}}, "gafelder1",
         "GutachtenNr", kAll.split(u','), {}, ""},
        {"edit 3: anywhere", {{"DBGrid23", "Nachname_Anspruchsteller_AST", "SuchEditFeld3", "LLER"}}, "gafelder1",
         "GutachtenNr", {"GA000001", "GA000002"}, {}, "GA000001"},
        {"edit 3: 11 characters on a number column", {{"DBGrid23", "KundenNr", "SuchEditFeld3", "12345678901"}},
         "gafelder1", "GutachtenNr", kAll.split(u','), {"12345678901"}, ""},
    };
    // Every case gets a fresh window and database, so filters and the current report never carry
    // over between cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SearchWindow w;
        // Refusals are registered before any typing because the message box appears during the
        // search itself.
        for (const QString& text : c.refusals)
            w.dialogs.expectMessage(text, kNoMatchCaption);
        for (const Step& s : c.steps) {
            if (s.grid)
                w.clickTitle(QString::fromLatin1(s.grid), QString::fromLatin1(s.field));
            w.type(QString::fromLatin1(s.edit), QString::fromUtf8(s.text));
        }
        EXPECT_EQ(w.column(QString::fromLatin1(c.component), QString::fromLatin1(c.shown)), c.rows);
        // Compared as a string, so a case without currentReport asserts that none is current.
        EXPECT_EQ(w.session.CurrentGutachtenNr, QString::fromLatin1(c.currentReport));
        w.dialogs.verify();
    }
}

// A typed search of 6,000 "<", longer than the name column: the refusal
// quotes its beginning, in a box the smallest screen shows whole.
TEST(QuickSearch, TheRefusalQuotesALongTypedSearchShortened)
{
    SearchWindow w;
    w.clickTitle(QStringLiteral("DBGrid2"), QStringLiteral("Nachname_Anspruchsteller_AST"));
    // 79 copies of the typed character plus one ellipsis character, 80 in all, however long the
    // typed text is.
    w.dialogs.expectMessage(QString(79, u'<') + QChar(0x2026), kNoMatchCaption);
    w.type(QStringLiteral("SuchEditFeld"), QString(6000, u'<'));
    w.dialogs.verify();
    // Checks every message box that was shown against the fit helper; any that overflows is listed
    // in the failure text.
    const QStringList tooLarge = zav::test::BoxesThatDoNotFit(w.dialogs.shown());
    EXPECT_TRUE(tooLarge.isEmpty()) << tooLarge.join(u'\n').toStdString();
}

TEST(QuickSearch, AReportSearchShowsItsCustomerAndAnEmptyTextShowsAll)
{
    SearchWindow w;
    // Choosing a text column sets QuickSearchColumn, captions Label129 as table-column, and shows
    // the edit and the close button while the date picker stays hidden.
    w.clickTitle("DBGrid2", "Nachname_Anspruchsteller_AST");
    EXPECT_EQ(w.session.search.QuickSearchColumn, "Nachname_Anspruchsteller_AST");
    EXPECT_EQ(w.label("Label129")->text(), "gafelder1-Nachname_Anspruchsteller_AST");
    EXPECT_TRUE(w.panel->SuchEditFeld->isVisible());
    EXPECT_TRUE(w.panel->BB_SuchEdit_Schalter->isVisible());
    EXPECT_FALSE(w.picker->isVisible());
    // Schmidt's report carries KundenNr 1, so the current customer becomes 1 and the customer
    // table narrows to that one row.
    w.type("SuchEditFeld", "schmidt");
    EXPECT_EQ(w.session.CurrentKundenNr, 1);
    EXPECT_EQ(w.column("Kunden", "Nachname_Anspruchsteller_AST"), QStringList({"Müller"}));
    // Clearing the text lifts the customer filter and hides both the edit and the close button
    // again.
    w.type("SuchEditFeld", "");
    EXPECT_FALSE(w.session.table(zav::db::kCustomers).isFiltered());
    EXPECT_EQ(w.session.table(zav::db::kCustomers).recNo(), 2);  // the last customer
    EXPECT_FALSE(w.panel->SuchEditFeld->isVisible());
    EXPECT_FALSE(w.panel->BB_SuchEdit_Schalter->isVisible());

    // The date column shows the picker, and the search takes its date.
    w.clickTitle("DBGrid2", "Druckdatum");
    EXPECT_TRUE(w.picker->isVisible());
    w.type("SuchEditFeld", "x");
    // The typed x is replaced by the picker's date in day.month.year form.
    EXPECT_EQ(w.panel->SuchEditFeld->text(), "01.03.2024");
    // Changing the picker reruns the search without any typing; 2024-04-05 leaves only GA000004.
    w.picker->setDate(QDate(2024, 4, 5));
    w.settle();
    EXPECT_EQ(w.column("gafelder1", "GutachtenNr"), QStringList({"GA000004"}));

    // The bookings grid hides the close button; the close button hides the group.
    w.clickTitle("DBGrid18", "Buchungstext");
    // The caption reads Buchungen rather than the component name Buchungen_Lexware.
    EXPECT_EQ(w.label("Label129")->text(), "Buchungen-Buchungstext");
    EXPECT_FALSE(w.panel->BB_SuchEdit_Schalter->isVisible());
    w.clickTitle("DBGrid1", "Ort_AST");
    // Clicking the close button hides both the edit and the caption label.
    w.panel->BB_SuchEdit_Schalter->click();
    EXPECT_FALSE(w.panel->SuchEditFeld->isVisible());
    EXPECT_FALSE(w.label("Label129")->isVisible());
}

// Typing on while a scan waits or runs: only the last text filters.
TEST(QuickSearch, ANewerKeystrokeCancelsAWaitingScan)
{
    SearchWindow w;
    // A 200 ms delay keeps the first scan waiting, so the second text arrives before that scan
    // runs.
    w.panel->setScanDelay(200);
    w.clickTitle("DBGrid18", "Buchungstext");
    w.edit("SuchEditFeld")->setText("ber");
    EXPECT_TRUE(w.panel->isSearching());
    EXPECT_EQ(w.session.table(zav::db::kBookings).recordCount(), 4);  // the window did not wait
    // type settles here, and only the filter for gebü may be in effect; ber alone would have kept
    // three rows.
    w.type("SuchEditFeld", "gebü");
    EXPECT_EQ(w.column("Buchungen_Lexware", "Buchungstext"), QStringList({"Gebühr"}));
}

TEST(QuickSearch, AnUnknownGridIsRefused)
{
    SearchWindow w;
    QTableView grid;
    grid.setObjectName("DBGrid99");
    // DBGrid99 is none of the fixture's grid names, and addGrid rejects it with invalid_argument.
    EXPECT_THROW(w.panel->addGrid(&grid), std::invalid_argument);
}

}  // namespace
