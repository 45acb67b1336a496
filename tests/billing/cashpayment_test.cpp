/*
 * Tests BookCashPayment. It asks for an amount and a date, asks for confirmation, asks for the
 * payer, then lowers the current report's claim, raises its paid sum and writes a ZE booking from
 * 1000 to 8400 with Status 1. The fixture fixes the clock at 9 March 2026, 10:15, switches cash
 * payment on and seeds the single report GA000001 with a claim of 350. expectPayment queues the
 * dialogs in the order they are asked, and each test reads the report and the bookings back
 * through SQL. The last test runs the bookcash helper program twice at once against one database
 * and checks that no payment is lost.
 */
#include "billing/accountassignment.h"
#include "billing/cashpayment.h"

#include "billing/invoiceitems.h"
#include "core/bookingcodes.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "support/sessionfixture.h"
#include "support/twoprograms.h"

#include <QSqlQuery>

#include <optional>

namespace zav::billing {
namespace {

using test::RunTwoAtOnce;
using test::SessionFixture;

// A report with an open claim of 350,00 of which nothing is paid, current and
// with the cash payment switched on in the administration.
class CashPayment : public SessionFixture {
protected:
    void SetUp() override
    {
        // A fixed day keeps repeatable both the window for two-digit years and the date 09.03.2026
        // of the manual booking.
        session.clock = [] { return QDateTime(QDate(2026, 3, 9), QTime(10, 15)); };
        session.ConnectDatabase();
        session.billing.CashPaymentEnabled = true;
        setReport(350.0, 0.0);
    }

    QSqlQuery exec(const QString& sql, const QVariantList& values = {})
    {
        return session.database().exec(sql, values);
    }
    QVariant sqlValue(const QString& sql)
    {
        QSqlQuery q = exec(sql);
        return q.next() ? q.value(0) : QVariant();
    }
    // Leaves exactly one report, with nothing paid and no bookings, then reopens both tables so
    // the new report becomes the current row.
    void setReport(double claim, double paid)
    {
        exec(QStringLiteral("DELETE FROM gafelder1"));
        exec(QStringLiteral("DELETE FROM Buchungen_Lexware"));
        exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr, Forderung, Zahlungseingang, Zahlunsstatus, Status) "
                            "VALUES ('GA000001', ?, ?, 0, 3)"),
             {claim, paid});
        db::Table& report = session.table(zav::db::kReports);
        report.reopen();
        session.table(zav::db::kBookings).reopen();
    }
    // Forderung|Zahlungseingang|Datum_ZE|Zahlunsstatus|Status of the report.
    QString reportState()
    {
        // %.2f gives exactly two decimals, and a missing date of payment shows as an empty field.
        return sqlValue(QStringLiteral("SELECT printf('%.2f|%.2f|', Forderung, Zahlungseingang) || "
                                       "ifnull(Datum_ZE, '') || '|' || Zahlunsstatus || '|' || Status "
                                       "FROM gafelder1"))
            .toString();
    }
    int bookingCount() { return sqlValue(QStringLiteral("SELECT count(*) FROM Buchungen_Lexware")).toInt(); }

    // The dialogs of a payment up to the question (answered `answer`); the
    // payer is asked only after Yes.
    void expectPayment(std::optional<QString> amount, const QString& date,
                       const QString& question, ui::Answer answer, std::optional<QString> payer)
    {
        // A nullopt answer stands for Cancel, which keeps the box's default.
        dialogs.expectInput(kPaymentCaption, kPaymentAmountPrompt, amount);
        dialogs.expectInput(kPaymentCaption, kPaymentDatePrompt, date);
        dialogs.expectMessage(question, kPaymentQuestionCaption, ui::Buttons::YesNo, answer);
        // After No the payer box is never shown, so queuing it would make verify() fail.
        if (answer == ui::Answer::Yes)
            dialogs.expectInput(kPaymentCaption, kPayerPrompt, payer);
    }
};

// The six payment cases, in exact cents.
TEST_F(CashPayment, SixCases)
{
    const struct {
        const char* name;
        double claim;
        std::optional<QString> typed;  // nullopt: Cancel keeps the default
        const char* question;
        ui::Answer answer;
        const char* report;   // reportState() afterwards
        // Traced examples: 350 − 100 = 250 with status 0; 350 − 350 = 0 and 350 − 400 = −50 both
        // set status 1; 1500.5 − 1000.50 = 500.00. The booking stores the amount with a comma and
        // no trailing zeros, so 1000.50 is stored as "1000,5".
        const char* amount;   // Buchungsbetrag of the booking, null for none
    } cases[] = {
        {"cancel_takes_the_whole_claim", 350, std::nullopt,
         "Zahlungseingang in Höhe von 350 aus der Gesamtforederung 350 ausbuchen ?", ui::Answer::Yes,
         "0.00|350.00|2026-03-05|1|3", "350"},
        {"partial_payment", 350, QStringLiteral("100"),
         "Zahlungseingang in Höhe von 100 aus der Gesamtforederung 350 ausbuchen ?", ui::Answer::Yes,
         "250.00|100.00|2026-03-05|0|3", "100"},
        {"decimal_comma", 350, QStringLiteral("294,12"),
         "Zahlungseingang in Höhe von 294,12 aus der Gesamtforederung 350 ausbuchen ?", ui::Answer::Yes,
         "55.88|294.12|2026-03-05|0|3", "294,12"},
        {"more_than_the_claim", 350, QStringLiteral("400"),
         "Zahlungseingang in Höhe von 400 aus der Gesamtforederung 350 ausbuchen ?", ui::Answer::Yes,
         "-50.00|400.00|2026-03-05|1|3", "400"},
        {"thousands_dots", 1500.5, QStringLiteral("1.000,50"),
         "Zahlungseingang in Höhe von 1.000,50 aus der Gesamtforederung 1500.5 ausbuchen ?", ui::Answer::Yes,
         "500.00|1000.50|2026-03-05|0|3", "1000,5"},
        {"no_writes_nothing", 350, QStringLiteral("100"),
         "Zahlungseingang in Höhe von 100 aus der Gesamtforederung 350 ausbuchen ?", ui::Answer::No,
         "350.00|0.00||0|3", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setReport(c.claim, 0);
        expectPayment(c.typed, QStringLiteral("05.03.2026"), QString::fromUtf8(c.question), c.answer,
                      QStringLiteral("Müller"));

        // Returns true only when a booking was written.
        EXPECT_EQ(BookCashPayment(session), c.amount != nullptr);

        dialogs.verify();
        EXPECT_EQ(reportState(), QString::fromUtf8(c.report));
        if (!c.amount) {
            EXPECT_EQ(bookingCount(), 0);
            continue;
        }
        QSqlQuery q = exec(QStringLiteral(
            "SELECT Zahlungszuordnung, GAZuordnung, ZTyp, Verwendungszweck, Buchungstext, Buchungsdatum, Belegdatum, "
            "Sollkonto, Habenkonto, Buchungsbetrag, Status FROM Buchungen_Lexware"));
        ASSERT_TRUE(q.next());
        QStringList row;
        for (int i = 0; i < 11; ++i)
            row << q.value(i).toString();
        // Both the purpose and the text read "report, payer". The booking date keeps the text as
        // typed, and the document date is the ISO form of the day read.
        EXPECT_EQ(row, QStringList({"Einzahlung Bar", "GA000001", "ZE", "GA000001, Müller", "GA000001, Müller",
                                    "05.03.2026", "2026-03-05", "1000", "8400", QString::fromUtf8(c.amount), "1"}));
        EXPECT_FALSE(q.next());
    }
}

// The typed date is read near the session's day (09.03.2026): a two-digit year
// at most 20 years ahead, else in the century before. The booking keeps the
// text as typed; its date and the report's date of payment take the day read.
TEST_F(CashPayment, ATwoDigitYearIsReadNearTheSessionsDay)
{
    // With the session in 2026, 46 is read as 2046, the last year at most 20 years ahead, while 47
    // falls back to 1947 and 99 to 1999.
    const std::pair<const char*, const char*> cases[] = {
        {"5.3.26", "2026-03-05"},
        {"31.12.99", "1999-12-31"},
        {"1.1.46", "2046-01-01"},
        {"1.1.47", "1947-01-01"},
    };
    for (const auto& [typed, day] : cases) {
        SCOPED_TRACE(typed);
        setReport(350, 0);
        expectPayment(QStringLiteral("100"), QString::fromUtf8(typed),
                      QStringLiteral("Zahlungseingang in Höhe von 100 aus der Gesamtforederung 350 ausbuchen ?"),
                      ui::Answer::Yes, QStringLiteral("Müller"));
        ASSERT_TRUE(BookCashPayment(session));
        dialogs.verify();
        EXPECT_EQ(sqlValue(QStringLiteral("SELECT Buchungsdatum || '|' || Belegdatum || '|' || "
                                          "(SELECT Datum_ZE FROM gafelder1) FROM Buchungen_Lexware"))
                      .toString(),
                  QString::fromUtf8(typed) + u'|' + QString::fromUtf8(day) + u'|' + QString::fromUtf8(day));
    }
}

// A cash booking carries its accounts and Status 1, so the account assignment
// of the bank chain passes it by.
TEST_F(CashPayment, TheAccountAssignmentLeavesACashBookingAsItIs)
{
    expectPayment(QStringLiteral("100"), QStringLiteral("05.03.2026"),
                  QStringLiteral("Zahlungseingang in Höhe von 100 aus der Gesamtforederung 350 ausbuchen ?"),
                  ui::Answer::Yes, QStringLiteral("Müller"));
    ASSERT_TRUE(BookCashPayment(session));

    // Nothing is assigned (0), and the check below shows that the cash booking keeps its accounts,
    // its status and its type.
    EXPECT_EQ(AutoAssignBookingAccounts(session), 0);

    dialogs.verify();
    EXPECT_EQ(sqlValue(QStringLiteral("SELECT Sollkonto || '/' || Habenkonto || '/' || Status || '/' || ZTyp "
                                      "FROM Buchungen_Lexware")).toString(),
              QStringLiteral("1000/8400/1/ZE"));
}

// The amount box offers the open claim in cents without trailing zeros, and a
// cancelled payer box gives an empty name.
TEST_F(CashPayment, DefaultsOfTheBoxes)
{
    // The claim 294.123 is offered rounded to cents, with a comma: "294,12".
    setReport(294.123, 0);
    dialogs.expectInput(kPaymentCaption, kPaymentAmountPrompt, std::nullopt);
    dialogs.expectInput(kPaymentCaption, kPaymentDatePrompt, QStringLiteral("5.3.26"));
    // The amount keeps the text as shown in the box, while the claim prints as a number with a
    // point, 294.12.
    dialogs.expectMessage(PaymentQuestion(QStringLiteral("294,12"), 294.12), kPaymentQuestionCaption,
                          ui::Buttons::YesNo, ui::Answer::Yes);
    dialogs.expectInput(kPaymentCaption, kPayerPrompt, std::nullopt);

    ASSERT_TRUE(BookCashPayment(session));

    // Entry 2 is the question and has no default text, so only the three input boxes are checked.
    ASSERT_EQ(dialogs.shown().size(), 4);
    EXPECT_EQ(dialogs.shown()[0].defaultText, QStringLiteral("294,12"));
    EXPECT_EQ(dialogs.shown()[1].defaultText, QString());
    EXPECT_EQ(dialogs.shown()[3].defaultText, QString());
    EXPECT_EQ(PaymentQuestion(QStringLiteral("294,12"), 294.12),
              QStringLiteral("Zahlungseingang in Höhe von 294,12 aus der Gesamtforederung 294.12 ausbuchen ?"));
    // The cancelled payer leaves "GA000001, " with nothing after the comma.
    EXPECT_EQ(sqlValue(QStringLiteral("SELECT Verwendungszweck || '|' || Buchungsdatum || '|' || Belegdatum "
                                      "FROM Buchungen_Lexware"))
                  .toString(),
              QStringLiteral("GA000001, |5.3.26|2026-03-05"));
}

// Bad input is refused before anything is written: the report and the
// bookings stay as they were, whatever was wrong.
TEST_F(CashPayment, BadInputWritesNothing)
{
    // The refusal names both forms the date takes ("5.3.26", "05.03.2026").
    auto dateRefused = [](const QString& typed) {
        return "Das Datum \"" + typed + "\" ist ungültig. Bitte geben Sie es als TT.MM.JJ oder TT.MM.JJJJ ein. "
                                        "Es wurde nichts gebucht.";
    };
    // Each case is refused with a warning right after the date box, so neither the question nor
    // the payer box appears.
    const struct {
        const char* name;
        const char* amount;
        const char* date;
        QString message;
    } cases[] = {
        {"amount_0", "0", "05.03.2026", kBadPaymentAmount.arg("0")},
        {"amount_negative", "-5", "05.03.2026", kBadPaymentAmount.arg("-5")},
        {"amount_no_number", "abc", "05.03.2026", kBadPaymentAmount.arg("abc")},
        {"amount_point_decimals", "12.34", "05.03.2026", kBadPaymentAmount.arg("12.34")},
        {"date_empty", "100", "", dateRefused("")},
        {"date_no_day", "100", "31.02.2026", dateRefused("31.02.2026")},
        {"date_text", "100", "morgen", dateRefused("morgen")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setReport(350, 0);
        dialogs.expectInput(kPaymentCaption, kPaymentAmountPrompt, QString::fromUtf8(c.amount));
        dialogs.expectInput(kPaymentCaption, kPaymentDatePrompt, QString::fromUtf8(c.date));
        dialogs.expectMessage(c.message, kPaymentCaption, ui::Buttons::Ok, ui::Answer::Ok, ui::Icon::Warning);

        EXPECT_FALSE(BookCashPayment(session));

        dialogs.verify();
        EXPECT_EQ(reportState(), QStringLiteral("350.00|0.00||0|3"));
        EXPECT_EQ(bookingCount(), 0);
    }

    // A payer's name that makes the purpose longer than its column.
    setReport(350, 0);
    // 250 x's plus "GA000001, " make 260 characters; this is caught only after the payer has been
    // given, and the message adds that nothing was booked.
    expectPayment(QStringLiteral("100"), QStringLiteral("05.03.2026"),
                  PaymentQuestion(QStringLiteral("100"), 350), ui::Answer::Yes, QString(250, u'x'));
    dialogs.expectMessage(QStringLiteral("Der Text für das Feld \"Verwendungszweck\" ist 260 Zeichen lang; das Feld "
                                         "fasst höchstens 255 Zeichen. Es wurde nichts gebucht."),
                          kPaymentCaption, ui::Buttons::Ok, ui::Answer::Ok, ui::Icon::Warning);
    EXPECT_FALSE(BookCashPayment(session));
    dialogs.verify();
    EXPECT_EQ(reportState(), QStringLiteral("350.00|0.00||0|3"));
    EXPECT_EQ(bookingCount(), 0);
}

// The report's payment and its booking are one: a booking the database
// refuses leaves the report unpaid as well.
TEST_F(CashPayment, ReportAndBookingAreWrittenTogether)
{
    // The trigger aborts every insert into the bookings. An unchanged report afterwards shows that
    // its update does not survive the failed booking.
    exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Buchungen_Lexware "
                        "BEGIN SELECT RAISE(ABORT, 'gesperrt'); END"));
    expectPayment(QStringLiteral("100"), QStringLiteral("05.03.2026"),
                  PaymentQuestion(QStringLiteral("100"), 350), ui::Answer::Yes, QStringLiteral("Müller"));

    // The database error leaves BookCashPayment as an exception and is not shown in a dialog.
    EXPECT_THROW(BookCashPayment(session), db::DbError);

    dialogs.verify();
    EXPECT_EQ(reportState(), QStringLiteral("350.00|0.00||0|3"));
    EXPECT_EQ(bookingCount(), 0);
    db::Table& report = session.table(zav::db::kReports);
    // The table object is back in Browse on the same report, with the claim at 350, so no unsaved
    // edit remains in it.
    EXPECT_EQ(report.state(), db::Table::State::Browse);
    EXPECT_EQ(report.value(QStringLiteral("GutachtenNr")).toString(), QStringLiteral("GA000001"));
    EXPECT_DOUBLE_EQ(report.value(QStringLiteral("Forderung")).toDouble(), 350.0);
}

// The administration's switch holds in the action, not only for the button;
// without a current report nothing is asked.
TEST_F(CashPayment, RefusedWhenSwitchedOffOrWithoutReport)
{
    // With the switch off, the only dialog is the warning; no box is asked.
    session.billing.CashPaymentEnabled = false;
    dialogs.expectMessage(kCashPaymentDisabled, kPaymentCaption, ui::Buttons::Ok, ui::Answer::Ok, ui::Icon::Warning);
    EXPECT_FALSE(BookCashPayment(session));

    session.billing.CashPaymentEnabled = true;
    exec(QStringLiteral("DELETE FROM gafelder1"));
    session.table(zav::db::kReports).reopen();
    // Without a current report a plain message appears and nothing is asked.
    dialogs.expectMessage(kNoCurrentReport, kPaymentCaption);
    EXPECT_FALSE(BookCashPayment(session));
    dialogs.verify();
    EXPECT_EQ(bookingCount(), 0);
}

TEST_F(CashPayment, ManualBookingOfToday)
{
    // Uses the session's clock: the booking gets 09.03.2026 as text and 2026-03-09 as its date,
    // the accounts 1530 and 1000 and Status 1, no amount, type or payment assignment, and an empty
    // assignment, so it does not count as new.
    CreateManualBooking(session);

    QSqlQuery q = exec(QStringLiteral(
        "SELECT Buchungstext, Buchungsdatum, Belegdatum, Sollkonto, Habenkonto, Status, "
        "Buchungsbetrag IS NULL, ZTyp IS NULL, GAZuordnung, Zahlungszuordnung IS NULL FROM Buchungen_Lexware"));
    ASSERT_TRUE(q.next());
    QStringList row;
    for (int i = 0; i < 10; ++i)
        row << q.value(i).toString();
    EXPECT_EQ(row, QStringList({"Manuelle Buchung", "09.03.2026", "2026-03-09", "1530", "1000", "1", "1", "1", "",
                                "1"}));
    EXPECT_FALSE(q.next());
    EXPECT_FALSE(core::IsNewBooking(sqlValue(QStringLiteral("SELECT Status FROM Buchungen_Lexware"))));
}

// Two workstations booking cash payments on the same report at once: every
// payment counts in the report, none is lost to the other's write.
TEST(CashPaymentsAtOnce, TwoProgramsBookingTheSameReportLoseNoPayment)
{
    test::TempBase base;
    constexpr int kEach = 40;
    {
        // The block ends this connection before the two programs start.
        db::Database db(base.mainDb());
        db.exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr, Forderung, Zahlungseingang, Zahlunsstatus) "
                               "VALUES ('GA000001', 100, 0, 0)"));
    }
    // Each program books 40 payments of 1,00 on the claim of 100, so 100 − 80 = 20 remain, 80 are
    // paid, and the status stays 0 because the claim stays above zero.
    ASSERT_EQ(RunTwoAtOnce(QStringLiteral(ZAV_BOOKCASH_EXE), {base.mainDb(), QString::number(kEach)}).size(), 2);

    db::Database db(base.mainDb());
    QSqlQuery q = db.exec(QStringLiteral("SELECT printf('%.2f|%.2f', Forderung, Zahlungseingang), Zahlunsstatus "
                                         "FROM gafelder1"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("20.00|80.00"));
    EXPECT_EQ(q.value(1).toInt(), 0);
    // Each program names itself as the payer.
    q = db.exec(QStringLiteral("SELECT count(*) FROM Buchungen_Lexware GROUP BY Verwendungszweck"));
    QList<int> counts;
    while (q.next())
        counts << q.value(0).toInt();
    EXPECT_EQ(counts, QList<int>({kEach, kEach}));
}

}  // namespace
}  // namespace zav::billing
