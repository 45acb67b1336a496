#include "app/dbrepair.h"
#include "core/session.h"
#include "platform/db/database.h"
#include "support/scripteddialogs.h"
#include "support/sessionfixture.h"
#include "support/tempbase.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

using namespace zav::app;
using namespace zav::core;
using zav::db::Database;
using zav::test::RecordingProgress;
using zav::test::ScriptedDialogs;
using zav::test::TempBase;

namespace {

const QString kFailure = QStringLiteral("Fehler beim Reparieren der Datenbank: ");

class DbRepairTest : public zav::test::SessionFixture {
protected:
    DbRepairTest()
    {
        session.ConnectDatabase();
        session.database().exec(QStringLiteral(
            "INSERT INTO gafelder1 (GutachtenNr, KundenNr, Druckdatum, Kalkulation, Ort_AST) VALUES "
            "('GA000001', 1, '2024-01-31', 'Zeile 1\nZeile 2', 'Köln'), "
            "('GA000002', 1, NULL, NULL, 'O''Hara'), "
            "('VG000003', 2, '2024-02-01 10:30:00', '', NULL)"));
    }

    // Every column of every report, in key order.
    QStringList reports(Database& db, const QString& table = QStringLiteral("gafelder1"))
    {
        QSqlQuery q = db.exec(QStringLiteral("SELECT * FROM %1 ORDER BY Nr").arg(table));
        QStringList rows;
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values << (q.isNull(i) ? QStringLiteral("<null>") : q.value(i).toString());
            rows << values.join(u'|');
        }
        return rows;
    }

};

TEST_F(DbRepairTest, RewritesEveryReportFromAFreshBackupAndSaysHowMany)
{
    const QStringList before = reports(session.database());
    ASSERT_EQ(before.size(), 3);
    dialogs.expectMessage(
        QStringLiteral("Die Datenbank wurde repariert: 3 Gutachten aus gaBak.mdb zurückgeschrieben."), QString());
    EXPECT_TRUE(RepairDatabase(session));
    dialogs.verify();
    EXPECT_EQ(reports(session.database()), before);
    Database backup(base.file(QStringLiteral("gaBak.mdb")));
    EXPECT_EQ(reports(backup), before);
    EXPECT_FALSE(QFile::exists(base.file(QStringLiteral("gaBak.mdb.part"))));
}

TEST_F(DbRepairTest, AStaleBackupIsReplacedBeforeItIsUsed)
{
    // What a failed copy used to leave: an old backup holding other reports.
    QFile::copy(base.mainDb(), base.file(QStringLiteral("gaBak.mdb")));
    {
        Database stale(base.file(QStringLiteral("gaBak.mdb")));
        stale.exec(QStringLiteral("DELETE FROM gafelder1 WHERE Nr > 1"));
    }
    session.database().exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr) VALUES ('GA000004')"));
    const QStringList before = reports(session.database());
    EXPECT_EQ(RepairReportTable(session.database()), 4);
    // A second repair replaces the backup it attached the first time.
    session.database().exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr) VALUES ('GA000005')"));
    EXPECT_EQ(RepairReportTable(session.database()), 5);
    EXPECT_EQ(reports(session.database()).mid(0, 4), before);
}

TEST_F(DbRepairTest, AFailedBackupLeavesTheReportsUntouchedAndSaysWhy)
{
    // The backup cannot be written where a folder stands in its place.
    ASSERT_TRUE(QDir(base.dbDir()).mkdir(QStringLiteral("gaBak.mdb")));
    const QStringList before = reports(session.database());
    dialogs.expectMessage(kFailure + QStringLiteral("Die Sicherung \""), QString(), zav::ui::Buttons::Ok,
                          zav::ui::Answer::Ok, zav::ui::Icon::None, true);
    EXPECT_FALSE(RepairDatabase(session));
    dialogs.verify();
    EXPECT_EQ(reports(session.database()), before);
    EXPECT_FALSE(QFile::exists(base.file(QStringLiteral("gaBak.mdb.part"))));
}

}  // namespace
