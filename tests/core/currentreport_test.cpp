#include "core/currentreport.h"

#include "core/session.h"
#include "core/sqlhelpers.h"
#include "platform/db/database.h"
#include "platform/db/filter.h"
#include "platform/db/table.h"
#include "support/sessionfixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

using zav::core::CurrentReportNumber;
using zav::core::HaveCurrentReport;
using zav::db::Database;
using zav::db::Filter;
using zav::db::Table;

class CurrentReportTest : public zav::test::SessionFixture {
protected:
    void connectWith(const QString& rows)
    {
        {
            Database db(session.MainDbFile);
            db.exec("DELETE FROM gafelder1");
            if (!rows.isEmpty())
                db.exec("INSERT INTO gafelder1 (GutachtenNr, KundenNr) VALUES " + rows);
        }
        session.ConnectDatabase();
    }
    Table& reports() { return session.table(zav::db::kReports); }
};

// One rule for every subsystem: the current row of the report table, its number empty without one.
TEST_F(CurrentReportTest, TheCurrentRowOfTheReportTableIsTheCurrentReport)
{
    connectWith("('GA000001', 1), ('GA000002', 2)");
    EXPECT_TRUE(HaveCurrentReport(session));
    EXPECT_EQ(CurrentReportNumber(session), "GA000001");
    reports().moveTo(1);
    EXPECT_EQ(CurrentReportNumber(session), "GA000002");

    // A filter that leaves no row leaves no current report.
    zav::core::SetFilterAndCount(reports(), Filter::eq("GutachtenNr", "GA999999"));
    EXPECT_FALSE(HaveCurrentReport(session));
    EXPECT_EQ(CurrentReportNumber(session), "");
}

TEST_F(CurrentReportTest, NoRowsNoReportAndARowWithoutNumberIsOneWithAnEmptyNumber)
{
    connectWith({});
    EXPECT_FALSE(HaveCurrentReport(session));
    EXPECT_EQ(CurrentReportNumber(session), "");

    session.Disconnect();
    connectWith("(NULL, 3)");
    EXPECT_TRUE(HaveCurrentReport(session));
    EXPECT_EQ(CurrentReportNumber(session), "");
}

// Setting a report puts the table on it, filtered to it when its filter hides
// it; a number the table does not have leaves no report current.
TEST_F(CurrentReportTest, SettingTheCurrentReportPutsTheTableOnIt)
{
    connectWith("('GA000001', 1), ('GA000002', 2), ('GA000007', 12)");
    zav::core::SetCurrentReport(session, "GA000007", 12);
    EXPECT_EQ(session.CurrentGutachtenNr, "GA000007");
    EXPECT_EQ(session.CurrentKundenNr, 12);
    EXPECT_EQ(CurrentReportNumber(session), "GA000007");

    zav::core::SetFilterAndCount(reports(), Filter::eq("KundenNr", 1));
    zav::core::SetCurrentReport(session, "GA000002", 99);
    EXPECT_EQ(CurrentReportNumber(session), "GA000002");
    EXPECT_EQ(session.CurrentKundenNr, 2);  // the report's, not the caller's

    zav::core::SetCurrentReport(session, "GA999999", 5);
    EXPECT_EQ(session.CurrentGutachtenNr, "");
    EXPECT_EQ(session.CurrentKundenNr, 0);
    EXPECT_FALSE(HaveCurrentReport(session));
}

// A session that follows the table: whatever moves its row, the numbers name
// the report it stands on, and the pages hear of each new one once.
class FollowingSessionTest : public CurrentReportTest {
protected:
    void SetUp() override
    {
        connectWith("('GA000001', 1), ('GA000002', 2), ('GA000003', 2), ('GA000004', 3)");
        QObject::connect(&session.changes, &zav::core::ChangeNotifier::currentReportChanged,
                         [this] { told << session.CurrentGutachtenNr; });
        zav::core::FollowReportRow(session);
    }

    void expectOnePlace(const QString& report)
    {
        EXPECT_EQ(session.CurrentGutachtenNr, report);
        EXPECT_EQ(CurrentReportNumber(session), report);
    }

    QStringList told;
};

TEST_F(FollowingSessionTest, EveryMoveChoosesAndEveryNewListKeepsTheReportWhereItIsListed)
{
    expectOnePlace("GA000001");
    EXPECT_EQ(told, QStringList{"GA000001"});

    reports().moveTo(2);  // a click or key in any grid over the table
    expectOnePlace("GA000003");
    EXPECT_EQ(session.CurrentKundenNr, 2);
    reports().next();
    expectOnePlace("GA000004");

    // A filter that still lists the report stays on it; a sort too.
    zav::core::SetFilterAndCount(reports(), Filter::ne("KundenNr", 2));
    expectOnePlace("GA000004");
    reports().setSort("GutachtenNr DESC");
    expectOnePlace("GA000004");
    // One that hides it chooses the row it stands on; one that lists nothing, none.
    zav::core::SetFilterAndCount(reports(), Filter::eq("KundenNr", 2));
    expectOnePlace("GA000003");
    zav::core::SetFilterAndCount(reports(), Filter::eq("KundenNr", 77));
    expectOnePlace("");
    EXPECT_EQ(session.CurrentKundenNr, 0);
    reports().setFiltered(false);
    expectOnePlace("GA000004");  // the first row of the sort
    EXPECT_EQ(told, (QStringList{"GA000001", "GA000003", "GA000004", "GA000003", "", "GA000004"}));

    // Reopened (another workstation's rows), the table stays on the report.
    reports().moveTo(2);
    reports().reopen();
    expectOnePlace("GA000002");
}

TEST_F(FollowingSessionTest, AListChangedInStepsChoosesOnceWhereItEnds)
{
    told.clear();
    {
        zav::core::ReportListChange change(session);
        zav::core::SetFilterAndCount(reports(), Filter::eq("KundenNr", 2));
        reports().setSort("GutachtenNr DESC");
        reports().first();
        EXPECT_EQ(session.CurrentGutachtenNr, "GA000001");  // nothing chosen in between
        change.finish();
    }
    expectOnePlace("GA000003");
    EXPECT_EQ(told, QStringList{"GA000003"});

    // A loop over the list that keeps the report the user works on.
    told.clear();
    reports().setFiltered(false);
    expectOnePlace("GA000003");
    {
        zav::core::ReportListChange change(session, zav::core::ReportListChange::End::KeepCurrent);
        for (reports().first(); !reports().eof(); reports().next()) {
        }
    }
    expectOnePlace("GA000003");
    EXPECT_TRUE(told.isEmpty());
}

// Inside a write transaction nothing is chosen (the rows may yet be taken
// back); the choice follows once it is over.
TEST_F(FollowingSessionTest, AMoveInsideATransactionIsChosenOnceItIsOver)
{
    told.clear();
    {
        zav::db::Transaction transaction(session.database());
        session.database().exec("INSERT INTO gafelder1 (GutachtenNr, KundenNr) VALUES ('GA000009', 4)");
        reports().refresh();
        reports().last();
        EXPECT_TRUE(told.isEmpty());
        // Rolled back: the row the table showed is gone again.
    }
    reports().refresh();
    QCoreApplication::processEvents();
    expectOnePlace("GA000001");
    EXPECT_TRUE(told.isEmpty());

    {
        zav::db::Transaction transaction(session.database());
        reports().moveTo(3);
        EXPECT_EQ(session.CurrentGutachtenNr, "GA000001");
        // A long step lets the window paint: nothing is told meanwhile.
        QCoreApplication::processEvents();
        EXPECT_TRUE(told.isEmpty());
        transaction.commit();
    }
    // Told once the transaction is over, at the choice's next look.
    QElapsedTimer waited;
    waited.start();
    while (told.isEmpty() && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    expectOnePlace("GA000004");
    EXPECT_EQ(told, QStringList{"GA000004"});
}

}  // namespace
