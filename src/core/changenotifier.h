#pragma once

// What logic changed, told to the pages once it is stored. A run that changes
// many reports (a matching run, a reminder pass, an import) announces it once,
// after its transaction committed; every page that shows reports refreshes
// from the notice, not only the page that started the run. Another report
// becoming the current one is announced here too, by the report owner
// (ChooseReportRow, currentreport.h) alone.

#include <QObject>
#include <QStringList>

namespace zav::core {

class ChangeNotifier : public QObject {
    Q_OBJECT
public:
    // Only after the commit, never inside the transaction: a page that
    // refreshes reads what is stored. `reportNumbers` names the changed
    // reports; empty when any number of them may have changed.
    void announceReportsChanged(const QStringList& reportNumbers = {});
    // Only through ChooseReportRow.
    void announceCurrentReportChanged();

signals:
    void reportsChanged(const QStringList& reportNumbers);
    // The current report (Session::CurrentGutachtenNr) was set, and the
    // report table stands on it where it lists it.
    void currentReportChanged();
};

}  // namespace zav::core
