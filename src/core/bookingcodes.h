#pragma once

// The coded values of the booking table `Buchungen_Lexware`, which the case
// file (the broker payment) and billing (cash payment, statement import,
// matching, the bookings view) write and read alike.

#include <QString>
#include <QVariant>

namespace zav::core {

// PaymentType, the column `ZTyp`: only incoming payments are matched to reports.
inline const QString kPaymentIncoming = QStringLiteral("ZE");
inline const QString kPaymentOutgoing = QStringLiteral("ZA");

// BookingStatus, the column `Status`.
enum class BookingStatus : int {
    New = 0,               // not yet through the account assignment (also an empty Status)
    AccountsAssigned = 1,  // accounts set: the account assignment leaves the booking alone
    AssignedByHand = 2,    // tied to a report by hand on the bank-bookings page
};

// The status a stored `Status` stands for: NULL, an empty text and 0 are New;
// a value that is no number counts as New too, so the assignment takes it.
BookingStatus BookingStatusOf(const QVariant& stored);

// True when the next account assignment takes the booking (status New).
inline bool IsNewBooking(const QVariant& stored)
{
    return BookingStatusOf(stored) == BookingStatus::New;
}

// BookingPrintMark, the column `Kostenstelle2` (and the same count in
// `Kostenstelle1`): a number 0 to 10 stored as text.
inline constexpr int kMaxPrintMark = 10;

// The mark a stored text stands for: empty, NULL, no number or out of 0..10 is 0.
int PrintMarkOf(const QVariant& stored);

// The mark after a click on the cell: one up, and after 10 back to 0, so
// eleven clicks bring a mark back to where it started. As stored text.
QString NextPrintMark(const QVariant& stored);

// The text the bookings view shows for a mark: 1 to 4 their own, every other
// "Nicht markiert".
QString PrintMarkText(int mark);

// What the booking operations write.
inline const QString kCashAccount = QStringLiteral("1000");       // Kasse
inline const QString kRevenueAccount = QStringLiteral("8400");    // Erlöse 19 % USt
inline const QString kTransitAccount = QStringLiteral("1530");    // manual booking, debit
inline const QString kBrokerAccount = QStringLiteral("1800");     // broker commission paid out
inline const QString kCashAssignment = QStringLiteral("Einzahlung Bar");
inline const QString kManualAssignment = QStringLiteral("Manuelle Zuordnung");
inline const QString kManualBookingText = QStringLiteral("Manuelle Buchung");
inline const QString kBrokerCommission = QStringLiteral("Vermittlerprovision");

}  // namespace zav::core
