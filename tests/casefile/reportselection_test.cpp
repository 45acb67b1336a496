/*
 * Drives the selection cascade on a session fixture. Selecting a report or customer row must
 * filter each dependent table (customer, history, documents, bookings, sent e-mails, invoice
 * lines, pictures) by the right key, set CurrentGutachtenNr and CurrentKundenNr, and leave the
 * report list itself alone. The fixture seeds the main database file before ConnectDatabase, then
 * fills a temp table that exists only on the connection. A second fixture builds thousands of
 * bookings from a fixed seed and checks, report by report, that the bookings the selection shows
 * equal those a LIKE filter finds.
 */
#include "casefile/reportselection.h"

#include "core/session.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "support/sessionfixture.h"
#include "support/tablebycomponent.h"

#include <QDate>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <random>

using namespace zav::casefile;
using zav::db::Database;
using zav::db::Table;

namespace {

// Two customers; customer 1 has GA000012 (printed later) and GA000007
// (printed first), customer 2 has VG000020 and a report without number.
// Every dependent table holds rows of several reports.
class ReportSelectionTest : public zav::test::SessionFixture {
protected:
    // Rows are written through a separate Database on the file before ConnectDatabase, so the
    // session's tables find them present when they open.
    void SetUp() override
    {
        Database db(session.MainDbFile);
        db.exec("INSERT INTO Kunden (KundenNr, Nachname_Anspruchsteller_AST) VALUES (1, 'Berger'), (2, 'Adam'), "
                "(3, 'Ohne')");
        // Druckdatum order matters. For customer 1, GA000007 (2024-01-15) comes before GA000012
        // (2024-03-02). For customer 2, the unnumbered Nr 4 (2024-01-01) comes before VG000020
        // (2024-02-01). VG000020 has a NULL invoice number, and Nr 4 has an empty GutachtenNr.
        db.exec("INSERT INTO gafelder1 (Nr, GutachtenNr, KundenNr, Druckdatum, Rechnungsnummer, Status) VALUES "
                "(1, 'GA000012', 1, '2024-03-02', 240302101, 5), (2, 'GA000007', 1, '2024-01-15', 240115101, 11), "
                "(3, 'VG000020', 2, '2024-02-01', NULL, 3), (4, '', 2, '2024-01-01', 240101101, 0)");
        db.exec("INSERT INTO Regulierungsverlauf (id, GutachtenNr, Ereignis) VALUES (10, 'GA000012', 'Auftrag'), "
                "(11, 'GA000012', 'Versand'), (12, 'GA000007', 'Auftrag')");
        // Dokumente.id holds a history event id: event 10 owns a.pdf and b.pdf, event 11 owns
        // c.pdf and event 12 owns d.pdf.
        db.exec("INSERT INTO Dokumente (id, Dokumentpfad) VALUES (10, 'a.pdf'), (10, 'b.pdf'), (11, 'c.pdf'), "
                "(12, 'd.pdf')");
        // GAZuordnung forms of GA000012: exact (1), inside a longer number (2), lower case (6),
        // after text (7), beside another number (8) and split by a space (9). The other rows
        // belong to another report or to none. By Belegdatum the matches run 6, 2, 7, 8, 1.
        db.exec("INSERT INTO Buchungen_Lexware (ID, Belegdatum, GAZuordnung, Buchungstext) VALUES "
                "(1, '2024-03-10', 'GA000012', 'Zahlung'), (2, '2024-03-05', 'GA0000123', 'laenger'), "
                "(3, '2024-03-01', 'GA000007', 'andere'), (4, '2024-03-02', 'Vermittlerprovision', 'VM'), "
                "(5, '2024-03-03', '', 'offen'), (6, '2024-03-04', 'ga000012', 'klein'), "
                "(7, '2024-03-06', 'Teilzahlung GA000012', 'teil'), (8, '2024-03-07', 'GA000011 GA000012', 'zwei'), "
                "(9, '2024-03-08', 'GA00001 2', 'getrennt')");
        db.exec("INSERT INTO EmailSent (GANr, subject) VALUES ('GA000012', 'a'), ('GA000007', 'b'), "
                "('GA000012', 'c')");
        // The row with Rechnungsnummer 0 is the one a report with a NULL invoice number shows, as
        // the VG000020 test checks.
        db.exec("INSERT INTO Rechnungsdetails (Rechnungsnummer, Artikelbeschreibung) VALUES (240302101, 'x'), "
                "(240115101, 'y'), (0, 'ohne Nummer'), (240101101, 'z')");
        session.ConnectDatabase();
        // The picture table lives in the temp schema of the session connection, so it can only be
        // filled after ConnectDatabase. GA000007RP checks that the picture filter matches the
        // whole number, not a prefix.
        session.database().exec("INSERT INTO temp.tblBilderBLOB2ktmp (Ganummer, Bildbeschriftung) VALUES "
                                "('GA000007', 'p1'), ('GA000012', 'p2'), ('GA000007RP', 'p3')");
    }

    // Looks up a session table by its component name through the test helper.
    Table& t(const char* component)
    {
        return session.table(zav::test::TableByComponent(QString::fromLatin1(component)));
    }

    // The values of `column` over the rows the table shows, in its order.
    QStringList shown(const char* component, const char* column)
    {
        Table& table = t(component);
        QStringList values;
        // Reads rows through recordCount and valueAt, so only the rows that pass the table's
        // current filter are listed.
        for (int row = 0; row < table.recordCount(); ++row)
            values << table.valueAt(row, table.fieldIndex(QString::fromLatin1(column))).toString();
        return values;
    }

    // SelectReport reads the report grid's current row; if locate fails, the test stops before
    // anything is selected.
    void onReport(const char* gaNr)
    {
        ASSERT_TRUE(t("gafelder1").locate("GutachtenNr", QString::fromLatin1(gaNr)));
    }
};

// The selection cascade: which table, by which key, filtered to what.
TEST_F(ReportSelectionTest, SelectingAReportFiltersEveryDependentTable)
{
    onReport("GA000012");
    // The returned value is the report's Status, which is 5 for GA000012.
    ASSERT_EQ(SelectReport(session), std::optional<int>(5));
    EXPECT_EQ(session.CurrentGutachtenNr, "GA000012");
    EXPECT_EQ(session.CurrentKundenNr, 1);

    struct Row {
        const char* table;
        const char* key;
        QStringList rows;  // the key column of what the table shows
    };
    // Documents follow only the first history event shown, so c.pdf of event 11 stays out.
    // Bookings leave out ID 9, where a space splits the number, and ID 3, which holds another
    // report.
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
        // Tags any failure in this loop with the table it came from.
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
    // VG000020 has no history, so the documents filter becomes id = 0. Its NULL invoice number
    // matches the invoice row stored with 0.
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
    // Nr 4 has an empty GutachtenNr, so SelectReport returns no status and changes only the
    // current customer. Filters keyed by report number keep GA000012's rows from the previous
    // selection.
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
    // The rows are deleted behind the table's back, so the table must be reopened before the
    // selection can see an empty list.
    Database(session.MainDbFile).exec("DELETE FROM gafelder1");
    t("gafelder1").reopen();
    // The expected dialog must match text and caption exactly, trailing space included; verify
    // fails if it was not shown.
    dialogs.expectMessage("Für diesen Kunden existiert noch kein Gutachten. Wollen Sie ein Gutachten manuell "
                          "anlegen ",
                          "Kein Gutachten angelegt !");
    EXPECT_EQ(SelectReport(session), std::nullopt);
    dialogs.verify();
    // With no report to select, nothing cascades, so the customer table stays unfiltered.
    EXPECT_FALSE(t("Kunden").isFiltered());
}

TEST_F(ReportSelectionTest, SelectingACustomerShowsItsEarliestReport)
{
    ASSERT_TRUE(t("Kunden").locate("KundenNr", 1));
    // The current values are first set to another customer's report, so the checks below prove
    // that SelectCustomer replaces them.
    session.CurrentGutachtenNr = "VG000020";
    session.CurrentKundenNr = 2;
    ASSERT_TRUE(SelectCustomer(session));
    // The report list is filtered to customer 1 and ordered by Druckdatum, so the grid lands on
    // GA000007. Invoice y, picture p1 (not p3 of GA000007RP), e-mail b and history 12 all follow
    // that report.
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
    // Customer 2's earliest report is Nr 4 (2024-01-01), which has no number. The invoice and
    // picture filters still apply with the empty number, e-mails show nothing, and the history
    // filter stays on GA000012.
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
    // Customer 3 has no report. After the message, the report list stays unfiltered with all four
    // rows, and the invoice lines are not filtered.
    EXPECT_FALSE(SelectCustomer(session));
    dialogs.verify();
    EXPECT_FALSE(t("gafelder1").isFiltered());
    EXPECT_EQ(t("gafelder1").recordCount(), 4);
    EXPECT_FALSE(t("Rechnungsdetails").isFiltered());
}

TEST_F(ReportSelectionTest, KeysInTheCustomerGridMakeTheReportsFollow)
{
    ASSERT_TRUE(t("Kunden").locate("KundenNr", 2));
    // The report list follows the customer row the grid stands on, here customer 2 with reports 3
    // and 4.
    FollowCustomerKeys(session);
    EXPECT_EQ(shown("gafelder1", "Nr"), (QStringList{"3", "4"}));
}

TEST_F(ReportSelectionTest, TheReportTabFiltersTheHistoryOfTheCurrentRow)
{
    onReport("GA000007");
    // Filters the history by the current report row without running the rest of the cascade;
    // documents again follow the first event shown, 12.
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
    // Once the filters are off, the tables stand on customer 3 and report Nr 4, the last rows of
    // each, not on the rows selected before.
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
    // The filter is switched off but its expression is kept, so switching it on again restores
    // KundenNr = 1.
    EXPECT_EQ(t("Kunden").filter().describe(), "KundenNr = 1");
}

TEST_F(ReportSelectionTest, FilterCustomerOfReportShowsTheCurrentReportsCustomer)
{
    session.CurrentKundenNr = 2;
    // The customer comes from CurrentKundenNr, not from the grid row, and the customer table moves
    // onto it.
    FilterCustomerOfReport(session);
    EXPECT_EQ(shown("Kunden", "KundenNr"), QStringList{"2"});
    EXPECT_EQ(t("Kunden").value("KundenNr").toInt(), 2);
}

// On a base of many bookings and reports, the bookings a report's selection
// shows are, for every report, exactly those the program's LIKE finds by
// reading every assignment: a number inside a longer one, lower case, a
// folded letter, several numbers in one assignment, report numbers that are
// no letters-and-digits number, a report made or renumbered after its
// bookings were stored, and assignments written after the connection, by the
// grid's table and by SQL.
class BookingsOfEveryReport : public zav::test::SessionFixture {
protected:
    // The IDs of the bookings the selection shows for the current row of `gafelder1`.
    QList<qint64> selected()
    {
        // Each call runs the whole cascade. A report without a number returns no value, and this
        // expectation then fails.
        EXPECT_TRUE(SelectReport(session).has_value());
        Table& bookings = session.table(zav::db::kBookings);
        QList<qint64> ids;
        for (int row = 0; row < bookings.recordCount(); ++row)
            ids << bookings.valueAt(row, bookings.fieldIndex("ID")).toLongLong();
        // Both sides are sorted, so the comparison ignores the booking-date order the selection
        // uses.
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // The IDs the program's LIKE finds reading every assignment.
    QList<qint64> byLike(const QString& number)
    {
        // A fresh table on the same connection, independent of the session's booking table and its
        // filter.
        Table all(session.database(), "Buchungen_Lexware");
        all.setFilter(zav::db::Filter::like("GAZuordnung", number));
        all.setFiltered(true);
        all.open();
        QList<qint64> ids;
        for (int row = 0; row < all.recordCount(); ++row)
            ids << all.valueAt(row, all.fieldIndex("ID")).toLongLong();
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // Every report selected in turn; returns how many showed bookings.
    int expectEveryReportShowsWhatLikeFinds()
    {
        Table& reports = session.table(zav::db::kReports);
        // A filter left by the previous selection would hide report rows, so the report list is
        // unfiltered first. The customer table is unfiltered after each step for the same reason.
        reports.setFiltered(false);
        int withBookings = 0;
        for (int row = 0; row < reports.recordCount(); ++row) {
            reports.moveTo(row);
            const QString number = reports.value("GutachtenNr").toString();
            const QList<qint64> expected = byLike(number);
            EXPECT_EQ(selected(), expected) << number.toStdString();
            // Counts the reports with at least one match, so the caller can check that the
            // comparison did not pass on empty sets.
            withBookings += expected.isEmpty() ? 0 : 1;
            session.table(zav::db::kCustomers).setFiltered(false);
        }
        return withBookings;
    }
};

TEST_F(BookingsOfEveryReport, EqualTheProgramsLikeOnEveryReport)
{
    // Forty 4s give a report number far longer than the usual eight characters.
    const QString longNumber = "GA" + QString(40, u'4');
    {
        Database db(session.MainDbFile);
        QStringList reports;
        for (int r = 1; r <= 300; ++r)
            reports << QStringLiteral("GA%1").arg(r, 6, 10, QChar(u'0'));
        // Unusual numbers beside the 300 regular ones: another prefix, a dashed form, lower case,
        // a first letter outside ASCII, the long number, a short one, a trailing letter, and an
        // underscore, which in SQL LIKE matches any single character.
        reports << "VG000020" << "26-0001" << "ga000400" << QStringLiteral("\u212AA000001") << longNumber << "G1"
                << "GA000012a" << "GA_00001";
        for (const QString& nr : reports)
            db.exec("INSERT INTO gafelder1 (GutachtenNr, KundenNr) VALUES (?, 1)", {nr});
        // Assignments as offices type them, and as the matching writes them.
        const std::function<QString(const QString&, int)> forms[] = {
            [](const QString& nr, int) { return nr; },
            [](const QString& nr, int) { return nr.toLower(); },
            [](const QString& nr, int) { return "Teilzahlung " + nr; },
            [](const QString& nr, int n) { return nr + " GA" + QString::number(n % 300 + 1).rightJustified(6, u'0'); },
            [](const QString& nr, int n) { return nr + QString::number(n % 10); },  // a longer number
            [](const QString& nr, int) { return "X" + nr; },
            [](const QString& nr, int) { return nr.left(5) + " " + nr.mid(5); },
            [](const QString& nr, int) { return QString(nr).replace(u'G', u'g') + "abc"; },
            [](const QString& nr, int) { return QString(nr).replace(0, 1, QStringLiteral("\u212A")); },
            [](const QString&, int) { return QString(); },
            [](const QString&, int) { return QStringLiteral("Vermittlerprovision"); },
            [](const QString&, int n) { return QStringLiteral("GA9%1").arg(n % 7, 5, 10, QChar(u'0')); },
        };
        // A fixed seed makes the 3000 bookings, their reports and their forms the same on every
        // run.
        std::mt19937 random(91);
        // One transaction stops the 3000 inserts from committing one by one.
        zav::db::Transaction transaction(db);
        for (int b = 1; b <= 3000; ++b) {
            const QString nr = reports[int(random() % quint32(reports.size()))];
            // Some forms depend on the booking number. n % 300 + 1 adds a second regular number,
            // so booking 301 gets GA000002. n % 10 appends a digit, which makes the report number
            // a prefix of a longer one.
            const QString text = forms[random() % std::size(forms)](nr, b);
            db.exec("INSERT INTO Buchungen_Lexware (ID, Belegdatum, GAZuordnung) VALUES (?, '2024-03-01', ?)",
                    {b, text});
        }
        transaction.commit();
    }
    session.ConnectDatabase();
    // Nearly ten bookings fall on each of the 308 reports, so more than 250 must show some
    // bookings; this keeps the check from passing on empty results.
    EXPECT_GT(expectEveryReportShowsWhatLikeFinds(), 250);

    // Reports made and renumbered after their bookings were stored, and
    // assignments written since: by the grid's table and by SQL.
    Database& db = session.database();
    db.exec("INSERT INTO gafelder1 (GutachtenNr, KundenNr) VALUES ('GA900003', 1), ('GA900005', 1)");
    // GA000100 becomes GA900001, then GA000101 takes the number GA000100. Bookings stored for the
    // old GA000100 must now show on the former GA000101.
    db.exec("UPDATE gafelder1 SET GutachtenNr = 'GA900001' WHERE GutachtenNr = 'GA000100'");
    db.exec("UPDATE gafelder1 SET GutachtenNr = 'GA000100' WHERE GutachtenNr = 'GA000101'");
    Table& bookings = session.table(zav::db::kBookings);
    bookings.setFiltered(false);
    bookings.first();
    // Edits through the session's booking table and through SQL, both made after connecting, must
    // be seen by the next selection.
    bookings.editRecord({{"GAZuordnung", "Teilzahlung GA900005"}});
    bookings.next();
    bookings.remove();
    // A lower-case GA900003 beside GA000007 gives that new report a booking written through the
    // grid.
    bookings.appendRecord({{"Belegdatum", QDate(2024, 4, 1)}, {"GAZuordnung", "ga900003 + GA000007"}});
    db.exec("UPDATE Buchungen_Lexware SET GAZuordnung = 'GA000200' WHERE ID BETWEEN 100 AND 120");
    db.exec("DELETE FROM Buchungen_Lexware WHERE ID BETWEEN 200 AND 230");
    // The report table is reopened so the rows added and renumbered by SQL are listed.
    session.table(zav::db::kReports).reopen();
    expectEveryReportShowsWhatLikeFinds();
    for (const char* nr : {"GA900001", "GA900003", "GA900005", "GA000100"}) {
        ASSERT_TRUE(session.table(zav::db::kReports).locate("GutachtenNr", QString::fromLatin1(nr))) << nr;
        // Each new or renumbered report number must show at least one booking.
        EXPECT_FALSE(selected().isEmpty()) << nr;
    }
}

}  // namespace
