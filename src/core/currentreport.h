#pragma once

// The current report, one owner for every subsystem. SetCurrentReport is the
// one place that changes it: it sets the numbers (Session::CurrentGutachtenNr,
// CurrentKundenNr), puts the report table `gafelder1` on that report's row
// when it lists it, and then announces the change
// (ChangeNotifier::currentReportChanged), from which every page that shows
// report data follows, whoever caused the change. A list or search that
// moves the table's row either selects the row it then stands on or stands
// on the current report again (StandOnCurrentReport), so that the table's
// row, the numbers and the pages never tell of two reports.

#include <QString>

namespace zav::core {

class Session;

bool HaveCurrentReport(Session& session);
// The report number of the current row of `gafelder1`; empty when there is none.
QString CurrentReportNumber(Session& session);

// Makes `reportNumber` of the customer `customerNumber` the report the user
// works on; an empty number and 0 say that none is chosen. Inside a
// transaction only the numbers change (what the transaction's own steps
// read): the caller sets the report again after the commit, which announces it.
void SetCurrentReport(Session& session, const QString& reportNumber, int customerNumber);

// Puts `gafelder1` back on the current report after a list moved its row;
// false when the table does not list it (or there is none).
bool StandOnCurrentReport(Session& session);

}  // namespace zav::core
