#pragma once

// The tools of the developer test tab without their widgets: the to-do filter
// set when the tab is shown, the steps of the value scrambling, the sort of the
// report grid and the paid-flag toggle.

#include <QString>

namespace zav::core {
class Session;
}

namespace zav::app {

using core::Session;

// Filters the claim history to its to-do entries (`Typ` 'ToDo').
void FilterToDos(Session& session);

// The two halves of the value scrambling, each shown: the bits of the text
// (eight "0"/"1" per Windows-1252 byte), the scrambled text they give, its bits,
// and the text those give back.
struct ScrambleSteps {
    QString bits;       // `Memo4`
    QString scrambled;  // `Memo5`
    QString bitsAgain;  // `Memo6`
    QString plain;      // `Memo7`: the text again
};
ScrambleSteps ScrambleStepsOf(const QString& text);

// Sorts the report table by `field`, ascending; the order stays until changed.
void SortReports(Session& session, const QString& field);

// Toggles `Zahlunsstatus` of the current report, only while the administrator
// lock is open: it bypasses the invoice's own bookkeeping. False (after saying
// why) when the lock is closed; false without a report.
bool TogglePaidFlag(Session& session);

}  // namespace zav::app
