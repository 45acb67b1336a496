#include "core/session.h"
#include "core/systemstore.h"
#include "photos/picturedb.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "support/scripteddialogs.h"
#include "support/sessionfixture.h"
#include "support/tempbase.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <gtest/gtest.h>

using zav::core::Session;
using zav::core::SessionExit;
using zav::photos::GetPicDBName;
using zav::photos::kPicDbRollOverSize;
using zav::photos::RollOverPicDB;
using zav::test::RecordingProgress;
using zav::test::ScriptedDialogs;
using zav::test::TempBase;

namespace {

class PictureDbTest : public zav::test::SessionFixture {
protected:
    PictureDbTest()
    {
        session.ConnectDatabase();
    }

    // Points the DBPIC row at picture database `number` and makes that file a
    // sparse file of `size` bytes (the roll-over only looks at the size).
    void newestOfSize(int number, qint64 size)
    {
        setPicDb(QStringLiteral("gaPic"), number);
        QFile file(base.file(QStringLiteral("gaPic%1.mdb").arg(number)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_TRUE(file.resize(size));
    }

    void setPicDb(const QString& base, int number)
    {
        session.database().exec(
            QStringLiteral("UPDATE System SET WertText = ?, WertInteger = ? WHERE Feld = 'DBPIC'"), {base, number});
        session.system().reopen();
    }

    int newestNumber()
    {
        QSqlQuery q = session.database().exec(QStringLiteral("SELECT WertInteger FROM System WHERE Feld = 'DBPIC'"));
        return q.next() ? q.value(0).toInt() : -1;
    }

};

TEST_F(PictureDbTest, ADatabaseUpToTheLimitStaysTheNewest)
{
    newestOfSize(3, kPicDbRollOverSize);
    RollOverPicDB(session);
    EXPECT_EQ(newestNumber(), 3);
    EXPECT_FALSE(QFileInfo::exists(base.file(QStringLiteral("gaPic4.mdb"))));
}

TEST_F(PictureDbTest, ADatabaseBeyondTheLimitStartsTheNextFromTheTemplate)
{
    newestOfSize(3, kPicDbRollOverSize + 1);
    // A leftover of an earlier attempt is replaced by the template.
    QFile leftover(base.file(QStringLiteral("gaPic4.mdb")));
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.write("leftover");
    leftover.close();

    RollOverPicDB(session);
    EXPECT_EQ(newestNumber(), 4);
    QFile made(base.file(QStringLiteral("gaPic4.mdb")));
    QFile templ(base.file(QStringLiteral("gaPicDefault.mdb")));
    ASSERT_TRUE(made.open(QIODevice::ReadOnly));
    ASSERT_TRUE(templ.open(QIODevice::ReadOnly));
    EXPECT_EQ(made.readAll(), templ.readAll());
    EXPECT_EQ(GetPicDBName(session, true), QStringLiteral("gaPic4"));
}

TEST_F(PictureDbTest, AMissingTemplateOnlyWarns)
{
    newestOfSize(5, kPicDbRollOverSize + 1);
    ASSERT_TRUE(QFile::remove(base.file(QStringLiteral("gaPicDefault.mdb"))));
    dialogs.expectMessage(QStringLiteral("Bilder - Default-Datenbank nicht gefunden !"),
                          QStringLiteral("Bilder können nicht gespeichert werden"));
    RollOverPicDB(session);
    EXPECT_EQ(newestNumber(), 5);
    EXPECT_TRUE(exitCodes.isEmpty());
}

TEST_F(PictureDbTest, AMissingNewestDatabaseEndsTheProgram)
{
    for (const auto& [name, number] : {std::pair{QStringLiteral("gaPic"), 7},
                                       std::pair{QStringLiteral("../Test/gaPic"), 0},
                                       std::pair{QString(), 0}}) {
        setPicDb(name, number);
        dialogs.expectMessage(QStringLiteral("Bilder - Datenbank nicht gefunden !"),
                              QStringLiteral("Fehler bei der Initialisierung"));
        EXPECT_THROW(RollOverPicDB(session), SessionExit) << name.toStdString();
    }
    EXPECT_EQ(exitCodes, (QVector<int>{1, 1, 1}));

    // A ".mdb" in the configured name is ignored for the file as for the SQL name.
    setPicDb(QStringLiteral("gaPic.mdb"), 0);
    RollOverPicDB(session);
    EXPECT_EQ(session.GetCurrentPicDBName(), QStringLiteral("gaPic0.mdb"));
}

TEST_F(PictureDbTest, TheSqlNameDropsTheExtensionAndAddsTheNumber)
{
    setPicDb(QStringLiteral("gaPic.mdb"), 12);
    EXPECT_EQ(GetPicDBName(session, true), QStringLiteral("gaPic12"));
    EXPECT_EQ(GetPicDBName(session, false), QStringLiteral("gaPic"));
    session.database().exec(QStringLiteral("DELETE FROM System WHERE Feld = 'DBPIC'"));
    session.system().reopen();
    EXPECT_EQ(GetPicDBName(session, true), QStringLiteral("0"));
}

}  // namespace
