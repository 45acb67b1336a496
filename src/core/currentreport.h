#pragma once

// The current report, one rule for every subsystem: it is the current row of
// the report table `gafelder1`. There is one when that table is open and stands
// on a row; its number is the row's `GutachtenNr`, empty when there is none.

#include <QString>

namespace zav::core {

class Session;

bool HaveCurrentReport(Session& session);
// Empty when there is no current report.
QString CurrentReportNumber(Session& session);

// Makes `reportNumber` of the customer `customerNumber` the report the user
// works on (Session::CurrentGutachtenNr, CurrentKundenNr); the one place that
// writes them. An empty number and 0 say that none is chosen.
void SetCurrentReport(Session& session, const QString& reportNumber, int customerNumber);

}  // namespace zav::core
