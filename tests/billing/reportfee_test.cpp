/*
 * Tests Calc_GA_Gebuehr, which computes a report's fee from the GA_Gebuehr classes, the tax rate
 * and the report's invoice items. It writes net fee, tax, gross fee, claim and Feld3 back to
 * gafelder1. The table of cases rebuilds the fee table, one report and its items for each case,
 * calls the function, and reads the five columns back. Further tests cover a current report with
 * unposted edits in its component, refusals that show a warning and write nothing, the seeded fee
 * table and tax rate, and RecalcOfferFeeTotals on Angebote.
 */
#include "billing/reportfee.h"

#include "platform/db/database.h"
#include "platform/db/table.h"
#include "support/sessionfixture.h"

#include <QSqlQuery>

namespace zav::billing {
namespace {

using test::SessionFixture;

// One fee class: the upper bound of the base amount and the gross fee for bases below it.
struct Class {
    double bound;
    double gross;
};

struct FeeCase {
    const char* name;
    QVector<Class> table;  // in stored order
    double grossTotal;     // Gesamtbetrag_Brutto
    double replacement;    // Wiederbeschaffungswert
    double repairNet;      // Reparaturkosten_Netto
    double diminished;     // Wertminderung
    qint64 invoiceNumber;
    QVector<double> items;  // Summe_pos of the items carrying the report's invoice number
    double paid;            // Zahlungseingang
    FeeMode mode;
    const char* typedNet;
    // expected
    double feeNet, tax, gross, claim;
    const char* feld3;
};

const QVector<Class> kTwoClasses{{1000, 250}, {2000, 350}};

// The amounts are exact cents: 392,25 and 28,60 where a single-precision
// computation gives 392.24 and 28.59, and net + tax = gross in every row.
const FeeCase kCases[] = {
    {"class_by_repair_cost", kTwoClasses, 0, 0, 1500, 0, 7, {}, 0, FeeMode::FeeTable, "",
     294.12, 55.88, 350.00, 350.00, "294,12"},
    {"one_item", kTwoClasses, 0, 0, 1500, 0, 7, {35.50}, 0, FeeMode::FeeTable, "",
     294.12, 62.63, 392.25, 392.25, "329,62"},
    {"base_equal_to_a_bound_takes_the_next_class", kTwoClasses, 0, 0, 900, 100, 7, {}, 0, FeeMode::FeeTable, "",
     294.12, 55.88, 350.00, 350.00, "294,12"},
    {"base_above_every_bound_takes_the_last_row", kTwoClasses, 0, 0, 2500, 0, 7, {}, 0, FeeMode::FeeTable, "",
     294.12, 55.88, 350.00, 350.00, "294,12"},
    {"total_equal_to_replacement_value_uses_repair_cost", kTwoClasses, 5000, 5000, 800, 100, 7, {}, 0,
     FeeMode::FeeTable, "", 210.08, 39.92, 250.00, 250.00, "210,08"},
    {"total_above_replacement_value_uses_replacement_value", kTwoClasses, 6000, 900, 5000, 0, 7, {}, 0,
     FeeMode::FeeTable, "", 210.08, 39.92, 250.00, 250.00, "210,08"},
    {"payments_received_make_a_negative_claim", kTwoClasses, 0, 0, 1500, 0, 7, {}, 400, FeeMode::FeeTable, "",
     294.12, 55.88, 350.00, -50.00, "294,12"},
    {"typed_net_fee", kTwoClasses, 0, 0, 1500, 0, 7, {}, 0, FeeMode::TypedNet, "150,50",
     150.50, 28.60, 179.10, 179.10, "150,50"},
    {"typed_net_fee_with_grouping_and_item", kTwoClasses, 0, 0, 1500, 0, 7, {10}, 100, FeeMode::TypedNet,
     "1.234,5", 1234.50, 236.46, 1480.96, 1380.96, "1244,50"},
    {"table_gross_rounds_up_a_cent", {{1000, 200.01}}, 0, 0, 500, 0, 7, {}, 0, FeeMode::FeeTable, "",
     168.08, 31.94, 200.02, 200.02, "168,08"},
    {"rows_stored_out_of_order_are_read_by_bound", {{2000, 350}, {1000, 250}}, 0, 0, 500, 0, 7, {}, 0,
     FeeMode::FeeTable, "", 210.08, 39.92, 250.00, 250.00, "210,08"},
    {"invoice_number_0_takes_no_items", kTwoClasses, 0, 0, 1500, 0, 0, {35.50}, 0, FeeMode::FeeTable, "",
     294.12, 55.88, 350.00, 350.00, "294,12"},
};

class ReportFee : public SessionFixture {
protected:
    void SetUp() override { session.ConnectDatabase(); }

    QSqlQuery exec(const QString& sql, const QVariantList& values = {})
    {
        return session.database().exec(sql, values);
    }

    void setFeeTable(const QVector<Class>& classes)
    {
        // Clears the seeded classes so each case sees only its own.
        exec(QStringLiteral("DELETE FROM GA_Gebuehr"));
        for (const Class& c : classes)
            exec(QStringLiteral("INSERT INTO GA_Gebuehr (Reparaturkosten_Brutto, Gutachtengebuehr_Brutto) VALUES (?, ?)"),
                 {c.bound, c.gross});
    }

    void addReport(const FeeCase& c)
    {
        exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr, Gesamtbetrag_Brutto, Wiederbeschaffungswert, "
                            "Reparaturkosten_Netto, Wertminderung, Rechnungsnummer, Zahlungseingang) "
                            "VALUES ('GA000001', ?, ?, ?, ?, ?, ?)"),
             {c.grossTotal, c.replacement, c.repairNet, c.diminished, c.invoiceNumber, c.paid});
        for (double item : c.items)
            exec(QStringLiteral("INSERT INTO Rechnungsdetails (Rechnungsnummer, Summe_pos) VALUES (?, ?)"),
                 {c.invoiceNumber, item});
        // Another report's item never counts.
        exec(QStringLiteral("INSERT INTO Rechnungsdetails (Rechnungsnummer, Summe_pos) VALUES (99, 1000)"));
    }

    QVariantList feeColumns(const QString& nr = QStringLiteral("GA000001"))
    {
        QSqlQuery q = exec(QStringLiteral("SELECT Gebuehr_Netto, Gebuehr_Steuer, Gebuehr_Brutto, Forderung, Feld3 "
                                          "FROM gafelder1 WHERE GutachtenNr = ?"),
                           {nr});
        // A failed next() is recorded as a failure, but the values are still returned (null then).
        EXPECT_TRUE(q.next());
        return {q.value(0), q.value(1), q.value(2), q.value(3), q.value(4)};
    }
};

TEST_F(ReportFee, TableOfCases)
{
    for (const FeeCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each case starts from empty report and item tables.
        exec(QStringLiteral("DELETE FROM gafelder1"));
        exec(QStringLiteral("DELETE FROM Rechnungsdetails"));
        setFeeTable(c.table);
        addReport(c);

        ASSERT_TRUE(Calc_GA_Gebuehr(session, QStringLiteral("GA000001"), c.mode, QString::fromUtf8(c.typedNet)));

        const QVariantList fee = feeColumns();
        EXPECT_DOUBLE_EQ(fee[0].toDouble(), c.feeNet);
        EXPECT_DOUBLE_EQ(fee[1].toDouble(), c.tax);
        EXPECT_DOUBLE_EQ(fee[2].toDouble(), c.gross);
        EXPECT_DOUBLE_EQ(fee[3].toDouble(), c.claim);
        EXPECT_EQ(fee[4].toString(), QString::fromUtf8(c.feld3));
        // net + tax = gross
        const Money net = Money::fromDouble(QString::fromUtf8(c.feld3).replace(u',', u'.').toDouble());
        EXPECT_EQ(net + Money::fromDouble(fee[1].toDouble()), Money::fromDouble(fee[2].toDouble()));
    }
}

TEST_F(ReportFee, CurrentReportIsWrittenThroughItsComponentWithPendingEdits)
{
    setFeeTable(kTwoClasses);
    addReport(kCases[0]);
    db::Table& report = session.table(zav::db::kReports);
    report.reopen();
    ASSERT_TRUE(report.locate(QStringLiteral("GutachtenNr"), QStringLiteral("GA000001")));
    // The edit is left pending so the test shows the calculation uses the component's unposted
    // value: repair 500 gives the 1000 class, 250 gross.
    report.edit();
    report.setValue(QStringLiteral("Reparaturkosten_Netto"), 500.0);  // typed, not yet posted

    ASSERT_TRUE(Calc_GA_Gebuehr(session, QStringLiteral("GA000001")));

    // The pending edit ends up posted and the component is back in Browse.
    EXPECT_EQ(report.state(), db::Table::State::Browse);
    EXPECT_DOUBLE_EQ(report.value(QStringLiteral("Gebuehr_Brutto")).toDouble(), 250.00);
    // The database row holds the same figures as the component, so the write went through.
    EXPECT_DOUBLE_EQ(feeColumns()[2].toDouble(), 250.00);
    EXPECT_DOUBLE_EQ(feeColumns()[0].toDouble(), 210.08);
}

struct FailureCase {
    const char* name;
    bool dropTaxRate;
    bool emptyTable;
    const char* nr;
    FeeMode mode;
    const char* typed;
    QString message;
    const char* otherReport;  // a second report row with this number, or none
};

TEST_F(ReportFee, RefusalsWriteNothing)
{
    // An empty report number is refused as not found even beside a row whose number is empty. The
    // two GA000003 cases refuse a report other than the first row without touching either row.
    const FailureCase cases[] = {
        {"empty_fee_table", false, true, "GA000001", FeeMode::FeeTable, "", kEmptyFeeTable, nullptr},
        {"unknown_report", false, false, "GA000002", FeeMode::FeeTable, "", kReportNotFound.arg("GA000002"), nullptr},
        {"typed_text_no_number", false, false, "GA000001", FeeMode::TypedNet, "15O,50", kBadNetFee.arg("15O,50"),
         nullptr},
        // The report is read from the table, not through the current row; no read stays open through the message.
        {"empty_number_beside_a_row_without_number", false, false, "", FeeMode::FeeTable, "",
         kReportNotFound.arg(""), ""},
        {"typed_text_for_a_report_not_current", false, false, "GA000003", FeeMode::TypedNet, "15O,50",
         kBadNetFee.arg("15O,50"), "GA000003"},
        {"empty_fee_table_for_a_report_not_current", false, true, "GA000003", FeeMode::FeeTable, "", kEmptyFeeTable,
         "GA000003"},
        // last: the rate stays deleted
        {"no_tax_rate", true, false, "GA000001", FeeMode::FeeTable, "", kNoTaxRate, nullptr},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("DELETE FROM gafelder1"));
        setFeeTable(c.emptyTable ? QVector<Class>{} : kTwoClasses);
        addReport(kCases[0]);
        if (c.otherReport)
            exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr) VALUES (?)"), {QString::fromUtf8(c.otherReport)});
        // Every report row gets sentinel values so any partial write would show.
        exec(QStringLiteral("UPDATE gafelder1 SET Gebuehr_Brutto = 1, Feld3 = 'alt'"));
        // The deleted rate is not restored within the loop, which is why this case comes last.
        if (c.dropTaxRate)
            exec(QStringLiteral("DELETE FROM System WHERE Feld = 'Steuersatz1'"));
        // Each refusal must show exactly this warning with the fee caption; verify() checks it
        // appeared.
        dialogs.expectMessage(c.message, kFeeCaption, ui::Buttons::Ok, ui::Answer::Ok, ui::Icon::Warning);

        EXPECT_FALSE(Calc_GA_Gebuehr(session, QString::fromUtf8(c.nr), c.mode, QString::fromUtf8(c.typed)));

        dialogs.verify();
        EXPECT_DOUBLE_EQ(feeColumns()[2].toDouble(), 1.0);
        EXPECT_EQ(feeColumns()[4].toString(), QStringLiteral("alt"));
        if (c.otherReport) {
            EXPECT_DOUBLE_EQ(feeColumns(QString::fromUtf8(c.otherReport))[2].toDouble(), 1.0);
            EXPECT_EQ(feeColumns(QString::fromUtf8(c.otherReport))[4].toString(), QStringLiteral("alt"));
        }
    }
}

TEST_F(ReportFee, SeededFeeTableAndTaxRate)
{
    // Checks the seeded defaults: rate 19, at least ten classes, bounds strictly increasing and
    // gross fees never falling.
    EXPECT_EQ(ReadTaxRate(session), 19);
    const QVector<FeeClass> classes = ReadFeeTable(session);
    ASSERT_GE(classes.size(), 10);
    for (int i = 1; i < classes.size(); ++i) {
        EXPECT_LT(classes[i - 1].bound, classes[i].bound);
        EXPECT_LE(classes[i - 1].gross, classes[i].gross);
    }
}

TEST_F(ReportFee, OfferTotals)
{
    struct OfferCase {
        const char* name;
        double net, storedGross, storedTax;
        double gross, tax, claim;
    } const cases[] = {
        {"stored_gross_equal_writes_nothing", 100, 119, 5, 119, 5, 0},
        {"stored_gross_0", 100, 0, 0, 119, 19, 119},
        {"gross_cut_toward_zero", 10.07, 0, 0, 11.98, 1.91, 11.98},
    };
    for (const OfferCase& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("DELETE FROM Angebote"));
        exec(QStringLiteral("INSERT INTO Angebote (GutachtenNr, Gebuehr_Netto, Gebuehr_Brutto, Gebuehr_Steuer, "
                            "Forderung) VALUES ('AG000001', ?, ?, ?, 0)"),
             {c.net, c.storedGross, c.storedTax});
        db::Table& offers = session.table(zav::db::kOffers);
        // Reopened so the offers component shows the row just inserted, which the recalculation
        // works on.
        offers.reopen();

        ASSERT_TRUE(RecalcOfferFeeTotals(session));

        QSqlQuery q = exec(QStringLiteral("SELECT Gebuehr_Brutto, Gebuehr_Steuer, Forderung FROM Angebote"));
        ASSERT_TRUE(q.next());
        EXPECT_DOUBLE_EQ(q.value(0).toDouble(), c.gross);
        EXPECT_DOUBLE_EQ(q.value(1).toDouble(), c.tax);
        EXPECT_DOUBLE_EQ(q.value(2).toDouble(), c.claim);
    }
}

}  // namespace
}  // namespace zav::billing
