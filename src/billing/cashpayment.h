#pragma once

// Money recorded by hand: a cash payment for the current report, and an empty
// manual booking for the user to complete in the bookings grid.
//
// Both write their bookings with `Status` 1 (accounts assigned), so the account
// assignment after the next statement import leaves their accounts and payment
// type as they are.

#include <QString>

namespace zav::core {
class Session;
}

namespace zav::billing {

inline const QString kPaymentCaption = QStringLiteral("Zahlungseingang verbuchen:");
inline const QString kPaymentAmountPrompt = QStringLiteral("Bitte geben Sie den eingegangenen Betrag ein ! ");
inline const QString kPaymentDatePrompt = QStringLiteral("Bitte geben Sie das Datum der Einzahlung an:");
inline const QString kPayerPrompt = QStringLiteral("Bitte geben Sie Namen des Einzahlers ein ");
inline const QString kPaymentQuestionCaption = QStringLiteral(" Zahlungseingang manuell ausbuchen ?");
inline const QString kCashPaymentDisabled = QStringLiteral(
    "Das manuelle Verbuchen von Zahlungseingängen ist nicht freigegeben. Ein Administrator schaltet es in der "
    "Administration auf der Seite \"Button Funktionen\" mit \"BT_Payed\" ein.");
inline const QString kBadPaymentAmount = QStringLiteral(
    "Der Betrag \"%1\" ist kein Betrag größer als 0. Bitte geben Sie ihn mit Dezimalkomma ein (z. B. 294,12). "
    "Es wurde nichts gebucht.");
inline const QString kBadPaymentDate = QStringLiteral(
    "Das Datum \"%1\" ist ungültig. Bitte geben Sie es als TT.MM.JJ oder TT.MM.JJJJ ein. Es wurde nichts gebucht.");

// The question before a cash payment is booked: the amount as typed and the
// open claim with at most six significant digits and a decimal point.
QString PaymentQuestion(const QString& typedAmount, double openClaim);

// Books a cash payment for the current report (`BT_Payed`): asks the amount
// (default the open claim `Forderung` in cents, decimal comma, no trailing
// zeros; Cancel keeps the default), the date (Cancel gives the empty text),
// then PaymentQuestion (Yes/No), then the payer's name (Cancel: empty).
//
// Everything is checked before anything is written: the administration must
// have switched the cash payment on (session.billing.CashPaymentEnabled), a
// report must be current, the amount must read as more than 0 (German money
// text), the date as a German date, and the booking texts must fit their
// columns; otherwise a message and nothing is written. No writes nothing.
// Then, in one transaction that holds the write lock, the report gets its
// stored `Forderung` − amount and stored `Zahlungseingang` + amount (read under
// the lock, so payments booked at once on two workstations both count), `Datum_ZE` = the date and, when the claim is
// settled (0 or below), `Zahlunsstatus` true; and one booking is appended:
// "Einzahlung Bar", the report number, "ZE", "<report>, <payer>" as purpose
// and text, the date as typed and as date, 1000 to 8400, the amount without
// trailing zeros, `Status` 1. Returns true when booked. Throws DbError when
// the database refuses a write (then neither is written).
bool BookCashPayment(core::Session& session);

// Appends the manual booking (`Btb_CreateBooking`): "Manuelle Buchung", today
// as text (dd.MM.yyyy) and as date, 1530 to 1000, `Status` 1; amount, payment
// type and report are typed into the bookings grid afterwards.
void CreateManualBooking(core::Session& session);

}  // namespace zav::billing
