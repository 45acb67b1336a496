#include "reportselection.h"

#include "core/session.h"
#include "core/sqlhelpers.h"
#include "platform/db/filter.h"

namespace zav::casefile {

void FilterCustomerOfReport(core::Session& session)
{
    core::SetFilterAndCount(session.table(QStringLiteral("Kunden")),
                            db::Filter::eq(QStringLiteral("KundenNr"), session.CurrentKundenNr));
}

}  // namespace zav::casefile
