/*
 * Tests the text-profile page and the helpers around it against a temporary database. Each fixture
 * test seeds profiles and text blocks, connects the session, builds a TextProfiles and shows it,
 * then drives its actions while scripted dialogs supply inputs and answers. Dialog expectations
 * are queued before the call that raises them and checked with verify, so every prompt, refusal
 * and confirmation text is pinned. Results are read back through the page's profile and block
 * tables and by direct SQL on GA_Text_Profile and Texte_GA. Free tests cover block numbering
 * across two processes at once, marker insertion at a cursor and appending values to a footer row.
 */
#include "documents/textprofiles.h"

#include "core/inputbox.h"
#include "documents/markerinsertion.h"
#include "documents/pdfwriter.h"
#include "documents/textblocks.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "support/sessionfixture.h"
#include "support/tempbase.h"
#include "support/twoprograms.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace zav;
using namespace zav::documents;
using ui::Answer;
using ui::Buttons;

namespace {

// Captions and prompts the page shows. Dialog expectations compare them character for character,
// trailing blanks included, so they must stay exactly as the page writes them.
const QString kNameCaption = QStringLiteral("Profil Name ");
const QString kNamePrompt = QStringLiteral("Bitte geben Sie einen Namen für das neue Profil ein:");
const QString kRemarkCaption = QStringLiteral("Profil Bemerkung ");
const QString kRemarkPrompt = QStringLiteral("Bitte geben Sie eine Bermerkung für das neue Profil ein:");
const QString kHeadingCaption = QStringLiteral("Textbaustein Beschreibung  ");
const QString kHeadingPrompt = QStringLiteral("Bitte geben Sie einen Bemerkung für den neuen Textbaustein ein:");
const QString kActivateCaption = QStringLiteral("Profil aktivieren fehlgeschlagen");
// Refusals the page shows when a block is added to or deleted from a profile other than the
// standard one.
const QString kNewRefusal = QStringLiteral(
    "Sie können nur dem aktiven Profil einen neuen Textbaustein hinzufügen. Aktivieren Sie das entsprechende Profil "
    "zum Hinzufügen eines neuen Textbausteines");
const QString kDeleteRefusal = QStringLiteral(
    "Sie können nur beim aktiven Profil einen Textbaustein löschen. Aktivieren Sie das entsprechende Profil zum "
    "Löschen eines Textbausteines");

// A base with the profiles 7 "Anderes", 8 "Haftpflicht" (standard) and 9
// without a name; profile 7 has a block and a note, profile 8 two blocks.
class TextProfilesTest : public test::SessionFixture {
protected:
    // Seeding runs in its own scope, so the db::Database handle is closed before the session
    // connects. FreshBase clears withProfiles in its constructor, which runs before SetUp, so its
    // tests start with both tables empty. Show is called once, so every test begins on the page as
    // first displayed.
    void SetUp() override
    {
        {
            db::Database db(base.mainDb());
            db.exec("DELETE FROM Texte_GA");
            db.exec("DELETE FROM GA_Text_Profile");
            if (withProfiles) {
                // Profile 9 has an empty name so that activating it can be refused. Only 8 is
                // marked standard.
                db.exec("INSERT INTO GA_Text_Profile (ID, Profil_Name, Bemerkung, Standard_Profile) VALUES "
                        "(7, 'Anderes', 'Kasko', 0), (8, 'Haftpflicht', 'Haftpflicht', 1), (9, '', 'ohne Namen', 0)");
                // Aktiv mixes 1 and 0, and profile 7 also holds a Notizen row, so tests can tell
                // active, inactive and non-block rows apart.
                db.exec("INSERT INTO Texte_GA (id_Profile, name, TTyp, Aktiv, text) VALUES "
                        "(7, 'Textbaustein1', 'Textbaustein', 1, 'Kasko'), (7, 'Notiz', 'Notizen', 0, 'bleibt'), "
                        "(8, 'Textbaustein2', 'Textbaustein', 1, 'Auftrag'), "
                        "(8, 'Textbaustein3', 'Textbaustein', 0, 'Besichtigung')");
            }
        }
        session.ConnectDatabase();
        profiles = std::make_unique<TextProfiles>(session);
        profiles->Show();
    }

    // Names of the rows in the page's block table, in that table's row order. The result reflects
    // whatever ListProfileBlocks or Show last loaded, not the database.
    QStringList blockNames() const
    {
        QStringList names;
        db::Table& blocks = profiles->blocks();
        for (int row = 0; row < blocks.recordCount(); ++row)
            names << blocks.valueAt(row, blocks.fieldIndex("name")).toString();
        return names;
    }
    // Reads the standard marks straight from the database, so a test sees every marked profile
    // even when the page's table is stale.
    QList<int> standardIds()
    {
        QSqlQuery q = session.database().exec("SELECT ID FROM GA_Text_Profile WHERE Standard_Profile = 1");
        QList<int> ids;
        while (q.next())
            ids << q.value(0).toInt();
        return ids;
    }
    // Moves the profile cursor and then reloads the blocks, the two steps a click on a profile
    // performs. An ASSERT inside this void helper only ends the helper, not the calling test.
    void standOnProfile(int id)
    {
        ASSERT_TRUE(profiles->profiles().locate("ID", id));
        profiles->ListProfileBlocks();
    }
    // Moves only the block cursor, without touching the profile table. Returns false when no
    // listed row has that name.
    bool standOnBlock(const QString& name) { return profiles->blocks().locate("name", name); }
    // Every Texte_GA row as "profile:name" in insertion order, so survivors of all profiles are
    // checked at once.
    QStringList allRows()
    {
        QSqlQuery q = session.database().exec("SELECT id_Profile || ':' || name FROM Texte_GA ORDER BY rowid");
        QStringList rows;
        while (q.next())
            rows << q.value(0).toString();
        return rows;
    }

    bool withProfiles = true;
    std::unique_ptr<TextProfiles> profiles;
};

// Starts with no profiles and no text blocks.
class FreshBase : public TextProfilesTest {
protected:
    FreshBase() { withProfiles = false; }
};

TEST_F(FreshBase, HasNoStandardProfileUntilOneIsActivated)
{
    // With no marked profile GetStandardProfileId answers -1.
    EXPECT_EQ(GetStandardProfileId(session), -1);
    EXPECT_TRUE(blockNames().isEmpty());

    dialogs.expectInput(kNameCaption, kNamePrompt, "Kasko2").expectInput(kRemarkCaption, kRemarkPrompt, "Kasko");
    ASSERT_TRUE(profiles->NewProfile());
    dialogs.verify();
    // A new profile is stored but is not standard until it is activated.
    EXPECT_EQ(GetStandardProfileId(session), -1);

    ASSERT_TRUE(profiles->profiles().locate("Profil_Name", "Kasko2"));
    // Activating the new profile makes it the only marked one, and GetStandardProfileId then
    // returns its ID.
    ASSERT_TRUE(profiles->ActivateProfile());
    const int id = profiles->profiles().value("ID").toInt();
    EXPECT_EQ(standardIds(), QList<int>{id});
    EXPECT_EQ(GetStandardProfileId(session), id);
}

TEST_F(TextProfilesTest, ActivationLeavesExactlyOneStandardProfile)
{
    // Activating the profile that is already standard, or a profile without a name, is refused
    // with a message, and the marks stay as they were.
    standOnProfile(8);
    dialogs.expectMessage("Profil ist bereits aktiviert ..., wählen Sie ein anderes Profil", kActivateCaption);
    EXPECT_FALSE(profiles->ActivateProfile());
    standOnProfile(9);
    dialogs.expectMessage("Profil-Name fehlt. Bitte tragen Sie einen Profilnamen ein !", kActivateCaption);
    EXPECT_FALSE(profiles->ActivateProfile());
    dialogs.verify();
    EXPECT_EQ(standardIds(), QList<int>{8});

    standOnProfile(7);
    ASSERT_TRUE(profiles->ActivateProfile());
    EXPECT_EQ(standardIds(), QList<int>{7});
    EXPECT_EQ(profiles->profiles().value("ID").toInt(), 7);
    // Activation also lists the new standard profile's rows, including the inactive Notizen row.
    EXPECT_EQ(blockNames(), QStringList({"Textbaustein1", "Notiz"}));

    // A base that came with two marked profiles has one after the next activation.
    session.database().exec("UPDATE GA_Text_Profile SET Standard_Profile = 1 WHERE ID = 9");
    session.database().exec("UPDATE GA_Text_Profile SET Profil_Name = 'Dritter' WHERE ID = 9");
    // reopen reloads the profile table so that it sees 7 and 9 both marked. Activating 8 must then
    // clear both marks.
    profiles->profiles().reopen();
    standOnProfile(8);
    ASSERT_TRUE(profiles->ActivateProfile());
    EXPECT_EQ(standardIds(), QList<int>{8});
}

TEST_F(TextProfilesTest, ShowingThePageListsTheStandardProfilesRowsOfEveryKind)
{
    // Show takes the page back to the standard profile 8 and its blocks, even after the user moved
    // to profile 7.
    standOnProfile(7);
    EXPECT_EQ(blockNames(), QStringList({"Textbaustein1", "Notiz"}));
    profiles->Show();
    EXPECT_EQ(profiles->profiles().value("ID").toInt(), 8);
    EXPECT_EQ(blockNames(), QStringList({"Textbaustein2", "Textbaustein3"}));
}

TEST_F(TextProfilesTest, NewProfileNeedsARemarkAndANameOfLettersAndDigits)
{
    const QString badName = "Bitte geben Sie einen gültigen Namen für das neue Profil ein.. ";
    const QString badRemark = "Bitte geben Sie eine gültige Bermerkung für den neuen Textbaustein ein.. ";
    struct Case {
        std::optional<QString> name, remark;
        QString refusal, caption;
    };
    // Both boxes are always shown before anything is checked. With a bad name and an empty remark,
    // the remark refusal is the one shown. A space, an umlaut or a hyphen makes the name invalid,
    // a digits-only name is accepted, and nullopt (a cancelled box) is refused like an empty
    // answer.
    const Case cases[] = {
        {"Profil 1", "Kasko", badName, "Textbaustein Name"},
        {"", "Kasko", badName, "Textbaustein Name"},
        {std::nullopt, "Kasko", badName, "Textbaustein Name"},
        {"Müller", "Kasko", badName, "Textbaustein Name"},
        {"Kasko-2", "Kasko", badName, "Textbaustein Name"},
        {"Kasko2", "", badRemark, "Profile Bermerkung"},
        {"Kasko2", std::nullopt, badRemark, "Profile Bermerkung"},
        {"Profil 1", "", badRemark, "Profile Bermerkung"},
        {"Kasko2", "Vollkasko", "", ""},
        {"2026", "Jahr", "", ""},
    };
    for (const Case& c : cases) {
        // Labels each iteration's failures with its name, or "(Abbruch)" for a cancelled name box.
        SCOPED_TRACE(c.name.value_or("(Abbruch)").toStdString());
        const int before = profiles->profiles().recordCount();
        dialogs.expectInput(kNameCaption, kNamePrompt, c.name).expectInput(kRemarkCaption, kRemarkPrompt, c.remark);
        if (!c.refusal.isEmpty())
            dialogs.expectMessage(c.refusal, c.caption);
        EXPECT_EQ(profiles->NewProfile(), c.refusal.isEmpty());
        dialogs.verify();
        // Only accepted cases add a row, so the loop ends with exactly two new profiles above ID
        // 9.
        EXPECT_EQ(profiles->profiles().recordCount(), before + (c.refusal.isEmpty() ? 1 : 0));
    }
    // The first new row is the Vollkasko case, and it is stored without the standard mark.
    QSqlQuery q = session.database().exec(
        "SELECT Profil_Name, Bemerkung, Standard_Profile FROM GA_Text_Profile WHERE ID > 9 ORDER BY ID");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "Kasko2");
    EXPECT_EQ(q.value(1).toString(), "Vollkasko");
    EXPECT_EQ(q.value(2).toInt(), 0);
}

TEST_F(TextProfilesTest, DeletingAProfileTakesItsBlocksAndKeepsItsOtherTexts)
{
    const QString caption = "Profil löschen ";
    const QString question = "Achtung!!! Wollen Sie das Profil 'Anderes' und alle zugehörigen Textbausteine "
                             "unwiederruflich wirklich löschen ?";
    // The active profile cannot be deleted at all. For profile 7, the answer No keeps the profile
    // and leaves all three profiles listed.
    standOnProfile(8);
    dialogs.expectMessage("Sie können kein aktives Profil löschen !", caption);
    EXPECT_FALSE(profiles->DeleteProfile());
    standOnProfile(7);
    dialogs.expectMessage(question, caption, Buttons::YesNo, Answer::No);
    EXPECT_FALSE(profiles->DeleteProfile());
    dialogs.verify();
    EXPECT_EQ(profiles->profiles().recordCount(), 3);

    dialogs.expectMessage(question, caption, Buttons::YesNo, Answer::Yes);
    ASSERT_TRUE(profiles->DeleteProfile());
    dialogs.verify();
    EXPECT_FALSE(profiles->profiles().locate("ID", 7));
    // Yes removes profile 7 and its Textbaustein row, but its Notizen row stays with id_Profile 7.
    EXPECT_EQ(allRows(), QStringList({"7:Notiz", "8:Textbaustein2", "8:Textbaustein3"}));
    // The page then lists the standard profile's blocks.
    EXPECT_EQ(blockNames(), QStringList({"Textbaustein2", "Textbaustein3"}));
}

TEST_F(TextProfilesTest, AProfileWhoseRowCannotGoKeepsItsBlocks)
{
    // The trigger aborts every delete on GA_Text_Profile, so the profile delete throws after it is
    // confirmed. All four text rows must survive, so the blocks are not removed when the profile
    // row cannot go.
    session.database().exec("CREATE TRIGGER keep BEFORE DELETE ON GA_Text_Profile "
                            "BEGIN SELECT RAISE(ABORT, 'gesperrt'); END");
    standOnProfile(7);
    dialogs.expectMessage("Achtung!!! Wollen Sie das Profil 'Anderes' und alle zugehörigen Textbausteine "
                          "unwiederruflich wirklich löschen ?",
                          "Profil löschen ", Buttons::YesNo, Answer::Yes);
    EXPECT_ANY_THROW(profiles->DeleteProfile());
    dialogs.verify();
    EXPECT_EQ(allRows(), QStringList({"7:Textbaustein1", "7:Notiz", "8:Textbaustein2", "8:Textbaustein3"}));
}

TEST_F(TextProfilesTest, BlocksAreAddedAndDeletedOnlyInTheStandardProfile)
{
    // While profile 7 is listed, adding and deleting a block are both refused, each with its own
    // message.
    standOnProfile(7);
    ASSERT_TRUE(standOnBlock("Textbaustein1"));
    dialogs.expectMessage(kNewRefusal, "Textbaustein hinzufügen fehlgeschlagen")
        .expectMessage(kDeleteRefusal, "Textbaustein löschen fehlgeschlagen");
    EXPECT_FALSE(profiles->NewTextBlock());
    EXPECT_FALSE(profiles->DeleteTextBlock());
    dialogs.verify();

    // The profile grid moved to the standard profile without a click: the
    // listed block is still the other profile's.
    ASSERT_TRUE(profiles->profiles().locate("ID", 8));
    // The delete is refused again, and all four rows remain.
    dialogs.expectMessage(kDeleteRefusal, "Textbaustein löschen fehlgeschlagen");
    EXPECT_FALSE(profiles->DeleteTextBlock());
    dialogs.verify();
    EXPECT_EQ(allRows().size(), 4);

    // After reloading, the listed block belongs to profile 8. No keeps it, and Yes deletes only
    // that row.
    profiles->ListProfileBlocks();
    ASSERT_TRUE(standOnBlock("Textbaustein3"));
    dialogs.expectMessage("Wollen Sie den Textbaustein Textbaustein3 wirklich löschene ?", "Textbaustein löschen",
                          Buttons::YesNo, Answer::No)
        .expectMessage("Wollen Sie den Textbaustein Textbaustein3 wirklich löschene ?", "Textbaustein löschen",
                       Buttons::YesNo, Answer::Yes);
    EXPECT_FALSE(profiles->DeleteTextBlock());
    EXPECT_TRUE(profiles->DeleteTextBlock());
    dialogs.verify();
    EXPECT_EQ(allRows(), QStringList({"7:Textbaustein1", "7:Notiz", "8:Textbaustein2"}));
}

TEST_F(TextProfilesTest, ANewBlockIsInactiveWithLayoutThePdfDocumentsTake)
{
    // The new block goes to the standard profile 8. Four rows exist and the highest number is 3,
    // so the name is max(3 + 1, 4 + 1), which is Textbaustein5. The heading becomes Beschreibung,
    // and the block starts inactive.
    dialogs.expectInput(kHeadingCaption, kHeadingPrompt, "Schadenhergang");
    ASSERT_TRUE(profiles->NewTextBlock());
    dialogs.verify();
    db::Table& blocks = profiles->blocks();
    EXPECT_EQ(blockNames(), QStringList({"Textbaustein2", "Textbaustein3", "Textbaustein5"}));
    EXPECT_EQ(profiles->CurrentBlockName(), "Textbaustein5");
    EXPECT_EQ(blocks.value("Beschreibung").toString(), "Schadenhergang");
    EXPECT_EQ(blocks.value("TTyp").toString(), "Textbaustein");
    EXPECT_EQ(blocks.value("id_Profile").toInt(), 8);
    EXPECT_FALSE(blocks.value("Aktiv").toBool());

    // The new row's layout fields fill a TextBausteinAttribute. Font size 10 and left alignment
    // are the values it starts with, and its left margin opens a PDF page that the block must be
    // written to successfully.
    TextBausteinAttribute block;
    block.name = blocks.value("name").toString();
    block.text = "Der Schaden entstand beim Rückwärtsfahren.";
    block.Schriftart = blocks.value("Schriftart").toString();
    block.Schriftgrad = blocks.value("Schriftgrad").toInt();
    block.Zeilenabstand = blocks.value("Zeilenabstand").toInt();
    block.Justierung = blocks.value("Justierung").toString();
    EXPECT_EQ(block.Schriftgrad, 10);
    EXPECT_EQ(block.Justierung, "linksbündig");
    PdfWriterState state;
    ASSERT_TRUE(state.document);
    NewPdfPage(state, blocks.value("Rand_Links").toInt());
    EXPECT_TRUE(WritePdfTextBlock(state, block));

    // An empty heading is taken, too.
    dialogs.expectInput(kHeadingCaption, kHeadingPrompt, std::nullopt);
    ASSERT_TRUE(profiles->NewTextBlock());
    EXPECT_EQ(profiles->CurrentBlockName(), "Textbaustein6");
    EXPECT_EQ(blocks.value("Beschreibung").toString(), "");
}

TEST_F(TextProfilesTest, DoubleClickSwitchesTheBlockOnAndOff)
{
    // ToggleTextBlock flips Aktiv of the current block. Profile 8's active count goes from 1 to 2
    // and back to 1, and the cursor stays on the same block.
    ASSERT_TRUE(standOnBlock("Textbaustein3"));
    EXPECT_EQ(ActiveTextBlocks(session, 8).size(), 1);
    ASSERT_TRUE(profiles->ToggleTextBlock());
    EXPECT_EQ(ActiveTextBlocks(session, 8).size(), 2);
    ASSERT_TRUE(profiles->ToggleTextBlock());
    EXPECT_EQ(ActiveTextBlocks(session, 8).size(), 1);
    EXPECT_EQ(profiles->CurrentBlockName(), "Textbaustein3");
}

TEST_F(TextProfilesTest, TheHeadingIsEditedInTheInputBoxOfThePage)
{
    ASSERT_TRUE(standOnBlock("Textbaustein3"));
    // HeadingBox describes an input box hosted on TBS_TextBlock with the single field
    // Beschreibung. Saving it through core::SaveInputBox with the box's row key writes the current
    // block's heading, and an empty return means success.
    const std::optional<core::InputBoxRequest> box = profiles->HeadingBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->caption, "Überschrift Textbaustein ändern");
    EXPECT_EQ(box->okCaption, "Speichern");
    EXPECT_EQ(box->noCaption, "verwerfen");
    EXPECT_EQ(box->hostPage, "TBS_TextBlock");
    EXPECT_EQ(box->saveMode, 1);
    const QVector<core::InputBoxField> fields = core::InputBoxFields(*box);
    ASSERT_EQ(fields.size(), 1);
    EXPECT_EQ(fields[0].label, "Beschreibung");
    EXPECT_EQ(core::SaveInputBox(*box, core::InputBoxRowKey(*box), fields, {"Besichtigung am Wohnort"}), "");
    QSqlQuery q = session.database().exec("SELECT Beschreibung FROM Texte_GA WHERE name = 'Textbaustein3'");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "Besichtigung am Wohnort");

    // With no block listed there is nothing to edit, so HeadingBox returns no request.
    session.database().exec("DELETE FROM Texte_GA WHERE id_Profile = 8");
    profiles->Show();
    EXPECT_FALSE(profiles->HeadingBox());
}

// A name carries one more than the highest number of any row, and never less
// than the rows count + 1.
TEST_F(FreshBase, BlockNamesNeverRepeatAfterDeletions)
{
    // Twelve names give a highest number of 12 and a count of 12, so the next is 13. After five
    // deletions the count is 7 but the highest number is still 12, so the next stays 13.
    for (int i = 1; i <= 12; ++i)
        session.database().exec("INSERT INTO Texte_GA (id_Profile, name, TTyp) VALUES (1, ?, 'Textbaustein')",
                                {QStringLiteral("Textbaustein%1").arg(i)});
    EXPECT_EQ(NextTextBlockName(session.database()), "Textbaustein13");
    session.database().exec("DELETE FROM Texte_GA WHERE name IN ('Textbaustein3', 'Textbaustein4', 'Textbaustein5', "
                            "'Textbaustein6', 'Textbaustein7')");
    EXPECT_EQ(NextTextBlockName(session.database()), "Textbaustein13");

    session.database().exec("DELETE FROM Texte_GA");
    // Three rows of any type and a highest number of 1 give max(1 + 1, 3 + 1), which is
    // Textbaustein4. Rows of other types count toward the row total.
    session.database().exec("INSERT INTO Texte_GA (name, TTyp) VALUES ('Beurteilung 1', 'Zustand'), "
                            "('Notiz', 'Notizen'), ('Textbaustein1', 'Textbaustein')");
    EXPECT_EQ(NextTextBlockName(session.database()), "Textbaustein4");
}

TEST_F(TextProfilesTest, TwelveBlocksFiveDeletedThroughThePageTheNextIsThirteen)
{
    // The same rule, applied through the page. Profile 8 gets twelve blocks and five are deleted
    // with DeleteTextBlock, leaving 7. The new block is still 13 because the highest number is 12,
    // and the page then lists 8 rows.
    session.database().exec("DELETE FROM Texte_GA");
    for (int i = 1; i <= 12; ++i)
        session.database().exec("INSERT INTO Texte_GA (id_Profile, name, TTyp) VALUES (8, ?, 'Textbaustein')",
                                {QStringLiteral("Textbaustein%1").arg(i)});
    profiles->Show();
    for (int i = 3; i <= 7; ++i) {
        const QString name = QStringLiteral("Textbaustein%1").arg(i);
        ASSERT_TRUE(standOnBlock(name));
        dialogs.expectMessage("Wollen Sie den Textbaustein " + name + " wirklich löschene ?", "Textbaustein löschen",
                              Buttons::YesNo, Answer::Yes);
        ASSERT_TRUE(profiles->DeleteTextBlock());
    }
    dialogs.expectInput(kHeadingCaption, kHeadingPrompt, "");
    ASSERT_TRUE(profiles->NewTextBlock());
    dialogs.verify();
    EXPECT_EQ(profiles->CurrentBlockName(), "Textbaustein13");
    EXPECT_EQ(profiles->blocks().recordCount(), 8);
}

TEST(TextBlockNumbers, TwoProgramsAddingAtOnceNeverTakeTheSameName)
{
    // Two copies of the helper program each add kEach blocks to the same base at once and print
    // the names they got.
    test::TempBase base;
    {
        db::Database db(base.mainDb());
        db.exec("DELETE FROM Texte_GA");
        db.exec("DELETE FROM GA_Text_Profile");
        db.exec("INSERT INTO GA_Text_Profile (ID, Profil_Name, Standard_Profile) VALUES (1, 'Standard', 1)");
    }
    constexpr int kEach = 25;
    const QList<QList<QByteArray>> printed =
        test::RunTwoAtOnce(QStringLiteral(ZAV_ADDTEXTBLOCKS_EXE), {base.mainDb(), QString::number(kEach)});
    ASSERT_EQ(printed.size(), 2);
    QStringList all;
    for (const QList<QByteArray>& lines : printed) {
        ASSERT_EQ(lines.size(), kEach);
        for (const QByteArray& line : lines)
            all << QString::fromUtf8(line);
    }
    QStringList expected;
    for (int n = 1; n <= 2 * kEach; ++n)
        expected << QStringLiteral("Textbaustein%1").arg(n);
    // Only the set of names matters, not which process took which number, so both lists are sorted
    // as strings. Together they must cover Textbaustein1 to 50 with no gap and no repeat.
    all.sort();
    expected.sort();
    EXPECT_EQ(all, expected);

    db::Database db(base.mainDb());
    // The table itself must hold 50 rows with 50 distinct names.
    QSqlQuery q = db.exec("SELECT count(DISTINCT name), count(*) FROM Texte_GA");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 2 * kEach);
    EXPECT_EQ(q.value(1).toInt(), 2 * kEach);
}

TEST(InsertMarkerAtCursor, PutsTheMarkerAtTheCursorAndKeepsTheSelectionBehindIt)
{
    struct Case {
        QString text;
        int cursor;
        QString field;
        MarkerKind kind;
        std::optional<QString> result;
    };
    // InsertMarkerAtCursor inserts " <<field>> " at the cursor, and a company setting gets the
    // "uni." prefix. A cursor past the end appends, a negative one prepends, and an empty field
    // name yields nullopt.
    const Case cases[] = {
        {"abc", 0, "Ort_AST", MarkerKind::ReportField, " <<Ort_AST>> abc"},
        {"abc", 3, "Ort_AST", MarkerKind::ReportField, "abc <<Ort_AST>> "},
        // "c" selected: the selection starts at 2 and stays after the marker.
        {"abc", 2, "Ort_AST", MarkerKind::ReportField, "ab <<Ort_AST>> c"},
        {"abc", 1, "Firma", MarkerKind::CompanySetting, "a <<uni.Firma>> bc"},
        {"", 0, "Firma", MarkerKind::CompanySetting, " <<uni.Firma>> "},
        {"abc", 99, "Ort_AST", MarkerKind::ReportField, "abc <<Ort_AST>> "},
        {"abc", -1, "Ort_AST", MarkerKind::ReportField, " <<Ort_AST>> abc"},
        {"Zeile 1\nZeile 2", 8, "Typ", MarkerKind::ReportField, "Zeile 1\n <<Typ>> Zeile 2"},
        {"abc", 1, "", MarkerKind::ReportField, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InsertMarkerAtCursor(c.text, c.cursor, c.field, c.kind), c.result)
            << c.text.toStdString() << " @" << c.cursor;
}

TEST_F(TextProfilesTest, AFooterCellGetsTheCompanyValueAndABlank)
{
    // Exactly one Fusszeile row exists, so the filtered table has that record current.
    session.database().exec("DELETE FROM System WHERE Feld = 'Fusszeile'");
    session.database().exec("INSERT INTO System (Feld, Typ, WertInteger, WertText) "
                            "VALUES ('Fusszeile', 'Benutzer-Konfiguration-Word', 3, 'Tel. ')");
    db::Table footer(session.database(), "System");
    footer.open();
    footer.setFilter(db::Filter::eq("Feld", "Fusszeile"));
    footer.setFiltered(true);
    ASSERT_EQ(footer.recordCount(), 1);

    // An integer cell is refused and keeps its value 3. For a text cell the value and one blank
    // are appended: "Tel. " becomes "Tel. <value> ", and an empty value still adds the blank. The
    // row is posted, leaving the table in Browse.
    EXPECT_FALSE(AppendFooterValue(footer, "WertInteger", "0341 2125480"));
    EXPECT_EQ(footer.value("WertInteger").toInt(), 3);
    EXPECT_TRUE(AppendFooterValue(footer, "WertText", "0341 2125480"));
    EXPECT_TRUE(AppendFooterValue(footer, "Beschreibung", ""));
    EXPECT_EQ(footer.state(), db::Table::State::Browse);
    QSqlQuery q = session.database().exec("SELECT WertText, Beschreibung FROM System WHERE Feld = 'Fusszeile'");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "Tel. 0341 2125480 ");
    EXPECT_EQ(q.value(1).toString(), " ");

    footer.setFilter(db::Filter::eq("Feld", "keine"));
    // With a filter that matches no row there is no record to append to, so the call returns
    // false.
    EXPECT_FALSE(AppendFooterValue(footer, "WertText", "x"));
}

}  // namespace
