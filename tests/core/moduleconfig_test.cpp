#include "core/moduleconfig.h"
#include "core/session.h"
#include "core/sqlhelpers.h"
#include "core/systemstore.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "support/scripteddialogs.h"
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
    ASSERT_EQ(MainModulePages().size(), 13);
    ASSERT_EQ(ReportModulePages().size(), 16);
    EXPECT_EQ(MainModulePages().at(9).name, QStringLiteral("HelpPage"));
    EXPECT_EQ(MainModulePages().at(11).name, kAdminPage);
    EXPECT_EQ(ReportModulePages().at(7).caption, QStringLiteral("Status"));
    EXPECT_EQ(ReportModulePages().at(15).name, QStringLiteral("TBS_Archiv"));
    EXPECT_TRUE(ModulePagesOf(QStringLiteral("X7")).isEmpty());
    EXPECT_EQ(OptionalButtonBoxes(), (QStringList{QStringLiteral("EN_CB_CTR2"), QStringLiteral("EN_CB_CTR1"),
                                                  QStringLiteral("EN_CB_CTR3"), QStringLiteral("EN_CB_CTR4")}));
}

class ModuleConfigStoreTest : public ::testing::Test {
protected:
    ModuleConfigStoreTest()
    {
        session.SetDatabaseFolder(base.dbDir());
        session.ConnectDatabase();
    }

    Table& uni() { return session.system(); }

    TempBase base;
    ScriptedDialogs dialogs;
    RecordingProgress progress;
    Session session{dialogs, progress};
};

TEST_F(ModuleConfigStoreTest, TheSeedOffersEveryPageAndEveryOptionalControl)
{
    EXPECT_EQ(ReadTabFlags(uni(), QStringLiteral("X5")), QString(13, u'1'));
    EXPECT_EQ(ReadTabFlags(uni(), QStringLiteral("X6")), QString(16, u'1'));
    EXPECT_EQ(ReadButtonFlags(uni()), QStringLiteral("1111"));
    EXPECT_EQ(ReadTabFlags(uni(), QStringLiteral("X20")), QString());
}

TEST_F(ModuleConfigStoreTest, SavedFlagsReadBackAndAreStoredAsBytes)
{
    const QString flags = QStringLiteral("1101000000000001");
    const QString stored = SaveTabFlags(uni(), QStringLiteral("X6"), flags);
    EXPECT_EQ(stored.size(), 128);
    EXPECT_EQ(ReadTabFlags(uni(), QStringLiteral("X6")), flags);
    EXPECT_EQ(SaveButtonFlags(uni(), QStringLiteral("1000")), Scramble(QStringLiteral("1000")));
    EXPECT_EQ(ReadButtonFlags(uni()), QStringLiteral("1000"));
    QSqlQuery q = session.database().exec(
        QStringLiteral("SELECT typeof(WertText), hex(WertText) FROM System WHERE Feld = 'X20'"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("blob"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("CECFCFCF"));
    EXPECT_FALSE(uni().isFiltered());
}

TEST_F(ModuleConfigStoreTest, SavingWithoutARowOfTypSystem3WritesNothing)
{
    session.database().exec(QStringLiteral("UPDATE System SET Typ = 'Anders' WHERE Feld = 'X5'"));
    ReopenAdoTable(uni());
    EXPECT_EQ(SaveTabFlags(uni(), QStringLiteral("X5"), QStringLiteral("0000000000001")), QString());
    // The row of another Typ is still read.
    EXPECT_EQ(ReadTabFlags(uni(), QStringLiteral("X5")), QString(13, u'1'));
}

}  // namespace
