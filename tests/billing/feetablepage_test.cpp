/*
 * Checks the fee table page against a seeded GA_Gebuehr table. The fixture writes two fee classes
 * by SQL and builds the page inside a tab widget. The test then reads the grid through its model's
 * header texts, drives keys through DBG_BVSKKeyDown with scripted answers, and counts rows in the
 * table by SQL to see what each step stored.
 */
#include "billing/feetablepage.h"

#include "platform/db/database.h"
#include "support/sessionfixture.h"

#include <QLabel>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>

namespace zav::billing {
namespace {

// The two classes are inserted with the larger repair cost first, so the grid's order shows its
// own sorting rather than the insertion order.
class FeeTablePageTest : public test::SessionFixture {
protected:
    void SetUp() override
    {
        session.ConnectDatabase();
        exec(QStringLiteral("DELETE FROM GA_Gebuehr"));
        exec(QStringLiteral("INSERT INTO GA_Gebuehr (Reparaturkosten_Brutto, Gutachtengebuehr_Brutto) VALUES (2000, 350)"));
        exec(QStringLiteral("INSERT INTO GA_Gebuehr (Reparaturkosten_Brutto, Gutachtengebuehr_Brutto) VALUES (1000, 250)"));
        // The page receives the tab widget and puts its "BVSK" tab there.
        page = new FeeTablePage(session, dialogs, &control);
    }

    QSqlQuery exec(const QString& sql) { return session.database().exec(sql); }
    // Counts rows in the table itself, bypassing the grid and its model.
    int rows() { QSqlQuery q = exec(QStringLiteral("SELECT count(*) FROM GA_Gebuehr")); q.next(); return q.value(0).toInt(); }
    // Finds the column by its header text and reads the row's displayed value. It gives "?" when
    // no header matches.
    QString cell(int row, const QString& field)
    {
        QAbstractItemModel* m = page->DBG_BVSK->model();
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->headerData(c, Qt::Horizontal).toString() == field)
                return m->data(m->index(row, c)).toString();
        return QStringLiteral("?");
    }

    QTabWidget control;
    FeeTablePage* page = nullptr;
};

TEST_F(FeeTablePageTest, ShowsEveryColumnInOrderOfTheBoundAndEdits)
{
    EXPECT_EQ(control.tabText(0), QStringLiteral("BVSK"));
    EXPECT_EQ(page->Label_Honorar->text(), QStringLiteral("Honorar-Tabelle"));
    EXPECT_EQ(page->DBG_BVSK->model()->columnCount(), 4);
    // Row 0 then shows 250, the class with repair cost 1000, although that class was inserted
    // second.
    page->TBS_HonorartabelleShow();
    const QLocale saved;
    // The German locale gives the decimal comma. The old default is saved and restored so later
    // tests keep it.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Fees are amounts: two decimals.
    EXPECT_EQ(cell(0, QStringLiteral("Gutachtengebühr brutto")), QStringLiteral("250,00"));
    EXPECT_EQ(cell(1, QStringLiteral("Gutachtengebühr brutto")), QStringLiteral("350,00"));
    QLocale::setDefault(saved);

    // Insert adds a class, Ctrl+Delete asks before it removes one.
    EXPECT_TRUE(page->DBG_BVSKKeyDown(Qt::Key_Insert, Qt::NoModifier));
    EXPECT_EQ(rows(), 3);
    dialogs.expectMessage(QStringLiteral("Gebührenklasse löschen?"), QStringLiteral("Honorar-Tabelle"),
                          ui::Buttons::YesNo, ui::Answer::No, ui::Icon::Question);
    // Answering No leaves all 3 rows. The Yes below removes one.
    EXPECT_TRUE(page->DBG_BVSKKeyDown(Qt::Key_Delete, Qt::ControlModifier));
    EXPECT_EQ(rows(), 3);
    dialogs.expectMessage(QStringLiteral("Gebührenklasse löschen?"), QStringLiteral("Honorar-Tabelle"),
                          ui::Buttons::YesNo, ui::Answer::Yes, ui::Icon::Question);
    EXPECT_TRUE(page->DBG_BVSKKeyDown(Qt::Key_Delete, Qt::ControlModifier));
    EXPECT_EQ(rows(), 2);

    // An edit in the grid is stored.
    QAbstractItemModel* m = page->DBG_BVSK->model();
    int grossColumn = -1;
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal).toString() == QStringLiteral("Gutachtengebühr brutto"))
            grossColumn = c;
    // Writing through the model is enough: the new fee is read back from the database.
    ASSERT_TRUE(m->setData(m->index(0, grossColumn), 260.5));
    QSqlQuery q = exec(QStringLiteral("SELECT Gutachtengebuehr_Brutto FROM GA_Gebuehr WHERE Reparaturkosten_Brutto = 1000"));
    ASSERT_TRUE(q.next());
    EXPECT_DOUBLE_EQ(q.value(0).toDouble(), 260.5);
}

}  // namespace
}  // namespace zav::billing
