/*
 * Computes running balances of the bookings and stores them in each booking's `Saldo`.
 * BookingListFilter turns the page's choices into a filter. ShowBookingList applies that filter in
 * date order, then calls UpdateRunningBalance, which walks the rows in their listed order from a
 * start balance read by ReadStartBalance. AccountBalance instead queries every booking and lets
 * only bank-account bookings change the balance. Both first collect (ID, balance) pairs in memory,
 * hand them to writeBalances and then reopen the booking table.
 */
#include "billing/bookingbalance.h"

#include "core/bookingcodes.h"
#include "core/money.h"
#include "core/session.h"
#include "core/sqlhelpers.h"
#include "platform/db/database.h"
#include "platform/db/filter.h"
#include "platform/db/rowreader.h"
#include "platform/db/statement.h"
#include "platform/db/table.h"
#include "platform/ui/dialogs.h"

#include <QSqlQuery>

#include <utility>
#include <vector>

namespace zav::billing {

using core::Money;
using db::Filter;

namespace {

const QString kDate = QStringLiteral("Belegdatum");

// Writes every pair through one prepared statement, rebinding it for each row after reset. All the
// updates run inside one transaction taken with an immediate lock and committed after the last
// row.
void writeBalances(core::Session& session, const std::vector<std::pair<qint64, Money>>& balances)
{
    db::Database& db = session.database();
    db::Transaction transaction(db, {}, db::Transaction::Lock::Immediate);
    db::Statement update(db, QStringLiteral("UPDATE Buchungen_Lexware SET Saldo = ? WHERE ID = ?"));
    for (const auto& [id, balance] : balances) {
        update.bindAll({balance.toDouble(), id});
        update.step();
        update.reset();
    }
    transaction.commit();
}

}  // namespace

// The boxes combine with AND, and an unchecked box adds no condition, so with all four off only
// the date range applies.
Filter BookingListFilter(const BookingListChoice& choice)
{
    // The last day whole: a stored time of day still lies inside it.
    Filter filter = Filter::ge(kDate, choice.from) && Filter::lt(kDate, choice.to.addDays(1));
    if (choice.incoming)
        filter = filter && Filter::eq(QStringLiteral("ZTyp"), core::kPaymentIncoming);
    if (choice.outgoing)
        filter = filter && Filter::eq(QStringLiteral("ZTyp"), core::kPaymentOutgoing);
    const QString assignment = QStringLiteral("GAZuordnung");
    // NULL and the empty string both count as unassigned, so assigned and unassigned split the
    // rows by the same test.
    const Filter empty = Filter::isNull(assignment) || Filter::eq(assignment, QString());
    if (choice.assigned)
        filter = filter && !empty;
    if (choice.unassigned)
        filter = filter && empty;
    return filter;
}

Money SignedAmount(const QString& paymentType, const QString& amountText)
{
    // Unparsable text becomes a default Money before the sign is chosen, so it adds nothing to a
    // balance.
    const Money amount = core::ParseMoneyText(amountText).value_or(Money());
    if (paymentType == core::kPaymentIncoming || paymentType.isEmpty())
        return amount;
    if (paymentType == core::kPaymentOutgoing)
        return -amount;
    return Money();
}

// Example: "1000.50" fails the first parse; the trimmed size is 7 and the dot is at 4, so decimals
// is 7 - 4 - 1 = 2, there is no comma, and ParseMoneyPointText reads it.
std::optional<Money> ReadStartBalance(const QString& text)
{
    if (const std::optional<Money> amount = core::ParseMoneyText(text))
        return amount;
    // As a bank statement may print it: "1000.50"; three digits after the
    // dot were read above as thousands.
    const QStringView trimmed = QStringView(text).trimmed();
    const qsizetype dot = trimmed.indexOf(u'.');
    const qsizetype decimals = trimmed.size() - dot - 1;
    // Without a dot, indexOf gives -1 and the `dot < 0` test refuses the text, whatever the
    // decimals value is.
    if (dot < 0 || decimals < 1 || decimals > 2 || trimmed.contains(u','))
        return std::nullopt;
    return core::ParseMoneyPointText(text);
}

// Filter and sort come before the balance because UpdateRunningBalance follows the rows in the
// table's current order. A refused start balance still leaves the list filtered, and the count is
// still returned.
int ShowBookingList(core::Session& session, const BookingListChoice& choice, const QString& startBalanceText)
{
    db::Table& bookings = session.table(db::kBookings);
    core::ClearFilterAndCount(bookings);
    bookings.setSort(kDate);
    const int count = core::SetFilterAndCount(bookings, BookingListFilter(choice));
    UpdateRunningBalance(session, startBalanceText);
    return count;
}

// Example: a start of 100,00, then a ZE row of 50,00 and a ZA row of 30,00, gives `Saldo` 150,00
// and 120,00.
bool UpdateRunningBalance(core::Session& session, const QString& startBalanceText)
{
    const std::optional<Money> start = ReadStartBalance(startBalanceText);
    if (!start) {
        session.dialogs().message(kStartBalanceRefused.arg(startBalanceText), kStartBalanceCaption, ui::Buttons::Ok,
                                  ui::Icon::Warning);
        return false;
    }
    db::Table& bookings = session.table(db::kBookings);
    const int id = bookings.fieldIndex(QStringLiteral("ID"));
    const int type = bookings.fieldIndex(QStringLiteral("ZTyp"));
    const int amount = bookings.fieldIndex(QStringLiteral("Buchungsbetrag"));
    Money balance = *start;
    std::vector<std::pair<qint64, Money>> balances;
    // The row count is read once, and every row is addressed by index through valueAt.
    const int rows = bookings.recordCount();
    balances.reserve(size_t(rows));
    for (int row = 0; row < rows; ++row) {
        balance += SignedAmount(bookings.valueAt(row, type).toString(), bookings.valueAt(row, amount).toString());
        balances.emplace_back(bookings.valueAt(row, id).toLongLong(), balance);
    }
    writeBalances(session, balances);
    // The table is reopened after the direct UPDATE statements, so its rows are read again with
    // the new `Saldo`.
    core::ReopenAdoTable(bookings);
    return true;
}

// Every booking gets a `Saldo`, but only those with account 1210 on either side change it. A
// non-bank booking therefore carries the bank balance reached so far.
void AccountBalance(core::Session& session)
{
    std::vector<std::pair<qint64, Money>> balances;
    {
        // The bank test is computed in SQL per row. The ID tie-break gives bookings of the same
        // date a fixed order.
        QSqlQuery q = session.database().exec(
            QStringLiteral("SELECT ID, ZTyp, Buchungsbetrag, Sollkonto = ? OR Habenkonto = ? AS Bankbuchung "
                           "FROM Buchungen_Lexware ORDER BY Belegdatum, ID"),
            {kBankAccount, kBankAccount});
        const db::RowReader r(q);
        const int id = r.column(u"ID"), type = r.column(u"ZTyp"), amount = r.column(u"Buchungsbetrag"),
                  onBankAccount = r.column(u"Bankbuchung");
        // Starts from a default Money, not from a typed start balance as UpdateRunningBalance
        // does.
        Money balance;
        while (q.next()) {
            if (q.value(onBankAccount).toBool())
                balance += SignedAmount(q.value(type).toString(), q.value(amount).toString());
            balances.emplace_back(q.value(id).toLongLong(), balance);
        }
    }
    // The query lived in the block above, so it is destroyed before writeBalances starts writing.
    writeBalances(session, balances);
    db::Table& bookings = session.table(db::kBookings);
    core::ClearFilterAndCount(bookings);
    bookings.setSort(kDate);
    core::ReopenAdoTable(bookings);
}

}  // namespace zav::billing
