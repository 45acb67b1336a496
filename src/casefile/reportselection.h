#pragma once

// The current report and the customer list: the selections of the customer
// list, which the report owner (core/currentreport.h) carries out: it filters
// the customer list (for a click in a report list), the claim history
// (`Regulierungsverlauf`) and its documents (`Dokumente`, by the first event's
// id), the bookings whose `GAZuordnung` contains the report number, the sent
// mails (`EmailSent`) and the invoice items (`Rechnungsdetails`, by the
// report's invoice number), and then tells the pages. Every value is bound,
// never written into filter text.
//
// An assignment typed in the bookings grid may name the report anywhere
// ("Teilzahlung GA000012", "GA000011 GA000012"), and a longer text holding
// the number (GA0000123 for GA000012) shows too. The bookings' number index
// (Buchungen_GANummern) serves that: the number is looked up there and only
// the bookings that hold it are read. A report number that does not begin
// with two letters and a digit is searched for in every assignment.

#include <QString>

#include <optional>

namespace zav::core {
class Session;
}
namespace zav::db {
class Table;
}

namespace zav::casefile {

// Filters the customer table `Kunden` to the current report's customer
// (`CurrentKundenNr`); that customer is then its current row. The report
// table is not touched. Called after a report is created, found by the quick
// search, copied from an offer or imported.
void FilterCustomerOfReport(core::Session& session);

// Customer selection (a click in the customer grid): the reports of the
// current customer, sorted by `Druckdatum`; the first of them, on which the
// report grid then stands, becomes the current report (ChooseReportAgain),
// and the photo working table follows it. A customer without reports gets
// the message "Kein Gutachten vorhanden" (caption "KundenNr=" and the
// number), the report filter goes off, the report grid stands on the current
// report again, and false is returned.
bool SelectCustomer(core::Session& session);

// Report selection (a click in the report grid): the current row of
// `gafelder1` becomes the current report and every dependent table is
// filtered to it; in a session that follows the table the press that put the
// grid on the row chose it already, and the click repeats nothing. Returns
// the report's `Status` when the report has a number; nullopt when the report
// table is empty (after its message) or the report has no number (then only
// the current members and the customer filter change).
std::optional<int> SelectReport(core::Session& session);

// Chooses the current row of `gafelder1` as the current report again, with
// its dependent filters, leaving the customer list as it is; with no row
// there the current report is none. Returns the report's status as
// SelectReport does.
std::optional<int> ChooseReportAgain(core::Session& session);

// The status of the current report when it is the current row of
// `gafelder1`; nullopt otherwise.
std::optional<int> CurrentReportStatus(core::Session& session);

// A key in the customer grid: the report list follows the current customer;
// the current report stays where it is listed, else the row the list stands
// on becomes the current report.
void FollowCustomerKeys(core::Session& session);

// The claim history and its documents to the report that is the current row
// of `gafelder1`; nothing when it has no number.
void FilterHistoryOfReport(core::Session& session);

// The report's payments, the customer list's "Zahlungseingang": `payments`, a
// view of the bookings of its own (the bank page goes through every booking on
// the shared one), lists the bookings whose `GAZuordnung` contains the
// current report's number; none while no report is current.
void ShowPaymentsOfReport(core::Session& session, db::Table& payments);

// "Filter aus": reports and customers unfiltered, sorted by their numbers,
// each on its last row; the last report becomes the current report.
void ClearListFilters(core::Session& session);

// "Suche": reports and customers unfiltered (their filters kept), the report
// list on the current report, then the hint that a search starts with a
// click on a column title.
void ShowSearchHint(core::Session& session);

}  // namespace zav::casefile
