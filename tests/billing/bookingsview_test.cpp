/*
 * Tests the actions of the booking list on the current row of the session's booking table: the
 * text naming the two accounts, choosing and filtering by account, cycling the print marks,
 * deleting duplicates and single bookings, and switching between a report and its bookings. SetUp
 * gives the chart of accounts three entries and empties the bookings and the reports, and the
 * tests count on the added rows getting IDs 1, 2, 3 in order. The helpers write through SQL, and
 * standOn reopens the table so that its cursor sees those rows. Each dialog expectation must be
 * queued before the call that shows it, in the order the dialogs appear.
 */
#include "billing/bookingsview.h"

#include "core/bookingcodes.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "support/sessionfixture.h"

#include <QSqlQuery>

namespace zav::billing {
namespace {

class BookingsView : public test::SessionFixture {
protected:
    void SetUp() override
    {
        session.ConnectDatabase();
        exec(QStringLiteral("DELETE FROM SKR03"));
        exec(QStringLiteral("INSERT INTO SKR03 (Kontonummer, Name) VALUES ('1200', 'Bank'), ('8400', 'Erlöse'), "
                            "('1210', 'Postbank')"));
        exec(QStringLiteral("DELETE FROM Buchungen_Lexware"));
        exec(QStringLiteral("DELETE FROM gafelder1"));
    }
    QSqlQuery exec(const QString& sql, const QVariantList& values = {})
    {
        return session.database().exec(sql, values);
    }
    // Every booking has the same dates, purpose and 100,00 amount, so only the text, the accounts
    // and the assignment tell bookings apart. A null assignment is stored as '' because the column
    // refuses NULL.
    void addBooking(const QString& text, const QString& assignment, const QString& soll = QStringLiteral("1200"),
                    const QString& haben = QStringLiteral("8400"))
    {
        exec(QStringLiteral("INSERT INTO Buchungen_Lexware (Belegdatum, Buchungsdatum, Verwendungszweck, Buchungstext, "
                            "Buchungsbetrag, Sollkonto, Habenkonto, GAZuordnung) "
                            "VALUES ('2026-03-05', '05.03.2026', 'Zweck', ?, '100,00', ?, ?, ?)"),
             {text, soll, haben, assignment.isNull() ? QStringLiteral("") : assignment});
    }
    // Returns the session's shared table, so the checks see the filter and the position that the
    // functions under test left behind.
    db::Table& bookings()
    {
        db::Table& t = session.table(zav::db::kBookings);
        return t;
    }
    // Clears the filter and reopens the table before locating, so a filter left by an earlier call
    // cannot hide the row. A failed ASSERT here returns only from this helper.
    void standOn(qint64 id)
    {
        bookings().setFiltered(false);
        bookings().reopen();
        ASSERT_TRUE(bookings().locate(QStringLiteral("ID"), id));
    }
    // Reads the IDs straight from the database, whatever filter the table object carries.
    QString ids()
    {
        QSqlQuery q = exec(QStringLiteral("SELECT group_concat(ID, ',') FROM (SELECT ID FROM Buchungen_Lexware ORDER BY ID)"));
        return q.next() ? q.value(0).toString() : QString();
    }
};

TEST_F(BookingsView, AccountText)
{
    addBooking(QStringLiteral("a"), QString());
    // Debit account "0" matches no chart entry, and the check below shows that the whole text is
    // then empty.
    addBooking(QStringLiteral("b"), QString(), QStringLiteral("0"));
    // Credit account 9999 is not in the chart, so only its name is missing: "Bank an ".
    addBooking(QStringLiteral("c"), QString(), QStringLiteral("1200"), QStringLiteral("9999"));
    standOn(1);
    EXPECT_EQ(BookingAccountsText(session), QStringLiteral("Bank an Erlöse"));
    standOn(2);
    EXPECT_EQ(BookingAccountsText(session), QString());
    standOn(3);
    EXPECT_EQ(BookingAccountsText(session), QStringLiteral("Bank an "));
    // Writes 1210 into the current row's credit account, after which the text names Postbank.
    ChooseAccount(session, QStringLiteral("Habenkonto"), QStringLiteral("1210"));
    EXPECT_EQ(BookingAccountsText(session), QStringLiteral("Bank an Postbank"));
    EXPECT_THROW(ChooseAccount(session, QStringLiteral("GAZuordnung"), QStringLiteral("x")), db::DbError);
    // Only booking 3 now uses 1210. Account 1200 is the debit of bookings 1 and 3 (booking 2 has
    // "0"), which gives 2.
    EXPECT_EQ(FilterBookingsByAccount(session, QStringLiteral("1210")), 1);
    EXPECT_EQ(FilterBookingsByAccount(session, QStringLiteral("1200")), 2);
}

// Eleven clicks bring the mark from empty through 1..10 back to 0.
TEST_F(BookingsView, PrintMarkCycle)
{
    addBooking(QStringLiteral("a"), QString());
    // The first click on the empty mark gives 1 and the marked text. The loop then records
    // "before=answer" for ten clicks, 1→2 up to 10→0.
    standOn(1);
    EXPECT_EQ(CyclePrintMark(session, QStringLiteral("Kostenstelle2")),
              QStringLiteral("Buchung ohne Beleg für manuellen Druck markiert"));
    QStringList seen;
    for (int i = 0; i < 10; ++i)
    {
        const QString before = bookings().value(QStringLiteral("Kostenstelle2")).toString();
        seen << before + u'=' + CyclePrintMark(session, QStringLiteral("Kostenstelle2"));
    }
    EXPECT_EQ(seen.back(), QStringLiteral("10=Nicht markiert"));
    EXPECT_EQ(bookings().value(QStringLiteral("Kostenstelle2")).toString(), QStringLiteral("0"));
    // A column that is not a mark column gives the unmarked text.
    EXPECT_EQ(CyclePrintMark(session, QStringLiteral("Buchungstext")), QStringLiteral("Nicht markiert"));
    // Kostenstelle1 cycles on its own and goes from empty to 1.
    CyclePrintMark(session, QStringLiteral("Kostenstelle1"));
    EXPECT_EQ(bookings().value(QStringLiteral("Kostenstelle1")).toString(), QStringLiteral("1"));
}

// The double-click on a duplicate removes an unassigned copy, never the assigned one.
TEST_F(BookingsView, DuplicateDelete)
{
    // Bookings 1 and 2 differ only in their assignment, while booking 3 has another text.
    addBooking(QStringLiteral("GUTSCHRIFT"), QStringLiteral("GA000001"));
    addBooking(QStringLiteral("GUTSCHRIFT"), QString());
    addBooking(QStringLiteral("andere"), QString());
    standOn(1);
    // The question counts two copies; answering No must delete nothing.
    dialogs.expectMessage(kDuplicateQuestion.arg(2), kDuplicateCaption, ui::Buttons::YesNo, ui::Answer::No);
    EXPECT_FALSE(DeleteDuplicateBooking(session));
    EXPECT_EQ(ids(), QStringLiteral("1,2,3"));
    dialogs.expectMessage(kDuplicateQuestion.arg(2), kDuplicateCaption, ui::Buttons::YesNo, ui::Answer::Yes);
    // Yes deletes the unassigned copy 2 and keeps the assigned copy 1. Afterwards the table object
    // lists only the kept booking, with its cursor on it.
    EXPECT_TRUE(DeleteDuplicateBooking(session));
    dialogs.verify();
    EXPECT_EQ(ids(), QStringLiteral("1,3"));
    EXPECT_EQ(bookings().recordCount(), 1);
    EXPECT_EQ(bookings().value(QStringLiteral("ID")).toInt(), 1);
    // No copy left: nothing asked, nothing deleted.
    EXPECT_FALSE(DeleteDuplicateBooking(session));

    // Booking 4 is a copy of booking 3, and after the update both copies are assigned; Yes then
    // only brings the notice that all copies are assigned, and nothing is deleted.
    addBooking(QStringLiteral("andere"), QStringLiteral("GA000002"));
    exec(QStringLiteral("UPDATE Buchungen_Lexware SET GAZuordnung = 'GA000003' WHERE ID = 3"));
    standOn(3);
    dialogs.expectMessage(kDuplicateQuestion.arg(2), kDuplicateCaption, ui::Buttons::YesNo, ui::Answer::Yes);
    dialogs.expectMessage(kDuplicatesAllAssigned, kDuplicateCaption, ui::Buttons::Ok, ui::Answer::Ok,
                          ui::Icon::Information);
    EXPECT_FALSE(DeleteDuplicateBooking(session));
    EXPECT_EQ(ids(), QStringLiteral("1,3,4"));
}

TEST_F(BookingsView, DeleteWarnsForAnAssignedBooking)
{
    addBooking(QStringLiteral("a"), QStringLiteral("GA000001"));
    // Booking 2 is assigned the broker commission code rather than a report number, and its delete
    // asks only the general question.
    addBooking(QStringLiteral("b"), core::kBrokerCommission);
    standOn(1);
    // For a booking assigned to a report, the general question is followed by a warning that names
    // the report; answering No to it keeps the booking.
    dialogs.expectMessage(kDeleteBookingQuestion, kDeleteBookingCaption, ui::Buttons::YesNo, ui::Answer::Yes);
    dialogs.expectMessage(kDeleteAssignedBooking.arg(QStringLiteral("GA000001")), kDeleteBookingCaption,
                          ui::Buttons::YesNo, ui::Answer::No, ui::Icon::Warning);
    EXPECT_FALSE(DeleteBooking(session));
    EXPECT_EQ(ids(), QStringLiteral("1,2"));
    standOn(2);
    dialogs.expectMessage(kDeleteBookingQuestion, kDeleteBookingCaption, ui::Buttons::YesNo, ui::Answer::Yes);
    EXPECT_TRUE(DeleteBooking(session));
    dialogs.verify();
    EXPECT_EQ(ids(), QStringLiteral("1"));
}

// A report clicked: its assigned bookings, else those with its invoice number, else all.
TEST_F(BookingsView, BookingsOfReportAndReportOfBooking)
{
    // Invoice numbers 4711 and 4712, and 0 for a report without an invoice.
    exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr, Rechnungsnummer) VALUES ('GA000001', 4711), "
                        "('GA000002', 4712), ('GA000003', 0)"));
    // Booking 1 is assigned to GA000001, bookings 2 and 3 mention 4712 without an assignment, and
    // booking 4 matches no report.
    addBooking(QStringLiteral("RG 4711"), QStringLiteral("GA000001"));
    addBooking(QStringLiteral("RG 4712 Teil"), QString());
    addBooking(QStringLiteral("RG 4712 Rest"), QString());
    addBooking(QStringLiteral("Miete 10"), QString());
    db::Table& reports = session.table(zav::db::kReports);
    bookings().reopen();
    const struct {
        const char* report;
        int listed;
    } cases[] = {{"GA000001", 1}, {"GA000002", 2}, {"GA000003", 4}};
    for (const auto& c : cases) {
        reports.reopen();
        ASSERT_TRUE(reports.locate(QStringLiteral("GutachtenNr"), QString::fromLatin1(c.report)));
        ShowBookingsOfReport(session);
        EXPECT_EQ(bookings().recordCount(), c.listed) << c.report;
    }
    standOn(1);
    // The first toggle narrows the reports to the booking's report GA000001, and the second toggle
    // lists all three reports again.
    ToggleReportOfBooking(session);
    EXPECT_EQ(reports.recordCount(), 1);
    EXPECT_EQ(reports.value(QStringLiteral("GutachtenNr")).toString(), QStringLiteral("GA000001"));
    ToggleReportOfBooking(session);
    EXPECT_EQ(reports.recordCount(), 3);
    // Only booking 1 is assigned, so true gives 1; false gives all 4 bookings, not the 3
    // unassigned ones.
    EXPECT_EQ(FilterAssignedBookings(session, true), 1);
    EXPECT_EQ(FilterAssignedBookings(session, false), 4);
}

}  // namespace
}  // namespace zav::billing
