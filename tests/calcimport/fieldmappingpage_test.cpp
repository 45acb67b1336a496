/*
 * Tests FieldMappingPage built over a connected session and a set admin password. The page adds
 * its tabs to the tab widgets it is given and its grid into audaImport. It registers three search
 * grids with PageHooks, and its buttons and search edits drive the calcimport functions on the
 * session's tables. Each test clicks or types on the page and then checks the database, the bound
 * edits or the scratch table's record count.
 */
#include "calcimport/fieldmappingpage.h"

#include "core/adminlock.h"
#include "platform/ui/pagehooks.h"
#include "calcimport/fieldmapping.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "support/sessionfixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>

namespace zav::calcimport {
namespace {

using namespace zav::calcimport;
using ui::Answer;
using ui::Buttons;

class FieldMappingPageTest : public test::SessionFixture {
protected:
    void SetUp() override
    {
        session.ConnectDatabase();
        // The rebuild button checks typed text against this password, which is case sensitive, as
        // the "admin#7" attempt shows.
        ASSERT_TRUE(SetAdminPassword(session, QStringLiteral("Admin#7")));
        // page is declared after the widgets it fills, so it is destroyed before them.
        page = std::make_unique<FieldMappingPage>(session, dialogs, &testControl, &audaImport, &configControl);
    }

    QSqlQuery exec(const QString& sql) { return session.database().exec(sql); }
    int mappingRows()
    {
        QSqlQuery q = exec(QStringLiteral("SELECT count(*) FROM FieldMapping"));
        q.next();
        return q.value(0).toInt();
    }

    QTabWidget testControl;
    QWidget audaImport;
    QTabWidget configControl;
    std::unique_ptr<FieldMappingPage> page;
};

TEST_F(FieldMappingPageTest, PagesAndSearchGrids)
{
    // The page adds its tab to each tab widget at index 0.
    EXPECT_EQ(testControl.tabText(0), QStringLiteral("DAT Import"));
    EXPECT_EQ(testControl.widget(0)->objectName(), QStringLiteral("TBS_DAT_Import1"));
    EXPECT_EQ(configControl.tabText(0), QStringLiteral("SD3 Mapping"));
    EXPECT_EQ(configControl.widget(0)->objectName(), QStringLiteral("TB_SD3_Mapping"));
    EXPECT_EQ(page->Button1->text(), QStringLiteral("Zuordnung neu erstellen"));
    EXPECT_EQ(page->Button28->text(), QStringLiteral("Zuordnung aktualisieren"));
    EXPECT_EQ(page->assignBtn->text(), QStringLiteral("<------"));
    EXPECT_EQ(page->Button37->text(), QStringLiteral("<<<<<<"));
    EXPECT_TRUE(audaImport.findChild<QTableView*>(QStringLiteral("DBGrid7")));
    zav::ui::PageHooks hooks;
    page->registerHooks(hooks);
    QStringList names;
    for (const zav::ui::PageHooks::SearchGrid& g : hooks.searchGrids())
        names << g.grid->objectName();
    // The three grids are registered in this order.
    EXPECT_EQ(names, (QStringList{"DBGrid12", "DBG_SD3_Imp", "DBG_SD3_Mapping"}));
}

TEST_F(FieldMappingPageTest, RebuildChecksTheAdministratorPassword)
{
    const int before = mappingRows();
    dialogs.expectMessage(kRebuildQuestion1, kRebuildCaption1, Buttons::YesNo, Answer::Yes);
    dialogs.expectMessage(kRebuildQuestion2, kRebuildCaption2, Buttons::YesNo, Answer::Yes);
    dialogs.expectInput(QString(), kPasswordPrompt, QStringLiteral("admin#7"));
    dialogs.expectMessage(kWrongPassword, kWrongPasswordCaption);
    // A wrong password runs the full chain of two questions, the password box and the
    // wrong-password message, and leaves the row count unchanged.
    page->Button1->click();
    dialogs.verify();
    EXPECT_EQ(mappingRows(), before);

    dialogs.expectMessage(kRebuildQuestion1, kRebuildCaption1, Buttons::YesNo, Answer::Yes);
    dialogs.expectMessage(kRebuildQuestion2, kRebuildCaption2, Buttons::YesNo, Answer::Yes);
    dialogs.expectInput(QString(), kPasswordPrompt, QStringLiteral("Admin#7"));
    page->Button1->click();
    dialogs.verify();
    // The correct password leaves one mapping row per gafelder1 column, and the page's grid shows
    // rows.
    const int columns = int(db::columnNames(session.database(), QStringLiteral("gafelder1")).size());
    EXPECT_EQ(mappingRows(), columns);
    EXPECT_EQ(page->DBGrid11->model()->rowCount() > 0, true);
}

TEST_F(FieldMappingPageTest, AssignShowsTheKeyInTheBoundEdit)
{
    exec(QStringLiteral("INSERT INTO ImpDatFelder (Feldname, Feldwert) VALUES ('KAFH_CCM', '1598')"));
    exec(QStringLiteral("INSERT INTO FieldMapping (FeldName) VALUES ('Hubraum')"));
    session.table(zav::db::kCalcImportFields).reopen();
    db::Table& mapping = session.table(zav::db::kFieldMapping);
    mapping.reopen();
    ASSERT_TRUE(mapping.locate(QStringLiteral("FeldName"), QStringLiteral("Hubraum")));

    // The DAT key of the current scratch row is written into the current mapping row. Both edits
    // show it, so they are bound to DAT_Zuordnung_Feld.
    page->assignBtn->click();

    EXPECT_EQ(page->DBEdit63->text(), QStringLiteral("KAFH_CCM"));
    EXPECT_EQ(page->DBEdit5->text(), QStringLiteral("KAFH_CCM"));
    EXPECT_EQ(mapping.value(QStringLiteral("DAT_Zuordnung_Feld")).toString(), QStringLiteral("KAFH_CCM"));
}

TEST_F(FieldMappingPageTest, AudaTexSearchFiltersAndHidesWhenCleared)
{
    for (const char* name : {"O'Neil", "ONeil", "Kalkulation"})
        session.database().exec(QStringLiteral("INSERT INTO ImpDatFelder (Feldname) VALUES (?)"), {QString::fromUtf8(name)});
    db::Table& scratch = session.table(zav::db::kCalcImportFields);
    scratch.reopen();

    // Clicking the title of column 1 shows the search edit and labels it with that column's field
    // name.
    page->DBGrid65TitleClick(page->DBGrid65, 1);
    EXPECT_FALSE(page->SuchEditFeld4->isHidden());
    EXPECT_EQ(page->Label292->text(), QStringLiteral("Feldname"));

    // Each text change filters at once: "o'n" keeps only O'Neil. Clearing the edit restores all
    // three rows and hides both the edit and its label.
    page->SuchEditFeld4->setText(QStringLiteral("o'n"));
    EXPECT_EQ(scratch.recordCount(), 1);
    page->SuchEditFeld4->clear();
    EXPECT_EQ(scratch.recordCount(), 3);
    EXPECT_TRUE(page->SuchEditFeld4->isHidden());
    EXPECT_TRUE(page->Label292->isHidden());

    // The SD3 page's edit stays for the next search.
    page->SuchEditFeld5->setText(QStringLiteral("neil"));
    // "neil" matches O'Neil and ONeil but not Kalkulation.
    EXPECT_EQ(scratch.recordCount(), 2);
    page->SuchEditFeld5->clear();
    EXPECT_EQ(scratch.recordCount(), 3);
    EXPECT_FALSE(page->SuchEditFeld5->isHidden());
}

}  // namespace
}  // namespace zav::calcimport
