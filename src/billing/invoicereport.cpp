#include "invoicereport.h"

#include "billing/invoiceitems.h"
#include "core/session.h"
#include "platform/db/table.h"

namespace zav::billing {

db::Table* CurrentInvoiceReport(core::Session& session, const QString& caption)
{
    db::Table& report = session.table(QStringLiteral("gafelder1"));
    if (!report.hasCurrentRow() || report.value(QStringLiteral("GutachtenNr")).toString().trimmed().isEmpty()) {
        session.dialogs().message(kNoCurrentReport, caption);
        return nullptr;
    }
    return &report;
}

}  // namespace zav::billing
