#pragma once

// The customer list in step with the current report.

namespace zav::core {
class Session;
}

namespace zav::casefile {

// Filters the customer table `Kunden` to the current report's customer
// (`CurrentKundenNr`); that customer is then its current row. The report
// table is not touched. Called after a report is created, found by the quick
// search, copied from an offer or imported.
void FilterCustomerOfReport(core::Session& session);

}  // namespace zav::casefile
