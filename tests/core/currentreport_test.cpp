#include "core/currentreport.h"

#include "core/session.h"
#include "core/sqlhelpers.h"
#include "platform/db/database.h"
#include "platform/db/filter.h"
#include "platform/db/table.h"
#include "support/sessionfixture.h"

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

TEST_F(CurrentReportTest, SettingTheCurrentReportWritesNumberAndCustomerAndClearsWithEmpty)
{
    zav::core::SetCurrentReport(session, "GA000007", 12);
    EXPECT_EQ(session.CurrentGutachtenNr, "GA000007");
    EXPECT_EQ(session.CurrentKundenNr, 12);
    zav::core::SetCurrentReport(session, {}, 0);
    EXPECT_EQ(session.CurrentGutachtenNr, "");
    EXPECT_EQ(session.CurrentKundenNr, 0);
}

}  // namespace
