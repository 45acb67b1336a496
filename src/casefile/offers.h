#pragma once

// Offers (`Angebote`): report-like rows numbered "AG" + six digits from the
// counter that numbers reports and plain cases, with an invoice number of
// their own; their conversion into a report and back; and the copy of the
// current report into a new plain case. No control of the window calls them.
//
// Each operation stores its rows and draws its numbers in one transaction:
// when a row cannot be stored, no number is used up.

#include <QString>

namespace zav::core {
class Session;
}

namespace zav::casefile {

// After the question, an offer for the current customer with the next "AG"
// number, a new invoice number, today as `DruckDatum`, `Schadennummer`
// "ANGEBOT" and the customer as client; it becomes the current case. Refused
// with a message without a current customer. Returns the new number, empty
// when nothing was made.
QString NewOffer(core::Session& session);

// The offers of the current customer; the invoice items then show the
// current offer's. Without an offer: "Kein Angebot für diesen Kunden
// vorhanden !" (the filter as caption), and the offers are unfiltered.
// Returns the number of offers.
int ShowCustomerOffers(core::Session& session);

// The invoice items and the residual-value photos of the current offer;
// nothing for an offer without a number.
void ShowOfferDetails(core::Session& session);

// Copies the current offer into a new report row (every column both tables
// have except `Nr`), keeping its number. Refused with a message when a report
// of that number exists already. True when the row was stored.
bool ConvertOfferToReport(core::Session& session);

// The same from the current report into a new offer row.
bool ConvertReportToOffer(core::Session& session);

// After the question, copies the current report into a new plain case ("VG")
// of the current customer with a new invoice number and today's date; the
// payment and dunning state is not copied: `Zahlungseingang`, `Bank_ID`,
// `Bank_ZE`, `Datum_ZE`, `Mahndatum1..3` and `WordDatei` are emptied,
// `Zahlunsstatus` is 0, `Forderung` is `Gebuehr_Brutto` and a `Status` of 10
// or 11 (paid, dunned) becomes 0. The copy becomes the current case. Returns
// the new number, empty when nothing was made.
QString CopyReportToCase(core::Session& session);

}  // namespace zav::casefile
