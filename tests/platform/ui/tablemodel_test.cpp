/*
 * Exercises TableModel, which shows an open Table's rows in a Qt view, and FieldBinding, which
 * ties one field of the current record to an editor widget. The tests cover formatting, batched
 * fetching, keeping the view's current row in step with the table's record, writing edits back,
 * and refusing bad input. Each test builds a Table on the fixture's temporary base and opens it.
 * It then attaches a model or bindings and drives the table or the widgets. Errors and messages go
 * through ScriptedDialogs, which is told in advance what to expect and then checked with verify().
 */
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/ui/fieldbinding.h"
#include "platform/ui/tablemodel.h"
#include "support/scripteddialogs.h"
#include "support/tempbase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

using zav::db::Database;
using zav::db::Filter;
using zav::db::Table;
using zav::test::ScriptedDialogs;
using zav::test::TempBase;
using zav::ui::FieldBinding;
using zav::ui::TableModel;

namespace {

// Fixture shared by every test: a temporary base, a Database on its main file, and scripted
// dialogs. Members are initialised in declaration order, so `base` must stay above `db`, which is
// built from `base.mainDb()`.
class TableModelTest : public ::testing::Test {
protected:
    TempBase base;
    Database db{base.mainDb()};
    ScriptedDialogs dialogs;

    // Inserts one Kunden row per pair, setting only the name and place; every other column keeps
    // its default.
    void addCustomers(const QList<QPair<QString, QString>>& rows)
    {
        for (const auto& [name, ort] : rows)
            db.exec("INSERT INTO Kunden (Nachname_Anspruchsteller_AST, Ort_AST) VALUES (?, ?)", {name, ort});
    }
    // Inserts reports numbered from 1. For i = 1 this writes "GA000001", "AZ 1", "2024-03-01" and
    // Totalschaden 1; for i = 2 Totalschaden is 0, so odd rows are total losses and even rows are
    // not.
    void addReports(int count)
    {
        for (int i = 1; i <= count; ++i)
            db.exec("INSERT INTO gafelder1 (GutachtenNr, Aktenzeichen, Druckdatum, Totalschaden) VALUES (?, ?, ?, ?)",
                    {QStringLiteral("GA%1").arg(i, 6, 10, QChar('0')), QStringLiteral("AZ %1").arg(i),
                     QStringLiteral("2024-03-%1").arg(i, 2, 10, QChar('0')), i % 2});
    }
    // Runs a query and returns the first column of its first row, or a null QVariant when the
    // query yields no row.
    QVariant sqlValue(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery q = db.exec(sql, values);
        return q.next() ? q.value(0) : QVariant();
    }
};

// The first field name is written in lower case while the table spells it differently, so the
// model has to match names case-insensitively. The second column has an empty title, so its header
// should fall back to the field name.
const QList<TableModel::Column> kCustomerColumns = {{"nachname_anspruchsteller_ast", "Name"}, {"Ort_AST", ""}};

TEST_F(TableModelTest, ShowsTheTableRowSetInTheChosenColumns)
{
    addCustomers({{"Adler", "Aachen"}, {"Berger", "Bonn"}, {"Bauer", "Berlin"}});
    Table t(db, "Kunden");
    TableModel model(t, dialogs);
    model.setColumns(kCustomerColumns);
    // The model is built before the table opens, and it has to pick up the rows once open() is
    // called.
    EXPECT_EQ(model.rowCount(), 0) << "closed table";
    t.open();
    ASSERT_EQ(model.rowCount(), 3);
    ASSERT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Name");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Ort_AST");
    EXPECT_EQ(model.fieldName(0), "Nachname_Anspruchsteller_AST");
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), "Berger");
    EXPECT_EQ(model.data(model.index(2, 1)).toString(), "Berlin");

    // Only Berger and Bauer start with "B"; they keep their insertion order, so Bauer moves to row
    // 1.
    t.setFilter(Filter::like("Nachname_Anspruchsteller_AST", "B", Filter::Match::StartsWith));
    t.setFiltered(true);
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), "Bauer");
    t.close();
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(TableModelTest, ShowsDatesAndBooleansAsTheUserSeesThem)
{
    addReports(2);
    Table t(db, "gafelder1");
    t.open();
    TableModel model(t, dialogs);
    // Nr is the table's auto number, and the model must offer it read-only.
    model.setColumns({{"Druckdatum", "Datum"}, {"Totalschaden", "Totalschaden"}, {"Nr", ""}});
    // Displayed dates use the German dd.MM.yyyy form, while EditRole hands out a QDate for
    // editors.
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), "01.03.2024");
    EXPECT_EQ(model.data(model.index(0, 0), Qt::EditRole).toDate(), QDate(2024, 3, 1));
    EXPECT_EQ(model.data(model.index(0, 1), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(model.data(model.index(1, 1), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_TRUE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model.flags(model.index(0, 1)) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(model.flags(model.index(0, 2)) & Qt::ItemIsEditable) << "auto numbers are not typed in";
}

TEST_F(TableModelTest, AmountsShowTwoDecimalsAndNothingRoundedAway)
{
    // The test switches the default locale to German for the decimal comma. It saves the old
    // default here and restores it at the end so that later tests are unaffected.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    struct Case {
        QVariant stored;
        const char* shown;
    };
    // Currency and floating-point columns alike; a value with more decimals keeps them.
    const Case cases[] = {{678.3, "678,30"}, {1234, "1234,00"}, {0.5, "0,50"}, {-12.1, "-12,10"},
                          {1.125, "1,125"}, {QVariant(), ""}};
    for (const Case& c : cases)
        db.exec("INSERT INTO Rechnungsdetails (Stueckpreis, Menge) VALUES (?, ?)", {c.stored, c.stored});
    Table t(db, "Rechnungsdetails");
    t.open();
    TableModel model(t, dialogs);
    model.setColumns({{"Stueckpreis", "Preis"}, {"Menge", "Menge"}});
    for (int row = 0; row < int(std::size(cases)); ++row) {
        EXPECT_EQ(model.data(model.index(row, 0)).toString(), cases[row].shown) << row;
        EXPECT_EQ(model.data(model.index(row, 1)).toString(), cases[row].shown) << row;
    }
    EXPECT_EQ(model.data(model.index(0, 0), Qt::EditRole).toDouble(), 678.3) << "edited as stored";

    // A bound edit shows the same text, and what it shows is read back as stored.
    QLineEdit edit;
    // A binding with no explicit owner; it fills the edit from the current row straight away and
    // again on every move.
    new FieldBinding(t, "Stueckpreis", &edit, dialogs);
    for (int row = 0; row < int(std::size(cases)); ++row) {
        t.moveTo(row);
        EXPECT_EQ(edit.text(), cases[row].shown) << row;
    }
    t.first();
    // The German text "678,30" has to be parsed back to the stored 678.3, not to 67830 or 678.
    edit.setText(QStringLiteral("678,30"));
    emit edit.editingFinished();
    EXPECT_EQ(t.value("Stueckpreis").toDouble(), 678.3);
    QLocale::setDefault(saved);
}

TEST_F(TableModelTest, HandsRowsToTheViewInBatches)
{
    {
        // A single transaction around the 1000 inserts keeps setup short; the rows become visible
        // only after commit().
        zav::db::Transaction tx(db);
        for (int i = 0; i < 1000; ++i)
            db.exec("INSERT INTO Kunden (Nachname_Anspruchsteller_AST) VALUES (?)", {QString::number(i)});
        tx.commit();
    }
    Table t(db, "Kunden");
    t.open();
    TableModel model(t, dialogs);
    // The first batch is 256 rows, and each fetchMore adds another 256 (256 → 512).
    EXPECT_EQ(model.rowCount(), 256);
    EXPECT_TRUE(model.canFetchMore({}));
    model.fetchMore({});
    EXPECT_EQ(model.rowCount(), 512);
    // Jumping to record 999 forces the model to fetch up to and including the current row, which
    // here loads all 1000.
    t.last();
    EXPECT_EQ(model.rowCount(), 1000) << "the current row is always in the model";
    EXPECT_FALSE(model.canFetchMore({}));
    // No setColumns call was made, so the test reads the column by its position in the table,
    // using fieldIndex.
    EXPECT_EQ(model.data(model.index(999, t.fieldIndex("Nachname_Anspruchsteller_AST"))).toString(), "999");
}

TEST_F(TableModelTest, ViewAndTableKeepOneCurrentRow)
{
    addCustomers({{"Adler", "Aachen"}, {"Berger", "Bonn"}, {"Bauer", "Berlin"}});
    Table t(db, "Kunden");
    t.open();
    TableModel model(t, dialogs);
    model.setColumns(kCustomerColumns);
    QTableView view;
    // Binding puts the model into the view and selects the table's current record, row 0 after
    // open.
    model.bindSelection(&view);
    EXPECT_EQ(view.currentIndex().row(), 0);

    // A current index set in the view moves the table's record, and the opposite direction is
    // checked after prior().
    view.setCurrentIndex(model.index(2, 1));
    EXPECT_EQ(t.recNo(), 2);
    EXPECT_EQ(t.value("Nachname_Anspruchsteller_AST").toString(), "Bauer");

    t.prior();
    EXPECT_EQ(view.currentIndex().row(), 1);
    EXPECT_EQ(view.currentIndex().column(), 1) << "the column stays";

    // Filtering by place "B…" leaves Bonn (Berger) and Berlin (Bauer), and the current row falls
    // back to 0.
    t.setFilter(Filter::like("Ort_AST", "B", Filter::Match::StartsWith));
    t.setFiltered(true);
    EXPECT_EQ(view.currentIndex().row(), 0);
    // Moving to the last row and then reopening returns to the first row, so the view shows Bonn
    // again.
    t.last();
    t.reopen();
    EXPECT_EQ(view.currentIndex().row(), 0);
    EXPECT_EQ(view.model()->data(view.currentIndex()).toString(), "Bonn");
}

TEST_F(TableModelTest, AnEditInTheGridIsPosted)
{
    addReports(2);
    Table t(db, "gafelder1");
    t.open();
    TableModel model(t, dialogs);
    model.setColumns({{"Aktenzeichen", ""}, {"Totalschaden", ""}, {"Status", ""}});

    // A grid edit posts at once: the record moves to row 1, the value is written, and the table
    // goes back to Browse.
    EXPECT_TRUE(model.setData(model.index(1, 0), "AZ 2/24"));
    EXPECT_TRUE(model.setData(model.index(1, 1), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(t.recNo(), 1);
    EXPECT_EQ(t.state(), Table::State::Browse);
    EXPECT_EQ(sqlValue("SELECT Aktenzeichen FROM gafelder1 WHERE GutachtenNr = 'GA000002'").toString(), "AZ 2/24");
    EXPECT_EQ(sqlValue("SELECT Totalschaden FROM gafelder1 WHERE GutachtenNr = 'GA000002'").toInt(), 1);
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), "AZ 2/24");

    // A value the field cannot hold raises one scripted error. setData then returns false, leaves
    // the table in Browse, and leaves the stored value null.
    dialogs.expectError("\"zwei\" ist kein gültiger Wert für das Feld \"Status\".");
    EXPECT_FALSE(model.setData(model.index(0, 2), "zwei"));
    dialogs.verify();
    EXPECT_EQ(t.state(), Table::State::Browse);
    EXPECT_TRUE(sqlValue("SELECT Status FROM gafelder1 WHERE GutachtenNr = 'GA000001'").isNull());
}

// A page as the program builds them: a report grid and an edit bound to the same table.
TEST_F(TableModelTest, AnEditBoundNextToAGridPostsWhatTheUserTyped)
{
    addReports(3);
    Table gafelder1(db, "gafelder1");
    gafelder1.open();

    QWidget page;
    auto* grid = new QTableView(&page);
    auto* edit = new QLineEdit(&page);
    auto* layout = new QVBoxLayout(&page);
    layout->addWidget(grid);
    layout->addWidget(edit);
    TableModel model(gafelder1, dialogs);
    model.setColumns({{"GutachtenNr", "Gutachten"}, {"Aktenzeichen", "Aktenzeichen"}});
    model.bindSelection(grid);
    // The field name's case differs from the table's spelling, as with the grid columns.
    new FieldBinding(gafelder1, "aktenzeichen", edit, dialogs);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));

    EXPECT_EQ(edit->text(), "AZ 1");
    // A real mouse click on row 2, first column, which needs the page exposed on screen for
    // visualRect to be valid.
    const QRect cell = grid->visualRect(model.index(2, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(gafelder1.recNo(), 2);
    EXPECT_EQ(edit->text(), "AZ 3");

    edit->setFocus();
    edit->selectAll();
    // After selectAll the typed text replaces "AZ 3", and Return finishes the edit, which posts
    // it.
    QTest::keyClicks(edit, "K-4711/24");
    QTest::keyClick(edit, Qt::Key_Return);

    EXPECT_EQ(gafelder1.state(), Table::State::Browse);
    EXPECT_EQ(sqlValue("SELECT Aktenzeichen FROM gafelder1 WHERE GutachtenNr = 'GA000003'").toString(), "K-4711/24");
    EXPECT_EQ(model.data(model.index(2, 1)).toString(), "K-4711/24");
    // No row may still hold the old value, so the edit was neither lost nor copied into another
    // report.
    EXPECT_EQ(sqlValue("SELECT count(*) FROM gafelder1 WHERE Aktenzeichen = 'AZ 3'").toInt(), 0);

    gafelder1.first();
    EXPECT_EQ(grid->currentIndex().row(), 0);
    EXPECT_EQ(edit->text(), "AZ 1");
}

TEST_F(TableModelTest, EachKindOfEditorWritesItsField)
{
    addReports(1);
    Table t(db, "gafelder1");
    t.open();
    // QPlainTextEdit has no editingFinished signal, so a synthetic focus-out stands in for the
    // user tabbing away.
    auto focusOut = [](QWidget* w) {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(w, &out);
    };
    QWidget page;
    auto* box = new QCheckBox(&page);
    auto* memo = new QPlainTextEdit(&page);
    auto* combo = new QComboBox(&page);
    combo->addItems({"offen", "bezahlt"});
    auto* editableCombo = new QComboBox(&page);
    editableCombo->setEditable(true);
    auto* date = new QDateEdit(&page);
    new FieldBinding(t, "Totalschaden", box, dialogs);
    new FieldBinding(t, "Kalkulation", memo, dialogs);
    new FieldBinding(t, "Bearbeitung", combo, dialogs);
    new FieldBinding(t, "Sachverstaendiger", editableCombo, dialogs);
    new FieldBinding(t, "Druckdatum", date, dialogs);
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(date->date(), QDate(2024, 3, 1));
    // Bearbeitung is null in the new report, which matches no item, so the combo shows no
    // selection.
    EXPECT_EQ(combo->currentIndex(), -1);

    const struct {
        const char* field;
        std::function<void()> userEdit;
        QString stored;
    } cases[] = {
        {"Totalschaden", [&] { box->click(); }, "0"},
        {"Kalkulation",
         [&] {
             memo->setPlainText("Zeile 1\nZeile 2");
             focusOut(memo);
         },
         "Zeile 1\nZeile 2"},
        {"Bearbeitung", [&] { QTest::keyClick(combo, Qt::Key_Down); }, "offen"},
        {"Sachverstaendiger",
         [&] {
             QTest::keyClicks(editableCombo->lineEdit(), "Nachbesichtigung");
             QTest::keyClick(editableCombo->lineEdit(), Qt::Key_Return);
         },
         "Nachbesichtigung"},
        {"Druckdatum",
         [&] {
             date->setDate(QDate(2024, 4, 30));
             emit date->editingFinished();
         },
         "2024-04-30"},
    };
    for (const auto& c : cases) {
        // A missing field is reported and skipped, so the remaining editors are still checked.
        if (!t.hasField(c.field)) {
            ADD_FAILURE() << "gafelder1 has no field " << c.field;
            continue;
        }
        c.userEdit();
        EXPECT_EQ(t.state(), Table::State::Browse) << c.field;
        // The field name is quoted for SQL. The base holds one report, so no WHERE clause is
        // needed.
        EXPECT_EQ(sqlValue(QStringLiteral("SELECT %1 FROM gafelder1").arg(zav::db::quoteIdentifier(c.field))).toString(),
                  c.stored)
            << c.field;
    }
}

TEST_F(TableModelTest, ABindingFollowsTheRowAndLeavesARoutinesEditToThatRoutine)
{
    addReports(2);
    Table t(db, "gafelder1");
    t.open();
    QLineEdit edit;
    new FieldBinding(t, "GutachtenNr", &edit, dialogs);
    EXPECT_EQ(edit.text(), "GA000001");
    t.next();
    EXPECT_EQ(edit.text(), "GA000002");

    // append() starts an Insert and empties the edit. A finished edit in Insert state only sets
    // the value and leaves posting to the routine that appended.
    t.append();
    EXPECT_EQ(edit.text(), "");
    QTest::keyClicks(&edit, "GA000003");
    emit edit.editingFinished();
    EXPECT_EQ(t.state(), Table::State::Insert) << "the routine that appended posts";
    EXPECT_EQ(t.value("GutachtenNr").toString(), "GA000003");
    t.post();
    EXPECT_EQ(sqlValue("SELECT count(*) FROM gafelder1").toInt(), 3);
    EXPECT_EQ(edit.text(), "GA000003");
}

// Text typed but not yet finished (no Return, focus still in the edit) when a
// routine runs from a toolbar button or a shortcut goes into the row it was typed for.
TEST_F(TableModelTest, WhatTheUserTypedGoesIntoItsRowWhenARoutinePostsOrMoves)
{
    // Each routine starts from text typed into the first row but not yet finished, and it must
    // write that text into the first row before doing its own work.
    const struct {
        const char* label;
        std::function<void(Table&)> routine;
    } routines[] = {
        {"moves on", [](Table& t) { t.next(); }},
        {"filters", [](Table& t) {
             // The filter shows only GA000002, yet the typed text belongs to GA000001 and must
             // land there.
             t.setFilter(Filter::eq("GutachtenNr", "GA000002"));
             t.setFiltered(true);
         }},
        {"posts its own edit", [](Table& t) {
             t.edit();
             t.setValue("Bearbeitung", "geprüft");
             t.post();
         }},
    };
    for (const auto& r : routines) {
        // A fresh base per routine, hiding the fixture's, so each case starts with the same two
        // rows holding "alt".
        TempBase base;
        Database db(base.mainDb());
        for (const char* nr : {"GA000001", "GA000002"})
            db.exec("INSERT INTO gafelder1 (GutachtenNr, Aktenzeichen) VALUES (?, 'alt')", {QString::fromUtf8(nr)});
        Table t(db, "gafelder1");
        t.open();
        QLineEdit edit;
        new FieldBinding(t, "Aktenzeichen", &edit, dialogs);
        edit.selectAll();
        QTest::keyClicks(&edit, "K-4711/24");

        r.routine(t);

        EXPECT_EQ(t.state(), Table::State::Browse) << r.label;
        QSqlQuery q = db.exec("SELECT Aktenzeichen FROM gafelder1 WHERE GutachtenNr = 'GA000001'");
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), "K-4711/24") << r.label;
        // After the routine the edit shows whichever row is now current.
        EXPECT_EQ(edit.text(), t.value("Aktenzeichen").toString()) << r.label;
    }
}

TEST_F(TableModelTest, AGridWhoseTableIsGoneIsEmpty)
{
    addCustomers({{"Adler", "Aachen"}, {"Berger", "Bonn"}});
    auto table = std::make_unique<Table>(db, "Kunden");
    table->open();
    TableModel model(*table, dialogs);
    model.setColumns(kCustomerColumns);
    QTableView view;
    model.bindSelection(&view);
    view.resize(400, 200);
    ASSERT_EQ(model.rowCount(), 2);

    // Destroying the table under a live model and view: the model must then report no rows and no
    // field names, and the view must still paint.
    table.reset();

    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.fieldName(0), "");
    EXPECT_FALSE(view.grab().isNull());
}

TEST_F(TableModelTest, AValueTheFieldCannotTakeIsRefusedAndTheStoredOneShown)
{
    addReports(1);
    Table t(db, "gafelder1");
    t.open();
    QLineEdit edit;
    // KundenNr refuses text such as "zwoelf". After the error the edit shows the stored value,
    // which is null, so the text is empty.
    new FieldBinding(t, "KundenNr", &edit, dialogs);
    dialogs.expectError("\"zwoelf\" ist kein gültiger Wert für das Feld \"KundenNr\".");
    QTest::keyClicks(&edit, "zwoelf");
    emit edit.editingFinished();
    dialogs.verify();
    EXPECT_EQ(t.state(), Table::State::Browse);
    EXPECT_EQ(edit.text(), "");
}

// A text form of the binding's own: what it refuses is told once, nothing is
// written, and the edit shows the stored value again (a refused text left
// standing looks saved); what it accepts goes in as read.
TEST_F(TableModelTest, ATextFormRefusesABadTextAndShowsTheStoredValueAgain)
{
    addReports(1);
    Table t(db, "gafelder1");
    t.open();
    QLineEdit edit;
    auto* binding = new FieldBinding(t, "Aktenzeichen", &edit, dialogs);
    // The format has three parts: one turns a stored value into text, one parses typed text or
    // fills `refusal` and returns nullopt, and a caption is used for the refusal message.
    binding->setTextFormat({
        [](const QVariant& stored) { return QStringLiteral("<%1>").arg(stored.toString()); },
        [](const QString& typed, QString& refusal) -> std::optional<QVariant> {
            if (typed.startsWith(u'K'))
                return QVariant(typed.toLower());
            refusal = QStringLiteral("Nur mit K.");
            return std::nullopt;
        },
        QStringLiteral("Eingabe"),
    });
    EXPECT_EQ(edit.text(), "<AZ 1>");

    dialogs.expectMessage("Nur mit K.", "Eingabe", zav::ui::Buttons::Ok, zav::ui::Answer::Ok, zav::ui::Icon::Warning);
    edit.selectAll();
    QTest::keyClicks(&edit, "X-1");
    emit edit.editingFinished();
    // The refused text is replaced by the stored value, so a second editingFinished finds nothing
    // new to refuse and shows no second message.
    emit edit.editingFinished();  // leaving once more: no second message
    dialogs.verify();
    EXPECT_EQ(edit.text(), "<AZ 1>");
    EXPECT_EQ(sqlValue("SELECT Aktenzeichen FROM gafelder1").toString(), "AZ 1");
    EXPECT_EQ(t.state(), Table::State::Browse);

    edit.selectAll();
    QTest::keyClicks(&edit, "K-2");
    emit edit.editingFinished();
    // The parser's result is what gets stored, so "K-2" goes in lowercased and is shown back
    // through the formatter as "<k-2>".
    EXPECT_EQ(sqlValue("SELECT Aktenzeichen FROM gafelder1").toString(), "k-2");
    EXPECT_EQ(edit.text(), "<k-2>");

    QCheckBox box;
    auto* boxBinding = new FieldBinding(t, "Totalschaden", &box, dialogs);
    // A checkbox binding takes no text format, and an empty format passed to it throws.
    EXPECT_THROW(boxBinding->setTextFormat({}), std::invalid_argument);
}

}  // namespace

// Widths are measured when rows first arrive; a filter change (each typed
// letter of a quick search) keeps them, and a request measures again.
TEST_F(TableModelTest, ColumnsAreFittedWhenRowsFirstArriveNotOnEveryFilterChange)
{
    Table t(db, "Kunden");
    // The filter matches nothing, so the view first measures with no rows and only the header
    // title to go on.
    t.setFilter(Filter::eq("Ort_AST", "Nirgendwo"));
    t.setFiltered(true);
    t.open();
    TableModel model(t, dialogs);
    model.setColumns(kCustomerColumns);
    QTableView view;
    model.bindSelection(&view);
    view.resize(800, 300);
    const int titleWidth = view.columnWidth(0);

    addCustomers({{"Adler", "Aachen"},
                  {"Bergmann-Schnarrenberger-Leutheusser-Oberhausen", "Bonn"},
                  {"Bauer", "Berlin"}});
    // The filter flag is already set, so a new filter alone reloads the rows; these are the first
    // rows, and columns are fitted on them.
    t.setFilter(Filter::notNull("Ort_AST"));  // the rows arrive
    ASSERT_EQ(model.rowCount(), 3);
    const int fitted = view.columnWidth(0);
    EXPECT_GT(fitted, titleWidth) << "fitted to the long name";
    // The measured need is capped at kMaxColumnWidth; free view width may then widen the column
    // past it.
    const int need = zav::ui::GridFit::of(&view)->neededWidth(0);
    EXPECT_LE(need, TableModel::kMaxColumnWidth) << "measured up to the cap; the free width comes on top";

    // Each prefix stands for one keystroke of a quick search, and the empty prefix clears the
    // filter; none of them may change the fitted width.
    for (const QString& prefix : {QStringLiteral("A"), QStringLiteral("Ad"), QStringLiteral("B"), QString()}) {
        t.setFilter(prefix.isEmpty() ? Filter()
                                     : Filter::like("Nachname_Anspruchsteller_AST", prefix, Filter::Match::StartsWith));
        EXPECT_EQ(view.columnWidth(0), fitted) << "after the filter " << prefix.toStdString();
    }
    t.setSort("Ort_AST DESC");
    t.reopen();
    EXPECT_EQ(view.columnWidth(0), fitted) << "after a sort and a reopen";

    t.setFilter(Filter::like("Nachname_Anspruchsteller_AST", "A", Filter::Match::StartsWith));
    // An explicit fit measures only the rows shown now (Adler), which need less than the long name
    // did.
    model.fitColumns();  // asked for: measured on the rows shown now
    EXPECT_LT(zav::ui::GridFit::of(&view)->neededWidth(0), need);
}
