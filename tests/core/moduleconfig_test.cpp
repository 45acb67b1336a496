/*
 * Tests the module configuration: scrambled tab and button flags, the two fixed page lists,
 * reading and saving flags in the System table, and one visibility rule. That rule combines flags,
 * restricted users and the admin lock. Pure functions are tested directly. The store tests use a
 * connected session and its system table. Flags are strings of '0' and '1' indexed by the page's
 * position in MainModulePages or ReportModulePages. The stored form can be read back even when
 * saving is refused.
 */
#include "core/moduleconfig.h"
#include "core/passwordhash.h"
#include "core/session.h"
#include "core/sqlhelpers.h"
#include "core/systemstore.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "support/scripteddialogs.h"
#include "support/sessionfixture.h"
#include "support/tempbase.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace zav::core;
using zav::db::Table;
using zav::test::RecordingProgress;
using zav::test::ScriptedDialogs;
using zav::test::TempBase;

namespace {

TEST(ModuleConfig, TabFlagsAreStoredEightScrambledCharactersPerPage)
{
    // Two flags give 32 hex digits, sixteen bytes, so each page takes eight stored characters.
    EXPECT_EQ(ToWindows1252(EncodeTabFlags(QStringLiteral("10"))), QByteArray::fromHex("CECECFCFCECECECFCECECFCFCECECECE"));
    EXPECT_EQ(DecodeTabFlags(EncodeTabFlags(QStringLiteral("1101"))), QStringLiteral("1101"));
    EXPECT_EQ(DecodeTabFlags(QString()), QString());
}

TEST(ModuleConfig, TabShownFollowsValidFlagsAndShowsEveryPageOtherwise)
{
    struct Case {
        const char* flags;
        int position;
        bool shown;
    };
    // Only a string of just '0' and '1' is used position by position, and a position past its end
    // is hidden. An empty string or one with any other character shows every page.
    const Case cases[] = {
        {"1101", 0, true}, {"1101", 2, false}, {"1101", 3, true},
        {"1101", 4, false},  // beyond valid flags: hidden
        {"", 0, true},       // missing or empty: every page
        {"", 12, true},
        {"1121", 0, true},  // another character than 0 and 1: every page
        {"1121", 2, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TabShown(QString::fromLatin1(c.flags), c.position), c.shown) << c.flags << " @" << c.position;
}

TEST(ModuleConfig, PageListsHaveTheFlagOrderOfBothPageControls)
{
    // The main list has 13 pages and the report list 16, matching the lengths of the X5 and X6
    // flag strings.
    ASSERT_EQ(MainModulePages().size(), 13);
    ASSERT_EQ(ReportModulePages().size(), 16);
    EXPECT_EQ(MainModulePages().at(9).name, QStringLiteral("HelpPage"));
    EXPECT_EQ(MainModulePages().at(11).name, kAdminPage);
    EXPECT_EQ(ReportModulePages().at(7).caption, QStringLiteral("Status"));
    EXPECT_EQ(ReportModulePages().at(15).name, QStringLiteral("TBS_Archiv"));
    // A field without pages gives an empty list.
    EXPECT_TRUE(ModulePagesOf(QStringLiteral("X7")).isEmpty());
    // The optional boxes come in flag order, with CTR2 ahead of CTR1.
    EXPECT_EQ(OptionalButtonBoxes(), (QStringList{QStringLiteral("EN_CB_CTR2"), QStringLiteral("EN_CB_CTR1"),
                                                  QStringLiteral("EN_CB_CTR3"), QStringLiteral("EN_CB_CTR4")}));
}

class ModuleConfigStoreTest : public zav::test::SessionFixture {
protected:
    ModuleConfigStoreTest()
    {
        session.ConnectDatabase();
    }

    // The session's System table, which every store call here reads and writes.
    Table& uni() { return session.system(); }

};

// The program puts nothing on "Mahnungen", "Rechnungen" and "Verwaltung", so a
// new base does not offer them.
TEST_F(ModuleConfigStoreTest, TheSeedOffersEveryPageButTheEmptyOnesAndEveryOptionalControl)
{
    // The main seed has zeros at positions 2, 6 and 10, and every report page and optional control
    // is on. Reading X20 as tab flags gives nothing.
    EXPECT_EQ(ReadTabFlags(uni(), QStringLiteral("X5")), QStringLiteral("1101110111011"));
    EXPECT_EQ(ReadTabFlags(uni(), QStringLiteral("X6")), QString(16, u'1'));
    EXPECT_EQ(ReadButtonFlags(uni()), QStringLiteral("1111"));
    EXPECT_EQ(ReadTabFlags(uni(), QStringLiteral("X20")), QString());
}

TEST_F(ModuleConfigStoreTest, SavedFlagsReadBackAndAreStoredAsBytes)
{
    const QString flags = QStringLiteral("1101000000000001");
    const QString stored = SaveTabFlags(uni(), QStringLiteral("X6"), flags);
    // Sixteen flags are stored as 128 characters, eight per flag.
    EXPECT_EQ(stored.size(), 128);
    EXPECT_EQ(ReadTabFlags(uni(), QStringLiteral("X6")), flags);
    // Button flags are saved as the Scramble of the flag string, and that scrambled text is also
    // returned.
    EXPECT_EQ(SaveButtonFlags(uni(), QStringLiteral("1000")), Scramble(QStringLiteral("1000")));
    EXPECT_EQ(ReadButtonFlags(uni()), QStringLiteral("1000"));
    QSqlQuery q = session.database().exec(
        QStringLiteral("SELECT typeof(WertText), hex(WertText) FROM System WHERE Feld = 'X20'"));
    ASSERT_TRUE(q.next());
    // The button field holds a blob of four bytes for four flags, not text.
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("blob"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("CECFCFCF"));
    // Saving must not leave a filter on the shared System table.
    EXPECT_FALSE(uni().isFiltered());
}

TEST_F(ModuleConfigStoreTest, SavingWithoutARowOfTypSystem3WritesNothing)
{
    // Changing the row's Typ behind the table's back needs ReopenAdoTable so the table sees the
    // new value.
    session.database().exec(QStringLiteral("UPDATE System SET Typ = 'Anders' WHERE Feld = 'X5'"));
    ReopenAdoTable(uni());
    // Saving needs a row with the expected Typ; without one it writes nothing and returns an empty
    // string.
    EXPECT_EQ(SaveTabFlags(uni(), QStringLiteral("X5"), QStringLiteral("0000000000001")), QString());
    // The row of another Typ is still read.
    EXPECT_EQ(ReadTabFlags(uni(), QStringLiteral("X5")), QStringLiteral("1101110111011"));
}

}  // namespace

TEST(PageVisibility, OneRuleForFlagsUserLevelAndLock)
{
    const QString allMain(13, u'1');
    const QString allReport(16, u'1');
    // Position 7 of the main flags is off.
    const QString noTest = QStringLiteral("1111111011111");     // TBS_Test off
    // Position 12 of the report flags is off.
    const QString noBroker = QStringLiteral("1111111111101111");  // TBS_Vermittler off
    struct Case {
        const char* what;
        QString mainFlags, reportFlags;
        bool restricted, unlocked;
        const char* name;
        bool shown;
    };
    // Flags decide each page, and a restricted user also loses the invoice, archive and notes
    // pages. The admin page follows only the lock: hidden while locked even with its flag on,
    // shown when unlocked even with its flag off or the user restricted.
    const Case cases[] = {
        {"flags show", allMain, allReport, false, false, "TBS_Test", true},
        {"flags hide", noTest, allReport, false, false, "TBS_Test", false},
        {"restricted, flags hide the test tab", noTest, allReport, true, false, "TBS_Test", false},
        {"restricted, flags hide the broker page", allMain, noBroker, true, false, "TBS_Vermittler", false},
        {"restricted, flags show", allMain, allReport, true, false, "TBS_Vermittler", true},
        {"restricted loses invoices", allMain, allReport, true, false, "TBS_Rechnungen", false},
        {"restricted loses the archive", allMain, allReport, true, false, "TBS_Archiv", false},
        {"restricted loses the notes page", allMain, allReport, true, false, "TBS_Notizen", false},
        {"unrestricted keeps the notes page", allMain, allReport, false, false, "TBS_Notizen", true},
        {"admin page locked, flag on", allMain, allReport, false, false, "TBS_Admin", false},
        {"admin page unlocked", allMain, allReport, true, true, "TBS_Admin", true},
        {"admin page unlocked, flag off", QStringLiteral("1111111111101"), allReport, false, true, "TBS_Admin", true},
        {"invalid flags show every page", QStringLiteral("x"), allReport, false, false, "TBS_Mahnungen", true},
    };
    for (const Case& c : cases) {
        const PageVisibility v = ComputePageVisibility(c.mainFlags, c.reportFlags, c.restricted, c.unlocked);
        ASSERT_TRUE(v.pages.contains(QString::fromLatin1(c.name))) << c.what;
        EXPECT_EQ(v.pages.value(QString::fromLatin1(c.name)), c.shown) << c.what;
    }
    const PageVisibility restricted = ComputePageVisibility(allMain, allReport, true, false);
    for (const char* control : {"CallMsWord", "Druck", "BT_Menu_Activation", "BT_Menu_DeActivation"}) {
        // The default of true makes a control missing from the map count as shown, so only an
        // explicit false passes.
        EXPECT_FALSE(restricted.controls.value(QString::fromLatin1(control), true)) << control;
        EXPECT_TRUE(ComputePageVisibility(allMain, allReport, false, false).controls.value(QString::fromLatin1(control)))
            << control;
    }
}

TEST(PageVisibility, FlagsFromTicksCountAPageWithoutABoxAsShown)
{
    const QHash<QString, bool> ticked = {{QStringLiteral("TBS_Kundenliste"), false},
                                         {QStringLiteral("TBS_Texte"), true}};
    // Kundenliste is at position 0 and unticked. Texte is ticked, and every page without an entry
    // counts as shown, giving a 0 followed by twelve 1s.
    EXPECT_EQ(TabFlagsFromChecks(MainModulePages(), ticked), QStringLiteral("0111111111111"));
}

TEST(NewPassword, OneSetOfTextsForEveryForm)
{
    // An empty pair is reported as empty, not as mismatched; equal non-empty passwords give an
    // empty string, meaning no problem.
    EXPECT_EQ(NewPasswordProblem(QString(), QString()), QStringLiteral("Das Passwort darf nicht leer sein."));
    EXPECT_EQ(NewPasswordProblem(QStringLiteral("a"), QStringLiteral("b")),
              QStringLiteral("Die beiden Passwörter stimmen nicht überein."));
    EXPECT_TRUE(NewPasswordProblem(QStringLiteral("a"), QStringLiteral("a")).isEmpty());
}
