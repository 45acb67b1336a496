#pragma once

// The report row (`gafelder1`) and the customer row (`Kunden`) as the other
// subsystems address them: the coded report status, and the column groups
// that code copies, clears or resets as a whole. The tables themselves are
// defined by the schema (resources/schema/main.sql); every other table refers
// to a report by `GutachtenNr`, which is unique, and to a customer by `KundenNr`.
//
// `Druckdatum` (the invoice date) is written as a date without time, also for
// a new plain case, so that a search for that day finds the row.

#include <QString>
#include <QStringList>

namespace zav::casefile {

// Coded values of `Status` that code writes itself; the user may set any
// value 0..ReportStatusCount - 1 through the status combo box.
enum ReportStatus : int {
    StatusUnbearbeitet = 0,
    StatusVersendetAnKunden = 4,       // mail to the customer sent
    StatusVersendetAnAnwalt = 6,       // mail to the lawyer sent
    StatusVersendetAnVersicherung = 7, // mail to the insurance company sent
    StatusTeilweiseBezahlt = 10,       // payment matched, claim still open
    StatusBezahlt = 11,                // payment matched, nothing left open
};
inline constexpr int ReportStatusCount = 22;

// The text of a status value; empty outside 0..ReportStatusCount - 1.
// Value 20 ends with a blank, as users have always seen it.
QString ReportStatusText(int value);

// The status combo box items: "0=unbearbeitet", "1=In Bearbeitung", ...;
// the item index is the stored value.
QStringList ReportStatusItems();

// The address parts a party of a report has.
enum class AddressField { Anrede, Vorname, Nachname, Firma, Strasse, Postleitzahl, Ort, Telefon, Email };

// The parties whose addresses a report row holds. The claimant columns have
// the same names in `Kunden`, so Claimant also names the customer's address.
enum class Party { Claimant, Client, Policyholder, Lawyer, InvoiceAddress, Keeper };

// The column that holds `field` of `party`; empty when the party has no such
// column (the invoice address has no telephone, the keeper only a name and an
// address). Copying one party onto another goes field by field.
QString PartyColumn(Party party, AddressField field);

// Every address column of the party, in table order.
QStringList PartyColumns(Party party);

// Column groups of the report row by the part of the program that writes them.

// The customer box of "Kunde Neu" (table `Kunden`).
QStringList NewCustomerColumns();
// The client columns a new case or offer takes from its customer: report
// column, customer column.
const QVector<std::pair<QString, QString>>& ClientFromCustomerColumns();
// The fee calculation.
QStringList FeeColumns();
// The payment matching and the payment receipts.
QStringList PaymentColumns();
// The reminders (letters and mails).
QStringList ReminderColumns();
// The assessment defaults and the loss-of-use computation.
QStringList AssessmentColumns();
// The residual-value bidders.
QStringList BidderColumns();
// Document generation.
QStringList DocumentColumns();

}  // namespace zav::casefile
