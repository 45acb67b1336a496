#include "changenotifier.h"

namespace zav::core {

void ChangeNotifier::announceReportsChanged(const QStringList& reportNumbers)
{
    emit reportsChanged(reportNumbers);
}

}  // namespace zav::core
