/*
 * Tests the text-block page: the profile and block grids, the memo editing the current block's
 * text, the field combo with its insert button, the heading button, and how BuildDocumentPages
 * places the page into a host. The fixture gives profile 7 one block and standard profile 8 an
 * active and an inactive block. It then builds and shows the page with two field names put into
 * the combo by hand. Tests drive the widgets with QTest clicks and check both the screen and the
 * Texte_GA rows through stored(), which reads past the page.
 */
#include "documents/textblockspage.h"

#include "core/inputbox.h"
#include "documents/documentpages.h"
#include "documents/textblocks.h"
#include "documents/textprofiles.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/docx/document.h"
#include "platform/ui/pagehost.h"
#include "platform/ui/tabpages.h"
#include "support/sessionfixture.h"
#include "wordfixture.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace zav;
using namespace zav::documents;
using ui::Answer;
using ui::Buttons;

namespace {

// The page on a base whose standard profile 8 has the blocks Textbaustein1 and
// Textbaustein2, beside profile 7 with one block.
class TextBlocksPageTest : public test::SessionFixture {
protected:
    void SetUp() override
    {
        {
            db::Database db(base.mainDb());
            db.exec("DELETE FROM Texte_GA");
            db.exec("DELETE FROM GA_Text_Profile");
            db.exec("INSERT INTO GA_Text_Profile (ID, Profil_Name, Bemerkung, Standard_Profile) VALUES "
                    "(7, 'Kasko', 'Kasko', 0), (8, 'Haftpflicht', 'Haftpflicht', 1)");
            db.exec("INSERT INTO Texte_GA (id_Profile, name, TTyp, Aktiv, Beschreibung, text) VALUES "
                    "(7, 'Textbaustein3', 'Textbaustein', 1, 'Kasko', 'Kaskotext'), "
                    "(8, 'Textbaustein1', 'Textbaustein', 1, 'Auftrag', 'abc'), "
                    "(8, 'Textbaustein2', 'Textbaustein', 0, 'Besichtigung', 'Besichtigt.')");
            db.exec("INSERT INTO gafelder1 (GutachtenNr, Ort_AST) VALUES ('GA000123', 'Leipzig')");
        }
        // The page is built after the session connects, so its grids can load the rows just
        // written.
        session.ConnectDatabase();
        page = std::make_unique<TextBlocksPage>(session, dialogs);
        // In the program the builder asks for this list through a hook, as the last test checks.
        page->CB_gaFelderTB->addItems({"GutachtenNr", "Ort_AST"});
        page->show();
    }

    void clickRow(QTableView* grid, int row, bool twice = false)
    {
        // Selects column 1 of the row, then clicks its centre; the double click switches a block
        // on, as the first test shows.
        const QModelIndex index = grid->model()->index(row, 1);
        grid->setCurrentIndex(index);
        const QPoint at = grid->visualRect(index).center();
        if (twice)
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
        else
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    }
    QString stored(const QString& name)
    {
        QSqlQuery q = session.database().exec("SELECT text FROM Texte_GA WHERE name = ?", {name});
        // "(keine Zeile)" marks a missing row and equals none of the expected texts.
        return q.next() ? q.value(0).toString() : QStringLiteral("(keine Zeile)");
    }

    std::unique_ptr<TextBlocksPage> page;
};

TEST_F(TextBlocksPageTest, ShowsTheStandardProfileAndClicksListAndSwitch)
{
    EXPECT_EQ(page->DBG_Profile->model()->rowCount(), 2);
    EXPECT_EQ(page->DBG_Profile->model()->headerData(3, Qt::Horizontal).toString(), "Aktiv");
    EXPECT_EQ(page->DBG_TextBlock->model()->headerData(1, Qt::Horizontal).toString(), "Name Textbaustein");
    // Both blocks of profile 8 are listed, the inactive one included.
    ASSERT_EQ(page->DBG_TextBlock->model()->rowCount(), 2);

    clickRow(page->DBG_TextBlock, 1);
    EXPECT_EQ(page->LB_Textbaustein->text(), "Textbaustein2");
    EXPECT_EQ(page->DBMemo26->toPlainText(), "Besichtigt.");
    // The double click switches the inactive Textbaustein2 on, so profile 8 then has two active
    // blocks.
    clickRow(page->DBG_TextBlock, 1, true);
    EXPECT_EQ(ActiveTextBlocks(session, 8).size(), 2);

    // Profile 7 lists its one block, and adding a block is refused with a message while 7 is not
    // the standard profile.
    clickRow(page->DBG_Profile, 0);
    ASSERT_EQ(page->DBG_TextBlock->model()->rowCount(), 1);
    dialogs.expectMessage("Sie können nur dem aktiven Profil einen neuen Textbaustein hinzufügen. Aktivieren Sie das "
                          "entsprechende Profil zum Hinzufügen eines neuen Textbausteines",
                          "Textbaustein hinzufügen fehlgeschlagen");
    QTest::mouseClick(page->NewProfileText, Qt::LeftButton);
    dialogs.verify();

    QTest::mouseClick(page->BBT_ProfileActivation, Qt::LeftButton);
    EXPECT_EQ(GetStandardProfileId(session), 7);
    dialogs.expectInput("Textbaustein Beschreibung  ",
                        "Bitte geben Sie einen Bemerkung für den neuen Textbaustein ein:", "Reparaturweg");
    QTest::mouseClick(page->NewProfileText, Qt::LeftButton);
    dialogs.verify();
    EXPECT_EQ(page->DBG_TextBlock->model()->rowCount(), 2);
    // The new block takes the next free number, Textbaustein4, after Textbaustein3.
    EXPECT_EQ(page->profiles().CurrentBlockName(), "Textbaustein4");
}

TEST_F(TextBlocksPageTest, EinfuegenPutsTheChosenFieldAtTheCursorAndStoresIt)
{
    clickRow(page->DBG_TextBlock, 0);
    ASSERT_EQ(page->DBMemo26->toPlainText(), "abc");

    // Choosing alone changes nothing; nothing chosen inserts nothing.
    page->CB_gaFelderTB->setCurrentIndex(-1);
    QTest::mouseClick(page->Button6, Qt::LeftButton);
    EXPECT_EQ(stored("Textbaustein1"), "abc");
    // Choosing a field in the combo must not write to the block by itself.
    page->CB_gaFelderTB->setCurrentIndex(1);
    EXPECT_EQ(stored("Textbaustein1"), "abc");

    // "c" selected: it stays, behind the marker.
    QTextCursor cursor = page->DBMemo26->textCursor();
    // The selection spans positions 2 to 3, the "c". The marker is inserted before it with a space
    // on each side, and the "c" is kept.
    cursor.setPosition(2);
    cursor.setPosition(3, QTextCursor::KeepAnchor);
    page->DBMemo26->setTextCursor(cursor);
    QTest::mouseClick(page->Button6, Qt::LeftButton);
    EXPECT_EQ(page->DBMemo26->toPlainText(), "ab <<Ort_AST>> c");
    EXPECT_EQ(stored("Textbaustein1"), "ab <<Ort_AST>> c");

    // Text typed and not yet stored is kept, the marker at its cursor.
    page->DBMemo26->setPlainText("Ort: ");
    page->DBMemo26->moveCursor(QTextCursor::End);
    QTest::mouseClick(page->Button6, Qt::LeftButton);
    // Two spaces: the typed trailing space plus the space inserted before the marker.
    EXPECT_EQ(stored("Textbaustein1"), "Ort:  <<Ort_AST>> ");
}

// "Ändern" hands the heading box of the current block to the program's input box.
TEST_F(TextBlocksPageTest, AendernShowsTheHeadingBoxOfTheCurrentBlock)
{
    // Records each request's caption with the target row's name, and the button it came from,
    // instead of showing a dialog.
    struct RecordingBox final : core::InputBoxHost {
        void ShowInputBox(const core::InputBoxRequest& request, QObject* callerButton) override
        {
            shown << request.caption + u'|' + request.target->value("name").toString();
            caller = callerButton;
        }
        QStringList shown;
        QObject* caller = nullptr;
    } box;
    session.UserInputBoxInstance = &box;
    clickRow(page->DBG_TextBlock, 1);
    QTest::mouseClick(page->BBT_ChangeTextBlockDesc, Qt::LeftButton);
    // Cleared before the checks so the session holds no pointer to the local box once the test
    // ends.
    session.UserInputBoxInstance = nullptr;
    EXPECT_EQ(box.shown, QStringList{"Überschrift Textbaustein ändern|Textbaustein2"});
    EXPECT_EQ(box.caller, page->BBT_ChangeTextBlockDesc);
}

// Typed into the memo, stored when the user moves on, shown again, and set
// into the block's marker table of a Word document.
TEST_F(TextBlocksPageTest, AnApostropheAndTenThousandCharactersReachTheDocument)
{
    // Built to exactly 10000 characters, with umlauts, ß and a repeated placeholder.
    QString longText;
    while (longText.size() < 10000)
        longText += QStringLiteral("Stoßfänger hinten links eingedrückt; Ort <<Ort_AST>>. ");
    longText.truncate(10000);
    const QString apostrophe = QStringLiteral("Der Anspruchsteller O'Brien gab an, es sei \"nicht\" sein Fehler.");

    clickRow(page->DBG_TextBlock, 0);
    page->DBMemo26->setPlainText(longText);
    // Moving to another row is what stores the memo; no explicit save is made.
    clickRow(page->DBG_TextBlock, 1);
    page->DBMemo26->setPlainText(apostrophe);
    clickRow(page->DBG_TextBlock, 0);
    EXPECT_EQ(stored("Textbaustein1"), longText);
    EXPECT_EQ(stored("Textbaustein2"), apostrophe);
    EXPECT_EQ(page->DBMemo26->toPlainText(), longText);
    clickRow(page->DBG_TextBlock, 1);
    EXPECT_EQ(page->DBMemo26->toPlainText(), apostrophe);
    clickRow(page->DBG_TextBlock, 1, true);  // switched on

    const QString file = QDir(base.root()).filePath("bausteine.docx");
    test::writeDocx(file, test::markerTable("Textbaustein1") + test::markerTable("Textbaustein2"));
    docx::Document document = docx::Document::open(file);
    // Moves to the report row holding Leipzig for the placeholder.
    session.table(zav::db::kReports).first();
    FillTextBlockMarkers(session, document);
    document.save();
    docx::Document read = docx::Document::open(file);
    const QString expanded = QString(longText).replace("<<Ort_AST>>", "Leipzig");
    // The long text is checked by its first 5000 and last 200 characters after the placeholder
    // becomes Leipzig.
    EXPECT_TRUE(read.tables()[0].cell(2, 1).text().contains(expanded.left(5000)));
    EXPECT_TRUE(read.tables()[0].cell(2, 1).text().contains(expanded.right(200)));
    // The apostrophe and quotes must reach the document unchanged.
    EXPECT_TRUE(read.tables()[1].cell(2, 1).text().contains(apostrophe));
}

// The page host as the window gives it, with the page "Texte" only.
class TextsHost final : public ui::PageHost {
public:
    TextsHost(core::Session& session, ui::Dialogs& dialogs) : m_session(session), m_dialogs(dialogs)
    {
        auto* texts = new QWidget;
        // The Texte page gets its own layout for the builder to add into.
        texts->setObjectName("TBS_Texte");
        new QVBoxLayout(texts);
        m_tabs.addTab(texts, "Texte");
    }
    core::Session& session() const override { return m_session; }
    ui::Dialogs& dialogs() const override { return m_dialogs; }
    // Throws, so any use of the desktop by the builder fails the test.
    shell::Desktop& desktop() const override { throw std::logic_error("no desktop"); }
    QWidget* page(const QString& name) const override
    {
        // const_cast because the member is reached from a const method.
        return ui::findTabPage(const_cast<QTabWidget*>(&m_tabs), name);
    }
    QWidget* window() const override { return const_cast<QTabWidget*>(&m_tabs); }
    QPushButton* waitNotice() const override { return nullptr; }

private:
    core::Session& m_session;
    ui::Dialogs& m_dialogs;
    QTabWidget m_tabs;
};

TEST_F(TextBlocksPageTest, TheBuilderPutsThePageIntoTheTextPagesAndAsksForTheFieldList)
{
    TextsHost host(session, dialogs);
    ui::PageHooks hooks;
    // The hooks collect fill requests, so the test can see which list the builder asks for.
    BuildDocumentPages(host, hooks);
    // The builder must add a tab widget named PageControl9 into the Texte page, holding the one
    // text-block tab.
    auto* tabs = host.page("TBS_Texte")->findChild<QTabWidget*>("PageControl9");
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 1);
    EXPECT_EQ(tabs->widget(0)->objectName(), "TBS_TextBlock");
    EXPECT_EQ(tabs->tabText(0), "Text-Bausteine");
    // Exactly one request, for the field combo, with the report column list.
    ASSERT_EQ(hooks.fills().size(), 1);
    EXPECT_EQ(hooks.fills()[0].target, "CB_gaFelderTB");
    EXPECT_EQ(hooks.fills()[0].list, ui::StartList::ReportColumns);
}

}  // namespace
