#include "casefile/reportselection.h"

#include "core/session.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "support/sessionfixture.h"
#include "support/tablebycomponent.h"

#include <gtest/gtest.h>

using namespace zav::casefile;
using zav::db::Database;
using zav::db::Table;

namespace {

// Two customers; customer 1 has GA000012 (printed later) and GA000007
// (printed first), customer 2 has VG000020 and a report without number.
// Every dependent table holds rows of several reports.
class ReportSelectionTest : public zav::test::SessionFixture {
protected:
    void SetUp() override
    {
        Database db(session.MainDbFile);
        db.exec("INSERT INTO Kunden (KundenNr, Nachname_Anspruchsteller_AST) VALUES (1, 'Berger'), (2, 'Adam'), "
                "(3, 'Ohne')");
        db.exec("INSERT INTO gafelder1 (Nr, GutachtenNr, KundenNr, Druckdatum, Rechnungsnummer, Status) VALUES "
                "(1, 'GA000012', 1, '2024-03-02', 240302101, 5), (2, 'GA000007', 1, '2024-01-15', 240115101, 11), "
                "(3, 'VG000020', 2, '2024-02-01', NULL, 3), (4, '', 2, '2024-01-01', 240101101, 0)");
        db.exec("INSERT INTO Regulierungsverlauf (id, GutachtenNr, Ereignis) VALUES (10, 'GA000012', 'Auftrag'), "
                "(11, 'GA000012', 'Versand'), (12, 'GA000007', 'Auftrag')");
        db.exec("INSERT INTO Dokumente (id, Dokumentpfad) VALUES (10, 'a.pdf'), (10, 'b.pdf'), (11, 'c.pdf'), "
                "(12, 'd.pdf')");
        db.exec("INSERT INTO Buchungen_Lexware (ID, Belegdatum, GAZuordnung, Buchungstext) VALUES "
                "(1, '2024-03-10', 'GA000012', 'Zahlung'), (2, '2024-03-05', 'GA0000123', 'laenger'), "
                "(3, '2024-03-01', 'GA000007', 'andere'), (4, '2024-03-02', 'Vermittlerprovision', 'VM'), "
                "(5, '2024-03-03', '', 'offen'), (6, '2024-03-04', 'ga000012', 'klein'), "
                "(7, '2024-03-06', 'Teilzahlung GA000012', 'teil'), (8, '2024-03-07', 'GA000011 GA000012', 'zwei'), "
                "(9, '2024-03-08', 'GA00001 2', 'getrennt')");
        db.exec("INSERT INTO EmailSent (GANr, subject) VALUES ('GA000012', 'a'), ('GA000007', 'b'), "
                "('GA000012', 'c')");
        db.exec("INSERT INTO Rechnungsdetails (Rechnungsnummer, Artikelbeschreibung) VALUES (240302101, 'x'), "
                "(240115101, 'y'), (0, 'ohne Nummer'), (240101101, 'z')");
        session.ConnectDatabase();
        session.database().exec("INSERT INTO temp.tblBilderBLOB2ktmp (Ganummer, Bildbeschriftung) VALUES "
                                "('GA000007', 'p1'), ('GA000012', 'p2'), ('GA000007RP', 'p3')");
    }

    Table& t(const char* component)
    {
        return session.table(zav::test::TableByComponent(QString::fromLatin1(component)));
    }

    // The values of `column` over the rows the table shows, in its order.
    QStringList shown(const char* component, const char* column)
    {
        Table& table = t(component);
        QStringList values;
        for (int row = 0; row < table.recordCount(); ++row)
            values << table.valueAt(row, table.fieldIndex(QString::fromLatin1(column))).toString();
        return values;
    }

    void onReport(const char* gaNr)
    {
        ASSERT_TRUE(t("gafelder1").locate("GutachtenNr", QString::fromLatin1(gaNr)));
    }
};

// The selection cascade: which table, by which key, filtered to what.
TEST_F(ReportSelectionTest, SelectingAReportFiltersEveryDependentTable)
{
    onReport("GA000012");
    ASSERT_EQ(SelectReport(session), std::optional<int>(5));
    EXPECT_EQ(session.CurrentGutachtenNr, "GA000012");
    EXPECT_EQ(session.CurrentKundenNr, 1);

    struct Row {
        const char* table;
        const char* key;
        QStringList rows;  // the key column of what the table shows
    };
    const Row cascade[] = {
        {"Kunden", "KundenNr", {"1"}},
        {"Regulierungsverlauf", "id", {"10", "11"}},
        {"Dokumente", "Dokumentpfad", {"a.pdf", "b.pdf"}},  // of the first event, id 10
        // Holds the number anywhere, ignoring case, in booking-date order.
        {"Buchungen_Lexware", "ID", {"6", "2", "7", "8", "1"}},
        {"EmailSent", "subject", {"a", "c"}},
        {"Rechnungsdetails", "Artikelbeschreibung", {"x"}},
    };
    for (const Row& row : cascade) {
        SCOPED_TRACE(row.table);
        EXPECT_TRUE(t(row.table).isFiltered());
        EXPECT_EQ(shown(row.table, row.key), row.rows);
    }
    // The report list itself stays as it was.
    EXPECT_FALSE(t("gafelder1").isFiltered());
    EXPECT_EQ(t("gafelder1").value("GutachtenNr").toString(), "GA000012");
}

TEST_F(ReportSelectionTest, AReportWithoutHistoryOrInvoiceNumberFiltersToZero)
{
    onReport("VG000020");
    ASSERT_EQ(SelectReport(session), std::optional<int>(3));
    EXPECT_EQ(shown("Regulierungsverlauf", "id"), QStringList());
    EXPECT_EQ(t("Dokumente").filter().describe(), "id = 0");
    EXPECT_EQ(shown("Dokumente", "Dokumentpfad"), QStringList());
    EXPECT_EQ(shown("Rechnungsdetails", "Artikelbeschreibung"), QStringList{"ohne Nummer"});
}

TEST_F(ReportSelectionTest, AReportWithoutNumberOnlyBecomesCurrentAndFiltersItsCustomer)
{
    onReport("GA000012");
    SelectReport(session);
    ASSERT_TRUE(t("gafelder1").locate("Nr", 4));
    EXPECT_EQ(SelectReport(session), std::nullopt);
    EXPECT_EQ(session.CurrentGutachtenNr, "");
    EXPECT_EQ(session.CurrentKundenNr, 2);
    EXPECT_EQ(shown("Kunden", "KundenNr"), QStringList{"2"});
    // Every report-number filter stays on GA000012.
    EXPECT_EQ(shown("Regulierungsverlauf", "id"), (QStringList{"10", "11"}));
    EXPECT_EQ(shown("EmailSent", "subject"), (QStringList{"a", "c"}));
}

TEST_F(ReportSelectionTest, AnEmptyReportListAsksToCreateOne)
{
    Database(session.MainDbFile).exec("DELETE FROM gafelder1");
    t("gafelder1").reopen();
    dialogs.expectMessage("Für diesen Kunden existiert noch kein Gutachten. Wollen Sie ein Gutachten manuell "
                          "anlegen ",
                          "Kein Gutachten angelegt !");
    EXPECT_EQ(SelectReport(session), std::nullopt);
    dialogs.verify();
    EXPECT_FALSE(t("Kunden").isFiltered());
}

TEST_F(ReportSelectionTest, SelectingACustomerShowsItsEarliestReport)
{
    ASSERT_TRUE(t("Kunden").locate("KundenNr", 1));
    session.CurrentGutachtenNr = "VG000020";
    session.CurrentKundenNr = 2;
    ASSERT_TRUE(SelectCustomer(session));
    EXPECT_EQ(shown("gafelder1", "GutachtenNr"), (QStringList{"GA000007", "GA000012"}));
    EXPECT_EQ(t("gafelder1").value("GutachtenNr").toString(), "GA000007");
    EXPECT_EQ(shown("Rechnungsdetails", "Artikelbeschreibung"), QStringList{"y"});
    EXPECT_EQ(shown("TblBilderTmp", "Bildbeschriftung"), QStringList{"p1"});
    EXPECT_EQ(shown("EmailSent", "subject"), QStringList{"b"});
    EXPECT_EQ(shown("Regulierungsverlauf", "id"), QStringList{"12"});
    // The report the grid stands on is the current report, with its documents and bookings.
    EXPECT_EQ(session.CurrentGutachtenNr, "GA000007");
    EXPECT_EQ(session.CurrentKundenNr, 1);
    EXPECT_TRUE(t("Dokumente").isFiltered());
    EXPECT_FALSE(t("Buchungen_Lexware").filter().isEmpty());
}

TEST_F(ReportSelectionTest, ACustomerWhoseFirstReportHasNoNumberKeepsTheHistoryFilter)
{
    onReport("GA000012");
    SelectReport(session);
    t("Kunden").setFiltered(false);
    ASSERT_TRUE(t("Kunden").locate("KundenNr", 2));
    ASSERT_TRUE(SelectCustomer(session));
    EXPECT_EQ(t("gafelder1").value("Nr").toInt(), 4);
    EXPECT_EQ(shown("Rechnungsdetails", "Artikelbeschreibung"), QStringList{"z"});
    EXPECT_EQ(t("TblBilderTmp").filter().describe(), "Ganummer = ''");
    EXPECT_EQ(shown("EmailSent", "subject"), QStringList());
    EXPECT_EQ(shown("Regulierungsverlauf", "id"), (QStringList{"10", "11"}));
}

TEST_F(ReportSelectionTest, ACustomerWithoutReportsGetsTheMessageAndAllReports)
{
    ASSERT_TRUE(t("Kunden").locate("KundenNr", 3));
    dialogs.expectMessage("Kein Gutachten vorhanden", "KundenNr=3");
    EXPECT_FALSE(SelectCustomer(session));
    dialogs.verify();
    EXPECT_FALSE(t("gafelder1").isFiltered());
    EXPECT_EQ(t("gafelder1").recordCount(), 4);
    EXPECT_FALSE(t("Rechnungsdetails").isFiltered());
}

TEST_F(ReportSelectionTest, KeysInTheCustomerGridMakeTheReportsFollow)
{
    ASSERT_TRUE(t("Kunden").locate("KundenNr", 2));
    FollowCustomerKeys(session);
    EXPECT_EQ(shown("gafelder1", "Nr"), (QStringList{"3", "4"}));
}

TEST_F(ReportSelectionTest, TheReportTabFiltersTheHistoryOfTheCurrentRow)
{
    onReport("GA000007");
    FilterHistoryOfReport(session);
    EXPECT_EQ(shown("Regulierungsverlauf", "id"), QStringList{"12"});
    EXPECT_EQ(shown("Dokumente", "Dokumentpfad"), QStringList{"d.pdf"});
}

TEST_F(ReportSelectionTest, FilterOffLeavesTheLastCustomerAndReportCurrent)
{
    onReport("GA000012");
    SelectReport(session);
    ClearListFilters(session);
    EXPECT_FALSE(t("Kunden").isFiltered());
    EXPECT_FALSE(t("gafelder1").isFiltered());
    EXPECT_EQ(t("Kunden").value("KundenNr").toInt(), 3);
    EXPECT_EQ(t("gafelder1").value("Nr").toInt(), 4);
}

TEST_F(ReportSelectionTest, SearchHintSwitchesTheListFiltersOffAndKeepsThem)
{
    onReport("GA000012");
    SelectReport(session);
    dialogs.expectMessage("Für eine Suche klicken Sie in der Tabelle auf den jeweiligen Spaltentitel...!",
                          "Suche...");
    ShowSearchHint(session);
    dialogs.verify();
    EXPECT_FALSE(t("Kunden").isFiltered());
    EXPECT_EQ(t("Kunden").filter().describe(), "KundenNr = 1");
}

TEST_F(ReportSelectionTest, FilterCustomerOfReportShowsTheCurrentReportsCustomer)
{
    session.CurrentKundenNr = 2;
    FilterCustomerOfReport(session);
    EXPECT_EQ(shown("Kunden", "KundenNr"), QStringList{"2"});
    EXPECT_EQ(t("Kunden").value("KundenNr").toInt(), 2);
}

}  // namespace
