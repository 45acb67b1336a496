#include "invoicereport.h"

#include "billing/invoiceitems.h"
#include "core/currentreport.h"
#include "core/session.h"
#include "platform/db/table.h"

namespace zav::billing {

db::Table* CurrentInvoiceReport(core::Session& session, const QString& caption)
{
    // An invoice belongs to a numbered report; a row without a number is none.
    if (core::CurrentReportNumber(session).trimmed().isEmpty()) {
        session.dialogs().message(kNoCurrentReport, caption);
        return nullptr;
    }
    return &session.table(db::kReports);
}

}  // namespace zav::billing
