#pragma once

// The invoice number `Rechnungsnummer` of reports and offers: nine digits
// yymmddUCC, the day of drawing, one digit of the user (the user's ID when it
// is 0 to 9, else 0) and a counter from 01 to 99. A number is taken while a
// report (`gafelder1`) or an offer (`Angebote`) holds it; nothing else
// reserves one, so the caller stores the number it gets.

#include <QString>

namespace zav::core {

class Session;

inline constexpr int kInvoiceCounterLimit = 99;

// Shown when every counter of the day and user digit is taken.
inline const QString kInvoiceNumbersExhausted = QStringLiteral(
    "Für heute sind alle 99 Rechnungsnummern vergeben. Es kann keine weitere Rechnungsnummer vergeben werden.");
inline const QString kInvoiceNumberCaption = QStringLiteral("Rechnungsnummer");

// The number of counter `counter` on the session's day for its user.
int InvoiceNumberOf(const Session& session, int counter);

// The first free number of the day (lowest counter first, so a gap left by a
// deleted report or offer is filled again). Reads with SQL and leaves every
// table component as it was. When all 99 are taken it returns 0, and the
// caller says so with SayInvoiceNumbersExhausted once its transaction has
// ended. Run it inside the transaction that stores the number, so that two
// program instances cannot both take it.
int NextInvoiceNumber(Session& session);
// kInvoiceNumbersExhausted, captioned kInvoiceNumberCaption.
void SayInvoiceNumbersExhausted(Session& session);

// `DBEdit54DblClick`, the double click on a report's invoice number: a number
// above 0 that no other report holds is valid, and nothing is asked.
// Otherwise the user is asked whether the report gets a new number; on Yes
// the check, the draw and the store run in one write transaction, so two
// workstations never store the same number; a valid number that another
// workstation gave the report meanwhile is kept. When no number is free,
// kInvoiceNumbersExhausted and nothing is written. Afterwards `gafelder1` is
// filtered to the report. Does nothing when `gafelder1` has no current row.
void DBEdit54DblClick(Session& session);

}  // namespace zav::core
