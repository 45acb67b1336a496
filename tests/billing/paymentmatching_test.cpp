/*
 * Checks the matching of incoming bank bookings in Buchungen_Lexware against reports in gafelder1.
 * It covers the automatic run, key extraction, the multi-key text search, and the hand-driven
 * book, assign, undo, reset, confirm and note actions. The fixture seeds both tables with raw SQL,
 * reopens the shared tables, and reads results back as pipe- and colon-joined strings, so each
 * outcome is one string comparison. Dialog answers are queued on `dialogs` before each call and
 * checked with verify. Two tests start separate processes to show that concurrent writers neither
 * double-assign a booking nor lose each other's writes.
 */
#include "billing/keyfinder.h"
#include "billing/paymentassignment.h"
#include "billing/paymentmatching.h"
#include "core/bookingcodes.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "support/sessionfixture.h"
#include "support/twoprograms.h"

#include <QFile>
#include <QSqlQuery>

#include <set>

namespace zav::billing {
namespace {

using test::SessionFixture;

// A report is always inserted with nothing paid, Zahlunsstatus 0 and Status 3.
struct ReportSeed {
    const char* number;
    int invoice;        // Rechnungsnummer, 0 for none
    const char* claim;  // Schadennummer
    const char* printed;
    double open;        // Forderung and Gebuehr_Brutto
};

// The amount is German-formatted text such as "1.190,00". The type is ZE or ZA, and every seeded
// booking gets Status 1.
struct BookingSeed {
    const char* date;
    const char* purpose;
    const char* text;
    const char* amount;
    const char* type;
};

class PaymentMatching : public SessionFixture {
protected:
    void SetUp() override { session.ConnectDatabase(); }

    // The values are bound in order to the ? placeholders of the statement.
    QSqlQuery exec(const QString& sql, const QVariantList& values = {})
    {
        return session.database().exec(sql, values);
    }
    QString sqlText(const QString& sql)
    {
        QSqlQuery q = exec(sql);
        return q.next() ? q.value(0).toString() : QString();
    }
    void seed(const std::vector<ReportSeed>& reports, const std::vector<BookingSeed>& bookings)
    {
        exec(QStringLiteral("DELETE FROM gafelder1"));
        exec(QStringLiteral("DELETE FROM Buchungen_Lexware"));
        // Resetting the autoincrement counter gives the seeded bookings IDs 1, 2, … in vector
        // order, and the bookings() strings depend on these IDs.
        exec(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = 'Buchungen_Lexware'"));
        for (const ReportSeed& r : reports)
            exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr, Rechnungsnummer, Schadennummer, Druckdatum, "
                                "Forderung, Gebuehr_Brutto, Zahlungseingang, Zahlunsstatus, Status) "
                                "VALUES (?, ?, ?, ?, ?, ?, 0, 0, 3)"),
                 {QString::fromUtf8(r.number), r.invoice, QString::fromUtf8(r.claim), QString::fromUtf8(r.printed),
                  r.open, r.open});
        for (const BookingSeed& b : bookings)
            exec(QStringLiteral("INSERT INTO Buchungen_Lexware (Belegdatum, Verwendungszweck, Buchungstext, "
                                "Buchungsbetrag, ZTyp, Status) VALUES (?, ?, ?, ?, ?, 1)"),
                 {QString::fromUtf8(b.date), QString::fromUtf8(b.purpose), QString::fromUtf8(b.text),
                  QString::fromUtf8(b.amount), QString::fromUtf8(b.type)});
        // Reopened so the shared tables the matching reads reflect the raw inserts.
        session.table(zav::db::kReports).reopen();
        session.table(zav::db::kBookings).reopen();
    }
    // Zahlungseingang|Forderung|Zahlunsstatus|Status|Bank_ID|Bank_ZE of a report.
    QString report(const QString& number)
    {
        // printf with %.2f prints 1190 as 1190.00, and NULL columns become empty. An untouched
        // seeded report therefore reads "0.00|1190.00|0|3||".
        return sqlText(QStringLiteral("SELECT printf('%.2f|%.2f|', Zahlungseingang, Forderung) || Zahlunsstatus || "
                                      "'|' || ifnull(Status, '') || '|' || ifnull(Bank_ID, '') || '|' || "
                                      "ifnull(Bank_ZE, '') FROM gafelder1 WHERE GutachtenNr = '")
                       + number + u'\'');
    }
    // ID:GAZuordnung:Zahlungszuordnung:Status of every booking, " / " between them.
    QString bookings()
    {
        // An untouched booking reads "1:::1", because NULL Zahlungszuordnung and Status become
        // empty.
        return sqlText(QStringLiteral(
            "SELECT group_concat(s, ' / ') FROM (SELECT ID || ':' || GAZuordnung || ':' || "
            "ifnull(Zahlungszuordnung, '') || ':' || ifnull(Status, '') AS s FROM Buchungen_Lexware ORDER BY ID)"));
    }
    QString protocol()
    {
        QFile file(session.DbDir + QStringLiteral("/") + kMatchingProtocolFile);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<none>");
    }
    // The hand actions work on the current rows of the shared tables, so both tables are reopened
    // and positioned on the given report and booking. A failed ASSERT only leaves this helper, not
    // the calling test.
    void makeCurrent(const QString& reportNumber, qint64 bookingId)
    {
        db::Table& reports = session.table(zav::db::kReports);
        reports.reopen();
        ASSERT_TRUE(reports.locate(QStringLiteral("GutachtenNr"), reportNumber));
        db::Table& all = session.table(zav::db::kBookings);
        all.reopen();
        ASSERT_TRUE(all.locate(QStringLiteral("ID"), bookingId));
    }
};

// Invoice 4711 printed on 1 March, 1190 open, no claim number; most cases start from it.
const ReportSeed kReport{"GA000123", 4711, "", "2026-03-01", 1190.0};

// The automatic run over the cases that decide whether a report counts as
// paid. `fixed` marks the rows whose outcome differs from the original rule
// (only the top booking of the LIKE list examined, the amount put in place of
// earlier payments, VG numbers searched as "GAVG...", the protocol emptied by
// every pass).
TEST_F(PaymentMatching, ScenarioTable)
{
    struct Case {
        const char* name;
        bool fixed;
        std::vector<ReportSeed> reports;
        std::vector<BookingSeed> payments;
        int runs;
        const char* report;       // report() of the first report after the runs
        const char* assignments;  // bookings()
        const char* protocol;     // of the last run
    };
    // Each row holds the seeds, the number of runs, and the expected report(), bookings() and
    // protocol. partial_one_run assigns only the 500 booking, leaving 690 open with status 0 and
    // Status 10; a second run adds the 690 to reach 1190 with Status 11. booking_on_invoice_date
    // and key_only_in_purpose change nothing and leave the protocol empty. overpayment still
    // counts as paid, with Forderung at -10.00. In booking_taken_once, a booking naming two
    // reports goes only to GA000501.
    const Case cases[] = {
        {"full_payment", true, {kReport},
         {{"2026-03-05", "Gutachten", "Rechnung 4711 Müller", "1.190,00", "ZE"}}, 1,
         "1190.00|0.00|1|11|1|4711 | 1.190,00 | 05.03.2026", "1:GA000123:4711|0:1",
         "GA000123;1.190,00;05.03.2026\r\n"},
        {"partial_then_second_partial", true, {kReport},
         {{"2026-03-05", "", "RG 4711 Teil 1", "500,00", "ZE"}, {"2026-03-10", "", "RG 4711 Rest", "690,00", "ZE"}},
         2, "1190.00|0.00|1|11|2|4711 | 690,00 | 10.03.2026", "1:GA000123:4711|690:1 / 2:GA000123:4711|0:1",
         "GA000123;690,00;10.03.2026\r\n"},
        {"partial_one_run", false, {kReport},
         {{"2026-03-05", "", "RG 4711 Teil 1", "500,00", "ZE"}, {"2026-03-10", "", "RG 4711 Rest", "690,00", "ZE"}},
         1, "500.00|690.00|0|10|1|4711 | 500,00 | 05.03.2026", "1:GA000123:4711|690:1 / 2:::1",
         "GA000123;500,00;05.03.2026\r\n"},
        {"top_booking_outgoing", true, {kReport},
         {{"2026-03-02", "", "RG 4711 Rücklastschrift", "50,00", "ZA"},
          {"2026-03-05", "", "RG 4711", "1.190,00", "ZE"}},
         1, "1190.00|0.00|1|11|2|4711 | 1.190,00 | 05.03.2026", "1:::1 / 2:GA000123:4711|0:1",
         "GA000123;1.190,00;05.03.2026\r\n"},
        {"booking_on_invoice_date", false, {kReport}, {{"2026-03-01", "", "RG 4711", "1.190,00", "ZE"}}, 1,
         "0.00|1190.00|0|3||", "1:::1", ""},
        {"overpayment", false, {kReport}, {{"2026-03-05", "", "RG 4711", "1.200,00", "ZE"}}, 1,
         "1200.00|-10.00|1|11|1|4711 | 1.200,00 | 05.03.2026", "1:GA000123:4711|-10:1",
         "GA000123;1.200,00;05.03.2026\r\n"},
        {"vg_number", true, {{"VG000045", 0, "", "2026-03-01", 300.0}},
         {{"2026-03-05", "", "Gutachten VG000045", "300,00", "ZE"}}, 1,
         "300.00|0.00|1|11|1|VG000045 | 300,00 | 05.03.2026", "1:VG000045:VG000045|0:1",
         "VG000045;300,00;05.03.2026\r\n"},
        {"ga_number_without_zeros_written_with_ga", false, {{"GA000777", 0, "", "2026-03-01", 300.0}},
         {{"2026-03-05", "", "Zahlung ga000777 GA000777", "300,00", "ZE"}}, 1,
         "300.00|0.00|1|11|1|GA000777 | 300,00 | 05.03.2026", "1:GA000777:GA000777|0:1",
         "GA000777;300,00;05.03.2026\r\n"},
        {"key_only_in_purpose", false, {kReport}, {{"2026-03-05", "RG 4711", "Gutschrift", "1.190,00", "ZE"}}, 1,
         "0.00|1190.00|0|3||", "1:::1", ""},
        {"case_mismatch", false, {{"GA000200", 0, "AB-12x", "2026-03-01", 100.0}},
         {{"2026-03-05", "", "Schaden ab-12X", "100,00", "ZE"}}, 1, "0.00|100.00|0|3||", "1:::1", ""},
        {"case_right_in_purpose", false, {{"GA000200", 0, "AB-12x", "2026-03-01", 100.0}},
         {{"2026-03-05", "Schaden AB-12x", "Schaden ab-12X", "100,00", "ZE"}}, 1,
         "100.00|0.00|1|11|1|AB-12x | 100,00 | 05.03.2026", "1:GA000200:AB-12x|0:1",
         "GA000200;100,00;05.03.2026\r\n"},
        {"claim_number_with_percent", true, {{"GA000300", 0, "10%0", "2026-03-01", 100.0}},
         {{"2026-03-02", "", "Schaden 10 x 0", "55,00", "ZE"}, {"2026-03-05", "", "Schaden 10%0", "100,00", "ZE"}},
         1, "100.00|0.00|1|11|2|10%0 | 100,00 | 05.03.2026", "1:::1 / 2:GA000300:10%0|0:1",
         "GA000300;100,00;05.03.2026\r\n"},
        {"pass_order_adds_payments", true, {{"GA000123", 4711, "S-99", "2026-03-01", 1190.0}},
         {{"2026-03-05", "", "S-99 Teilzahlung", "200,00", "ZE"}, {"2026-03-06", "", "RG 4711", "990,00", "ZE"}},
         1, "1190.00|0.00|1|11|1|S-99 | 200,00 | 05.03.2026", "1:GA000123:S-99|0:1 / 2:GA000123:4711|200:1",
         "GA000123;990,00;06.03.2026\r\nGA000123;200,00;05.03.2026\r\n"},
        {"paid_in_cents", true, {{"GA000400", 0, "", "2026-03-01", 100.1}},
         {{"2026-03-05", "", "GA000400", "100,10", "ZE"}}, 1,
         "100.10|0.00|1|11|1|GA000400 | 100,10 | 05.03.2026", "1:GA000400:GA000400|0:1",
         "GA000400;100,10;05.03.2026\r\n"},
        {"booking_taken_once", false,
         {{"GA000501", 0, "", "2026-03-01", 100.0}, {"GA000502", 0, "", "2026-03-01", 100.0}},
         {{"2026-03-05", "", "GA000501 GA000502", "100,00", "ZE"}}, 1,
         "100.00|0.00|1|11|1|GA000501 | 100,00 | 05.03.2026", "1:GA000501:GA000501|0:1",
         "GA000501;100,00;05.03.2026\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reseeding per case clears the tables and the ID counter, so no case depends on an
        // earlier one. SCOPED_TRACE names the case that fails.
        seed(c.reports, c.payments);
        for (int run = 0; run < c.runs; ++run)
            RunPaymentMatching(session);
        // Only the first seeded report of each case is compared.
        EXPECT_EQ(report(QString::fromUtf8(c.reports.front().number)), QString::fromUtf8(c.report));
        EXPECT_EQ(bookings(), QString::fromUtf8(c.assignments));
        EXPECT_EQ(protocol(), QString::fromUtf8(c.protocol));
    }
}

TEST_F(PaymentMatching, RunSkipsPaidReportsAndAnnouncesOnceAfterCommit)
{
    // Both reports have a matching booking, but GA000124 is marked paid first, so booking 2 must
    // stay unassigned.
    seed({kReport, {"GA000124", 4712, "", "2026-03-01", 50.0}},
         {{"2026-03-05", "", "RG 4711", "1.190,00", "ZE"}, {"2026-03-05", "", "RG 4712", "50,00", "ZE"}});
    exec(QStringLiteral("UPDATE gafelder1 SET Zahlunsstatus = 1 WHERE GutachtenNr = 'GA000124'"));
    QList<QStringList> notices;
    // Collects every reportsChanged notice; exactly one, listing only GA000123, is expected.
    QObject::connect(&session.changes, &core::ChangeNotifier::reportsChanged,
                     [&](const QStringList& reports) { notices << reports; });

    const MatchingResult result = RunPaymentMatching(session);

    EXPECT_EQ(result.assigned, 1);
    EXPECT_EQ(result.reports, QStringList{QStringLiteral("GA000123")});
    EXPECT_EQ(notices, QList<QStringList>{QStringList{QStringLiteral("GA000123")}});
    EXPECT_EQ(bookings(), QStringLiteral("1:GA000123:4711|0:1 / 2:::1"));
    // The shared tables show what the run stored.
    EXPECT_EQ(session.table(zav::db::kBookings).value(QStringLiteral("GAZuordnung")).toString(),
              QStringLiteral("GA000123"));
    // The last reported progress position must be 0. An empty list maps to -1 and fails the check.
    EXPECT_EQ(progress.positions.isEmpty() ? -1 : progress.positions.back(), 0);
}

TEST_F(PaymentMatching, MatchingKeys)
{
    const struct {
        const char* column;
        const char* value;
        const char* key;
    } cases[] = {
        {"Rechnungsnummer", "0", ""},       {"Rechnungsnummer", "4711", "4711"},
        {"Schadennummer", "", ""},          {"Schadennummer", "10%_0", "10%_0"},
        {"GutachtenNr", "GA000123", "GA000123"}, {"GutachtenNr", "GA12GA3", "GA123"},
        {"GutachtenNr", "VG000045", "VG000045"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchingKey(QString::fromUtf8(c.column), QString::fromUtf8(c.value)), QString::fromUtf8(c.key))
            << c.column << " " << c.value;
}

// Every key in every text, ignoring case, overlapping keys and keys inside keys included.
TEST(KeyFinder, FindsEveryKeyInOnePass)
{
    KeyFinder finder;
    const QStringList keys{QStringLiteral("4711"), QStringLiteral("47"), QStringLiteral("711"),
                           QStringLiteral("GA000123"), QStringLiteral("Müller"), QStringLiteral("ga000123"),
                           QStringLiteral("abab")};
    QVector<int> ids;
    // addKey returns one id per key regardless of case, so "ga000123" gets GA000123's id, while an
    // empty key is refused with -1. The test adds all keys, then calls build, then searches.
    for (const QString& k : keys)
        ids << finder.addKey(k);
    EXPECT_EQ(ids[5], ids[3]);
    EXPECT_EQ(finder.addKey(QString()), -1);
    finder.build();
    const auto found = [&](const QString& text) {
        std::multiset<int> hits;
        finder.findIn(text, [&](int id) { hits.insert(id); });
        return hits;
    };
    // One text hits the nested keys 4711, 47 and 711, Müller as MÜLLER, and GA000123 as Ga000123.
    // "ababab" holds "abab" at offsets 0 and 2, giving two overlapping hits. Digits separated by
    // spaces match nothing.
    EXPECT_EQ(found(QStringLiteral("RG 4711 von MÜLLER, Ga000123")),
              (std::multiset<int>{ids[0], ids[1], ids[2], ids[3], ids[4]}));
    EXPECT_EQ(found(QStringLiteral("ababab")), (std::multiset<int>{ids[6], ids[6]}));
    EXPECT_EQ(found(QStringLiteral("4 7 1 1")), std::multiset<int>{});
    EXPECT_EQ(found(QString()), std::multiset<int>{});
}

TEST_F(PaymentMatching, BookPaymentRefusesAnAssignedBookingAndAddsToEarlierPayments)
{
    seed({kReport, {"GA000124", 4712, "", "2026-03-01", 100.0}},
         {{"2026-03-05", "", "RG 4711", "500,00", "ZE"}, {"2026-03-06", "", "Gutschrift", "690,00", "ZE"}});
    // The run assigns booking 1 (500) to GA000123 and leaves 690 open. Booking 2's text
    // "Gutschrift" carries no key, so it stays free.
    RunPaymentMatching(session);

    makeCurrent(QStringLiteral("GA000124"), 1);
    // Booking 1 with GA000124 current is refused, and the message names GA000123, the report that
    // holds it. GA000124 stays untouched.
    dialogs.expectMessage(kBookingAlreadyAssigned, QStringLiteral("GA000123"));
    EXPECT_FALSE(BookPayment(session));
    dialogs.verify();
    EXPECT_EQ(report(QStringLiteral("GA000124")), QStringLiteral("0.00|100.00|0|3||"));

    makeCurrent(QStringLiteral("GA000123"), 2);
    // Booking 2 booked by hand adds its 690 to the earlier 500, giving 1190 paid. Status becomes
    // 10 here, not 11 as after the automatic run, and the booking gets an empty Zahlungszuordnung.
    dialogs.expectMessage(kBookPaymentQuestion, kBookPaymentCaption, ui::Buttons::YesNo, ui::Answer::Yes);
    EXPECT_TRUE(BookPayment(session));
    dialogs.verify();
    EXPECT_EQ(report(QStringLiteral("GA000123")), QStringLiteral("1190.00|0.00|1|10|1|4711 | 500,00 | 05.03.2026"));
    EXPECT_EQ(bookings(), QStringLiteral("1:GA000123:4711|690:1 / 2:GA000123::1"));

    // A further booking on the now paid invoice is refused with the invoice number.
    dialogs.expectMessage(kInvoiceAlreadyPaid, QStringLiteral("4711"));
    EXPECT_FALSE(BookPayment(session));
}

TEST_F(PaymentMatching, AssignByHandChecksDateAndAdds)
{
    seed({kReport}, {{"2026-02-28", "", "x", "100,00", "ZE"}, {"2026-03-01", "", "y", "1.090,00", "ZE"}});
    makeCurrent(QStringLiteral("GA000123"), 1);
    // Booking 1, dated 28 February, lies before the 1 March print date and is refused.
    dialogs.expectMessage(kPaymentBeforeInvoice, kErrorCaption);
    EXPECT_FALSE(AssignPaymentByHand(session));
    dialogs.verify();

    makeCurrent(QStringLiteral("GA000123"), 2);
    // Booking 2, dated on the print date itself, is accepted. 1090 paid of 1190 leaves 100 open
    // with status 0, and the booking gets "Manuelle Zuordnung" and Status 2.
    EXPECT_TRUE(AssignPaymentByHand(session));
    EXPECT_EQ(report(QStringLiteral("GA000123")), QStringLiteral("1090.00|100.00|0|3||"));
    EXPECT_EQ(bookings(), QStringLiteral("1:::1 / 2:GA000123:Manuelle Zuordnung:2"));

    // Assigning the same booking a second time is refused, and the message names GA000123.
    dialogs.expectMessage(kBookingAlreadyAssigned, QStringLiteral("GA000123"));
    EXPECT_FALSE(AssignPaymentByHand(session));
}

// Each refusal of the assignment by hand is shown after the rollback: another
// workstation writes to the report while the box is open.
TEST_F(PaymentMatching, AnotherWorkstationWritesWhileARefusalIsShown)
{
    struct Case {
        const char* name;
        const char* date;
        const char* amount;
        const char* change;  // SQL that makes the refusal
        QString text;
        QString caption;
        ui::Icon icon;
    };
    // Each case produces one refusal. Cases whose refusal comes from the seed itself (a date
    // before the invoice, or an amount that is not a number) run the harmless SELECT 1 as their
    // change.
    const Case cases[] = {
        {"assigned", "2026-03-05", "100,00", "UPDATE Buchungen_Lexware SET GAZuordnung = 'GA000999'",
         kBookingAlreadyAssigned, QStringLiteral("GA000999"), ui::Icon::None},
        {"before the invoice", "2026-02-28", "100,00", "SELECT 1", kPaymentBeforeInvoice, kErrorCaption,
         ui::Icon::None},
        {"paid", "2026-03-05", "100,00", "UPDATE gafelder1 SET Zahlunsstatus = 1",
         kReportAlreadyPaid.arg(QStringLiteral("GA000123")), kErrorCaption, ui::Icon::None},
        {"no amount", "2026-03-05", "zwölf", "SELECT 1", kBadBookingAmount.arg(QStringLiteral("zwölf")),
         QStringLiteral("Zahlungseingänge manuell zuordnen"), ui::Icon::Warning},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seed({kReport}, {{c.date, "", "x", c.amount, "ZE"}});
        exec(QString::fromUtf8(c.change));
        makeCurrent(QStringLiteral("GA000123"), 1);
        // Taken after the change, so the comparison below covers only what the refused assignment
        // might write.
        const QString before = report(QStringLiteral("GA000123")) + bookings();
        QList<QByteArray> other;
        // While the refusal message is shown, a second process writes to GA000123. It must report
        // "written", and its Feld2 value must survive the refused call.
        test::ForwardingDialogs whileShown(dialogs, [&](const QString&) {
            other = test::RunOtherWorkstation(QStringLiteral(ZAV_BILLING_WORKSTATION_EXE),
                                              {session.MainDbFile, QStringLiteral("write"), QStringLiteral("GA000123")});
        });
        // The session's dialogs go through whileShown for this call only and are restored right
        // after it.
        session.setDialogsInstead(&whileShown);
        dialogs.expectMessage(c.text, c.caption, ui::Buttons::Ok, ui::Answer::Ok, c.icon);
        EXPECT_FALSE(AssignPaymentByHand(session));
        session.setDialogsInstead(nullptr);
        dialogs.verify();
        EXPECT_EQ(other, QList<QByteArray>{"written"});
        EXPECT_EQ(sqlText(QStringLiteral("SELECT Feld2 FROM gafelder1 WHERE GutachtenNr = 'GA000123'")),
                  QStringLiteral("anderer Platz"));
        EXPECT_EQ(report(QStringLiteral("GA000123")) + bookings(), before);
    }
}

// Undo frees the booking and takes only its amount off the report it pays,
// even when another report was current: that report is shown before the question.
TEST_F(PaymentMatching, UndoLeavesTheOtherPayment)
{
    seed({kReport, {"GA000999", 0, "", "2026-03-01", 10.0}},
         {{"2026-03-05", "", "RG 4711 Teil 1", "500,00", "ZE"}, {"2026-03-10", "", "RG 4711 Rest", "690,00", "ZE"}});
    // Two runs assign both partial bookings, so GA000123 holds 500 + 690 = 1190 with Status 11.
    RunPaymentMatching(session);
    RunPaymentMatching(session);
    ASSERT_EQ(report(QStringLiteral("GA000123")), QStringLiteral("1190.00|0.00|1|11|2|4711 | 690,00 | 10.03.2026"));

    // GA000999 is current while booking 1, which pays GA000123, is undone.
    makeCurrent(QStringLiteral("GA000999"), 1);
    // Answering No changes nothing. Yes frees booking 1 and takes only its 500 off: paid drops to
    // 690, 500 is open, status becomes 0, while Status and the bank fields stay as they were.
    dialogs.expectMessage(kUndoQuestion, kUndoCaption, ui::Buttons::YesNo, ui::Answer::No);
    EXPECT_FALSE(UndoPaymentAssignment(session));
    dialogs.expectMessage(kUndoQuestion, kUndoCaption, ui::Buttons::YesNo, ui::Answer::Yes);
    EXPECT_TRUE(UndoPaymentAssignment(session));
    dialogs.verify();

    EXPECT_EQ(report(QStringLiteral("GA000123")), QStringLiteral("690.00|500.00|0|11|2|4711 | 690,00 | 10.03.2026"));
    EXPECT_EQ(report(QStringLiteral("GA000999")), QStringLiteral("0.00|10.00|0|3||"));
    EXPECT_EQ(bookings(), QStringLiteral("1:::1 / 2:GA000123:4711|0:1"));
    // After the undo, GA000123 becomes current both in the shared table and in CurrentGutachtenNr.
    EXPECT_EQ(session.table(zav::db::kReports).value(QStringLiteral("GutachtenNr")).toString(),
              QStringLiteral("GA000123"));
    EXPECT_EQ(session.CurrentGutachtenNr, QStringLiteral("GA000123"));

    // Booking 1 is now free, so another undo asks first and then reports that it is not assigned.
    dialogs.expectMessage(kUndoQuestion, kUndoCaption, ui::Buttons::YesNo, ui::Answer::Yes);
    dialogs.expectMessage(kBookingNotAssigned, kUndoCaption, ui::Buttons::Ok, ui::Answer::Ok, ui::Icon::Information);
    EXPECT_FALSE(UndoPaymentAssignment(session));
}

// An assigned booking whose amount was edited since into no amount: taking
// back 0 would free it and keep its payment on the report, so nothing changes.
TEST_F(PaymentMatching, UndoRefusesABookingWhoseAmountIsNoLongerAnAmount)
{
    seed({kReport}, {{"2026-03-05", "", "x", "100,00", "ZE"}});
    makeCurrent(QStringLiteral("GA000123"), 1);
    ASSERT_TRUE(AssignPaymentByHand(session));
    // The amount text is replaced after the assignment, so it no longer holds an amount.
    exec(QStringLiteral("UPDATE Buchungen_Lexware SET Buchungsbetrag = 'zwölf'"));
    makeCurrent(QStringLiteral("GA000123"), 1);
    const QString before = report(QStringLiteral("GA000123")) + bookings();
    // The expectations chain in order: first the question, then the warning that quotes the bad
    // amount.
    dialogs.expectMessage(kUndoQuestion, kUndoCaption, ui::Buttons::YesNo, ui::Answer::Yes)
        .expectMessage(kBadUndoAmount.arg(QStringLiteral("zwölf")), kUndoCaption, ui::Buttons::Ok, ui::Answer::Ok,
                       ui::Icon::Warning);
    EXPECT_FALSE(UndoPaymentAssignment(session));
    dialogs.verify();
    EXPECT_EQ(report(QStringLiteral("GA000123")) + bookings(), before);
}

TEST_F(PaymentMatching, ResetAsksAndTouchesOnlyReportAssignments)
{
    seed({kReport}, {{"2026-03-05", "", "RG 4711", "500,00", "ZE"}, {"2026-03-06", "", "x", "690,00", "ZE"},
                     {"2026-03-07", "", "Provision", "50,00", "ZA"}, {"2026-03-08", "", "neu", "1,00", "ZE"}});
    RunPaymentMatching(session);
    makeCurrent(QStringLiteral("GA000123"), 2);
    // Booking 2 assigned by hand adds its 690 to the automatic 500, so the report holds 1190 paid
    // with Status 10.
    AssignPaymentByHand(session);
    // Booking 3 becomes a broker commission; the ASSERT below shows kBrokerCommission stored as
    // "Vermittlerprovision". Booking 4 gets Status 0 with a report assignment.
    exec(QStringLiteral("UPDATE Buchungen_Lexware SET GAZuordnung = ?, Zahlungszuordnung = 'V7' WHERE ID = 3"),
         {core::kBrokerCommission});
    exec(QStringLiteral("UPDATE Buchungen_Lexware SET Status = 0, GAZuordnung = 'GA000123' WHERE ID = 4"));
    exec(QStringLiteral("UPDATE gafelder1 SET Datum_ZE = '2026-03-06', Feld2 = '2', ZE_ManCheck = 1"));
    const QString before = report(QStringLiteral("GA000123")) + bookings();
    ASSERT_EQ(before, QStringLiteral("1190.00|0.00|1|10|1|4711 | 500,00 | 05.03.2026"
                                     "1:GA000123:4711|690:1 / 2:GA000123:Manuelle Zuordnung:2 / "
                                     "3:Vermittlerprovision:V7:1 / 4:GA000123::0"));

    // Answering No must leave the reports and bookings exactly as they were.
    dialogs.expectMessage(kResetQuestion, kResetCaption, ui::Buttons::YesNo, ui::Answer::No, ui::Icon::Warning);
    EXPECT_FALSE(ResetPaymentAssignments(session));
    EXPECT_EQ(report(QStringLiteral("GA000123")) + bookings(), before);

    dialogs.expectMessage(kResetQuestion, kResetCaption, ui::Buttons::YesNo, ui::Answer::Yes, ui::Icon::Warning);
    EXPECT_TRUE(ResetPaymentAssignments(session));
    dialogs.verify();
    // After Yes the report goes back to 0 paid, 1190 open, status 0, Bank_ID 0 and an empty
    // Bank_ZE, while Status 10 stays.
    EXPECT_EQ(report(QStringLiteral("GA000123")), QStringLiteral("0.00|1190.00|0|10|0|"));
    // Bookings 1, 2 and 4 lose their report assignment, and booking 2 returns from Status 2 to 1.
    // The commission booking 3 keeps its values.
    EXPECT_EQ(bookings(), QStringLiteral("1:::1 / 2:::1 / 3:Vermittlerprovision:V7:1 / 4:::0"));
    // Datum_ZE, Feld2 and ZE_ManCheck concatenated show the reset leaves them as set: 2026-03-06,
    // 2 and 1.
    EXPECT_EQ(sqlText(QStringLiteral("SELECT Datum_ZE || Feld2 || ZE_ManCheck FROM gafelder1")),
              QStringLiteral("2026-03-0621"));
}

TEST_F(PaymentMatching, ConfirmAndNoteBooking)
{
    seed({kReport}, {{"2026-03-05", "", "RG 4711", "500,00", "ZE"}});
    makeCurrent(QStringLiteral("GA000123"), 1);
    dialogs.expectMessage(kNoteBookingQuestion, kNoteBookingCaption, ui::Buttons::YesNo, ui::Answer::Yes);
    // Noting stores booking ID 1 in the current report's Feld2.
    EXPECT_TRUE(NoteBookingForReport(session));
    dialogs.expectMessage(kConfirmQuestion, kConfirmCaption, ui::Buttons::YesNo, ui::Answer::Yes);
    dialogs.expectMessage(QStringLiteral("Manuelle Bestätigung der richtigen Zuordnung für Zahlungseingang und "
                                         "Gutachten GA000123 durchgeführt !"),
                          kConfirmDoneCaption);
    EXPECT_TRUE(ConfirmPaymentAssignment(session));
    dialogs.verify();
    // Confirming sets ZE_ManCheck on the report and the booking without booking the payment:
    // Zahlungseingang stays 0.0 and GAZuordnung stays empty.
    EXPECT_EQ(sqlText(QStringLiteral("SELECT Feld2 || '|' || ZE_ManCheck || '|' || Zahlungseingang FROM gafelder1")),
              QStringLiteral("1|1|0.0"));
    EXPECT_EQ(sqlText(QStringLiteral("SELECT ZE_ManCheck || GAZuordnung FROM Buchungen_Lexware")), QStringLiteral("1"));
}

// Two workstations running the matching at the same time, three times each:
// every booking is assigned once and every report holds exactly the sum of
// the bookings assigned to it.
TEST(PaymentMatchingTwice, TwoWorkstationsAssignEachBookingOnce)
{
    test::TempBase base;
    {
        // 40 reports of 100 each get two bookings naming them, 60 and 40, inserted together in one
        // transaction.
        db::Database db(base.mainDb());
        db::Transaction transaction(db);
        for (int i = 1; i <= 40; ++i) {
            // Numbers are padded to six digits, GA000001 to GA000040.
            const QString number = QStringLiteral("GA%1").arg(i, 6, 10, QLatin1Char('0'));
            db.exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr, Druckdatum, Forderung, Gebuehr_Brutto, "
                                   "Zahlungseingang, Zahlunsstatus, Status) VALUES (?, '2026-03-01', 100, 100, 0, 0, 3)"),
                    {number});
            for (const auto& [date, amount] : {std::pair{"2026-03-05", "60,00"}, std::pair{"2026-03-06", "40,00"}})
                db.exec(QStringLiteral("INSERT INTO Buchungen_Lexware (Belegdatum, Buchungstext, Buchungsbetrag, ZTyp, "
                                       "Status) VALUES (?, ?, ?, 'ZE', 1)"),
                        {QString::fromLatin1(date), QStringLiteral("Zahlung ") + number, QString::fromLatin1(amount)});
        }
        transaction.commit();
    }

    const QList<QList<QByteArray>> outputs =
        test::RunTwoAtOnce(QStringLiteral(ZAV_BANKIMPORT_EXE), {base.mainDb(), QStringLiteral("--match"), "3"});
    ASSERT_EQ(outputs.size(), 2);
    db::Database db(base.mainDb());
    QSqlQuery q = db.exec(QStringLiteral(
        "SELECT (SELECT count(*) FROM Buchungen_Lexware WHERE GAZuordnung <> ''), "
        "(SELECT count(*) FROM gafelder1 WHERE Zahlunsstatus = 1 AND Status = 11 AND abs(Zahlungseingang - 100) < 0.001 "
        "AND abs(Forderung) < 0.001), "
        "(SELECT count(*) FROM Buchungen_Lexware b JOIN gafelder1 r ON r.GutachtenNr = b.GAZuordnung)"));
    ASSERT_TRUE(q.next());
    // All 80 bookings must be assigned. All 40 reports must be paid with exactly 100 and nothing
    // open. Every assignment must point to an existing report, so a booking counted twice would
    // break the sums.
    EXPECT_EQ(q.value(0).toInt(), 80);
    EXPECT_EQ(q.value(1).toInt(), 40);
    EXPECT_EQ(q.value(2).toInt(), 80);
}

}  // namespace
}  // namespace zav::billing
