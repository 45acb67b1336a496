/*
 * Each announcement emits its matching signal and passes any report numbers on unchanged.
 */
#include "changenotifier.h"

namespace zav::core {

void ChangeNotifier::announceReportsChanged(const QStringList& reportNumbers)
{
    emit reportsChanged(reportNumbers);
}

void ChangeNotifier::announceCurrentReportChanged()
{
    emit currentReportChanged();
}

}  // namespace zav::core
