/*
 * Tests the running balance that ShowBookingList and AccountBalance write into the Saldo column of
 * Buchungen_Lexware, and the sign rule of SignedAmount. seed() fills the table through raw SQL and
 * then reopens the session's booking table so it sees the new rows. balances() reads every row's
 * Saldo back straight from the database as one string. The table-driven test runs all its cases on
 * one fixture, one after another. Each case therefore depends on seed() wiping the rows of the
 * case before it. The refused cases also depend on the balances that a first call with start 7
 * leaves behind.
 */
#include "billing/bookingbalance.h"

#include "core/bookingcodes.h"
#include "core/money.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "support/sessionfixture.h"

#include <QSqlQuery>

namespace zav::billing {
namespace {

// One seeded booking, with every column given as the text stored; amounts use the German form,
// with a comma for decimals and a dot for thousands.
struct Row {
    const char* date;
    const char* type;
    const char* amount;
    const char* soll;
    const char* haben;
    const char* assigned;
};

class BookingBalance : public test::SessionFixture {
protected:
    void SetUp() override { session.ConnectDatabase(); }

    void seed(const std::vector<Row>& rows)
    {
        // Clears every booking so that rows from an earlier case in the loop cannot enter this
        // case's balances.
        session.database().exec(QStringLiteral("DELETE FROM Buchungen_Lexware"));
        for (const Row& r : rows)
            session.database().exec(
                QStringLiteral("INSERT INTO Buchungen_Lexware (Belegdatum, ZTyp, Buchungsbetrag, Sollkonto, "
                               "Habenkonto, GAZuordnung) VALUES (?, ?, ?, ?, ?, ?)"),
                {QString::fromUtf8(r.date), QString::fromUtf8(r.type), QString::fromUtf8(r.amount),
                 QString::fromUtf8(r.soll), QString::fromUtf8(r.haben),
                 QString::fromUtf8(r.assigned)});
        // The rows were written behind the table object's back, so it must refetch them; without
        // this the list functions would work on the old row set.
        session.table(zav::db::kBookings).reopen();
    }
    // The Saldo of every booking in ID order, "-" for none.
    QString balances()
    {
        // printf('%g') prints the shortest form, such as 1200.5 and 100, and a NULL Saldo prints
        // as "-", which marks a booking the function left untouched.
        QSqlQuery q = session.database().exec(QStringLiteral(
            "SELECT group_concat(CASE WHEN Saldo IS NULL THEN '-' ELSE printf('%g', Saldo) END, ' ') FROM (SELECT Saldo FROM Buchungen_Lexware "
            "ORDER BY ID)"));
        // An empty table gives a NULL aggregate, which reads as an empty string.
        return q.next() ? q.value(0).toString() : QString();
    }
};

// The whole of March; the outside_the_range case shows that a booking at 18:00 on 31 March still
// counts.
const BookingListChoice kMarch{QDate(2026, 3, 1), QDate(2026, 3, 31)};

// The running balance of the listed bookings: the cases of the page plus the
// signed case, where the old rule subtracted the untyped -30,00 from the
// outgoing sum and then gave 120.
TEST_F(BookingBalance, RunningBalanceTable)
{
    const struct {
        const char* name;
        bool fixed;
        std::vector<Row> rows;
        // The start text is parsed in several forms: "1.000,50" and "1000.50" both give 1000.5, "
        // -12.3 " is trimmed to -12.3, "1.50" gives 1.5 and "1.500" gives 1500; for example,
        // 1000,50 + 200 = 1200.5, then − 50 = 1150.5, then + 1190 = 2340.5.
        const char* start;
        // The choice carries the date range and flags; the cases show flags that limit the list to
        // incoming, assigned or unassigned bookings, and bookings left out of the list keep a NULL
        // Saldo.
        BookingListChoice choice;
        const char* balances;
        bool refused = false;  // after a start of 7, said kStartBalanceRefused
    } cases[] = {
        {"three_bookings", false,
         {{"2026-03-02", "ZE", "200,00", "1210", "8400", ""},
          {"2026-03-03", "ZA", "50,00", "4930", "1210", ""},
          {"2026-03-04", "ZE", "1.190,00", "1210", "8400", ""}},
         "1000,50", kMarch, "1200.5 1150.5 2340.5"},
        {"untyped_negative_after_incoming", false,
         {{"2026-03-02", "ZE", "100,00", "", "", ""}, {"2026-03-03", "", "-30,00", "", "", ""}}, "0", kMarch,
         "100 70"},
        {"signed_sum", true,
         {{"2026-03-02", "ZE", "100,00", "", "", ""},
          {"2026-03-03", "", "-30,00", "", "", ""},
          {"2026-03-04", "ZA", "10,00", "", "", ""}},
         "0", kMarch, "100 70 60"},
        {"start_with_thousands_dot", true, {{"2026-03-02", "ZE", "1,00", "", "", ""}}, "1.000,50", kMarch,
         "1001.5"},
        {"start_with_decimal_point", true, {{"2026-03-02", "ZE", "1,00", "", "", ""}}, "1000.50", kMarch,
         "1001.5"},
        {"start_with_one_decimal_after_the_point", true, {{"2026-03-02", "ZE", "1,00", "", "", ""}}, " -12.3 ",
         kMarch, "-11.3"},
        {"start_below_one_thousand_with_point", true, {{"2026-03-02", "ZE", "1,00", "", "", ""}}, "1.50", kMarch,
         "2.5"},
        {"start_with_thousands_dot_only", false, {{"2026-03-02", "ZE", "1,00", "", "", ""}}, "1.500", kMarch,
         "1501"},
        // No amount at all: the balances from the start before stay, and it is said.
        {"start_not_a_number", true, {{"2026-03-02", "ZE", "1,00", "", "", ""}}, "abc", kMarch, "8", true},
        {"start_of_commas", true, {{"2026-03-02", "ZE", "1,00", "", "", ""}}, "1,2,3", kMarch, "8", true},
        {"outside_the_range_untouched", false,
         {{"2026-02-28", "ZE", "5,00", "", "", ""}, {"2026-03-31 18:00:00", "ZE", "1,00", "", "", ""},
          {"2026-04-01", "ZE", "7,00", "", "", ""}},
         "0", kMarch, "- 1 -"},
        {"incoming_only", false,
         {{"2026-03-02", "ZE", "5,00", "", "", ""}, {"2026-03-03", "ZA", "1,00", "", "", ""}}, "0",
         {QDate(2026, 3, 1), QDate(2026, 3, 31), true}, "5 -"},
        {"unassigned", false,
         {{"2026-03-02", "ZE", "5,00", "", "", ""}, {"2026-03-03", "ZE", "1,00", "", "", ""},
          {"2026-03-04", "ZE", "2,00", "", "", "GA000001"}},
         "0", {QDate(2026, 3, 1), QDate(2026, 3, 31), false, false, false, true}, "5 6 -"},
        {"assigned_only", false,
         {{"2026-03-02", "ZE", "5,00", "", "", ""}, {"2026-03-04", "ZE", "2,00", "", "", "GA000001"}}, "0",
         {QDate(2026, 3, 1), QDate(2026, 3, 31), false, false, true, false}, "- 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        seed(c.rows);
        const QString start = QString::fromUtf8(c.start);
        // A first call with the valid start 7 sets the single 1,00 booking to 8; the refused start
        // must then warn and leave that 8 in place.
        if (c.refused) {
            ShowBookingList(session, c.choice, QStringLiteral("7"));
            dialogs.expectMessage(kStartBalanceRefused.arg(start), kStartBalanceCaption, ui::Buttons::Ok,
                                  ui::Answer::Ok, ui::Icon::Warning);
        }
        ShowBookingList(session, c.choice, start);
        // Fails the case if a queued warning was never shown.
        dialogs.verify();
        EXPECT_EQ(balances(), QString::fromUtf8(c.balances));
    }
}

// GetSaldo: 1.190,00 in and 190,00 out on account 1210; the booking between
// them on other accounts shows the balance so far.
TEST_F(BookingBalance, AccountBalance)
{
    // Only account 1210 counts: +1190, then the 99,00 booking on other accounts shows 1190, then
    // −190 gives 1000 and the untyped −30 gives 970; the 5,00 booking has the highest ID but the
    // earliest date and shows 0, so the sum runs in date order.
    seed({{"2026-03-02", "ZE", "1.190,00", "1210", "8400", ""},
          {"2026-03-03", "ZA", "99,00", "4930", "1000", ""},
          {"2026-03-04", "ZA", "190,00", "4930", "1210", ""},
          {"2026-03-05", "", "-30,00", "1210", "4970", ""},
          {"2026-03-01", "ZE", "5,00", "1000", "8400", ""}});
    // With a ZA-only filter set beforehand, the checks below show that every booking is still
    // balanced and that the filter is gone afterwards.
    session.table(zav::db::kBookings).setFilter(db::Filter::eq(QStringLiteral("ZTyp"), QStringLiteral("ZA")));
    session.table(zav::db::kBookings).setFiltered(true);
    AccountBalance(session);
    EXPECT_EQ(balances(), QStringLiteral("1190 1190 1000 970 0"));
    EXPECT_FALSE(session.table(zav::db::kBookings).isFiltered());
    EXPECT_EQ(session.table(zav::db::kBookings).recordCount(), 5);
}

// ZE keeps the amount positive, ZA negates it, an empty type keeps the amount's own sign, and an
// unknown type or an amount that is not a number gives zero.
TEST(SignedAmount, Signs)
{
    // "1.190,00" is read with a thousands dot and a decimal comma, giving 119000 cents.
    EXPECT_EQ(SignedAmount(QStringLiteral("ZE"), QStringLiteral("1.190,00")), core::Money::fromCents(119000));
    EXPECT_EQ(SignedAmount(QStringLiteral("ZA"), QStringLiteral("50,00")), core::Money::fromCents(-5000));
    EXPECT_EQ(SignedAmount(QString(), QStringLiteral("-30,00")), core::Money::fromCents(-3000));
    EXPECT_EQ(SignedAmount(QStringLiteral("XX"), QStringLiteral("30,00")), core::Money());
    EXPECT_EQ(SignedAmount(QStringLiteral("ZE"), QStringLiteral("kein Betrag")), core::Money());
}

}  // namespace
}  // namespace zav::billing
