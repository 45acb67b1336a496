#pragma once

// Running balances of the booking table `Buchungen_Lexware`, stored in each
// booking's `Saldo`: over the list the bookings page shows (date range,
// payment type, assigned or not), from the start balance of the statement;
// and of the bank account 1210 over all bookings.
//
// Both add each amount with its sign: "ZE" adds, "ZA" subtracts, a booking
// without payment type adds its amount as signed (so -30,00 lowers the
// balance), any other type changes nothing. A booking's amount that is no
// money text counts as 0 (the manual booking starts without one). Both write
// every `Saldo` in one transaction.

#include <QDate>
#include <QString>

#include <optional>

namespace zav::core {
class Money;
class Session;
}  // namespace zav::core
namespace zav::db {
class Filter;
}

namespace zav::billing {

inline const QString kStartBalanceHint =
    QStringLiteral("Tragen Sie bitte manuell hier den Anfangssaldo aus Ihrem Bankbeleg ein !");
inline const QString kStartBalanceCaption = QStringLiteral("Anfangssaldo eintragen...");
inline const QString kStartBalanceRefused =
    QStringLiteral("Der Anfangssaldo \"%1\" ist kein Geldbetrag. Die Salden wurden nicht neu berechnet.");
inline const QString kBankAccount = QStringLiteral("1210");

// What the filter controls of the page say (`DateTimePicker1`/`2`,
// `CB_ZEingang`, `CB_ZAusgang`, `CB_Gazugeordnet`, `CB_GaNzugeordnet`).
struct BookingListChoice {
    QDate from;  // first Belegdatum, inclusive
    QDate to;    // last Belegdatum, inclusive (the whole day)
    bool incoming = false;
    bool outgoing = false;
    bool assigned = false;
    bool unassigned = false;  // GAZuordnung empty or NULL alike
};

db::Filter BookingListFilter(const BookingListChoice& choice);

// The booking's amount with the sign it has in a balance, see above.
core::Money SignedAmount(const QString& paymentType, const QString& amountText);

// The start balance as typed from a bank statement: a money text as
// ParseMoneyText reads it ("1.000,50", "1.500" is 1500), or with a decimal
// point when the text's only dot has one or two digits after it and no comma
// ("1000.50", "-12.3"). nullopt for anything else ("abc", "1,2,3").
std::optional<core::Money> ReadStartBalance(const QString& text);

// `DateTimePicker1SollkontoChange`: filters the booking table by `choice`,
// sorts it by `Belegdatum` and writes the running balance from
// `startBalanceText` into every listed booking, as UpdateRunningBalance.
// Returns the number listed.
int ShowBookingList(core::Session& session, const BookingListChoice& choice, const QString& startBalanceText);

// UpdateRunningBalance: the running balance over the booking table's list as
// it stands (filter and order), from `startBalanceText` (ReadStartBalance).
// A start balance that is no amount leaves every `Saldo` as it is, says
// kStartBalanceRefused and returns false.
bool UpdateRunningBalance(core::Session& session, const QString& startBalanceText);

// `GetSaldo`: switches the booking filter off and sorts by `Belegdatum`; the
// balance of account 1210 (bookings with it as `Sollkonto` or `Habenkonto`)
// runs in (`Belegdatum`, `ID`) order and every booking, whatever its
// accounts, gets the balance so far.
void AccountBalance(core::Session& session);

}  // namespace zav::billing
