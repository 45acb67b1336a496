/*
 * Checks the vehicle page's condition and assessment tabs against one seeded report row. The
 * fixture writes that row straight into the main database file, connects the session, and only
 * then builds and shows the page. `column()` reads a field of the row back through the session
 * database, so each test can see what a take-over button wrote. The tests cover the category
 * combo, the take-over into the chosen column, and the edit button that switches a memo between
 * read-only and writable.
 */
#include "casefile/vehiclepage.h"

#include "core/session.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "support/sessionfixture.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace {

using zav::casefile::VehiclePage;

class VehiclePageTest : public zav::test::SessionFixture {
protected:
    void SetUp() override
    {
        // The row goes in through a separate connection before `ConnectDatabase`. Its
        // `Beurteilung` value "Bleibt." is what the assessment test expects to find unchanged.
        zav::db::Database(session.MainDbFile)
            .exec("INSERT INTO gafelder1 (GutachtenNr, KundenNr, Allgemeinzustand, Beurteilung) VALUES "
                  "('GA000100', 1, 'Alter Text.', 'Bleibt.')");
        session.ConnectDatabase();
        page = new VehiclePage(session, dialogs);
        page->resize(1200, 700);
        page->show();
    }
    void TearDown() override { delete page; }

    QString column(const char* name)
    {
        // This reads the first row only, which is enough because gafelder1 holds a single row
        // here. It returns an empty QString when the query finds no row.
        QSqlQuery q = session.database().exec(QStringLiteral("SELECT %1 FROM gafelder1").arg(QLatin1String(name)));
        return q.next() ? q.value(0).toString() : QString();
    }

    VehiclePage* page = nullptr;
};

TEST_F(VehiclePageTest, ConditionPageListsTheCategoriesAndTakesABlockOverIntoItsColumn)
{
    ASSERT_EQ(page->PageControl7->currentWidget(), page->TBS_Fahrzeugzustand);
    ASSERT_EQ(page->CB_Zustand->count(), 5);
    EXPECT_FALSE(page->CB_Zustand->isEditable());
    EXPECT_EQ(page->CB_Zustand->currentText(), "Allgemeinzustand");
    // The text-block table counts 1 record while "Allgemeinzustand" is chosen. The assessment test
    // sees 2 after picking another category, so the count follows the combo's selection.
    EXPECT_EQ(session.table(zav::db::kTextBlocks).recordCount(), 1);
    EXPECT_TRUE(page->ZustandMemo->isReadOnly());
    page->Button11->click();
    EXPECT_EQ(column("Allgemeinzustand"), "Der Allgemeinzustand des Fahrzeugs entspricht dem Alter und der "
                                          "Laufleistung. Über den gewöhnlichen Gebrauch hinausgehende "
                                          "Verschleißerscheinungen wurden nicht festgestellt.");
    // In edit mode the memo becomes writable and gets a light green base colour, (231, 254, 226).
    page->BBT_ZustandTextEdit->click();
    EXPECT_FALSE(page->ZustandMemo->isReadOnly());
    EXPECT_EQ(page->ZustandMemo->palette().color(QPalette::Base), QColor(231, 254, 226));
}

TEST_F(VehiclePageTest, AssessmentTakeOverWritesTheChosenColumnOnly)
{
    page->PageControl7->setCurrentWidget(page->TBS_Fahrzeugbeurteilung);
    ASSERT_EQ(page->CB_Beurteilung->count(), 2);
    page->CB_Beurteilung->setCurrentText("Verkehrssicherheit");
    EXPECT_EQ(session.table(zav::db::kTextBlocks).recordCount(), 2);
    page->Button13->click();
    EXPECT_TRUE(column("Verkehrssicherheit").startsWith("Das Fahrzeug ist nach dem Schadenereignis verkehrssicher"));
    // Writing "Verkehrssicherheit" must leave the seeded "Beurteilung" text as it was.
    EXPECT_EQ(column("Beurteilung"), "Bleibt.");
    EXPECT_FALSE(page->DBMemo15->isReadOnly());
    // On this tab the memo starts writable, so the same kind of button now makes it read-only: the
    // button toggles.
    page->BBT_BeurteilungTextEdit->click();
    EXPECT_TRUE(page->DBMemo15->isReadOnly());
}

}  // namespace
