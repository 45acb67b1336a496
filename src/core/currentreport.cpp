#include "currentreport.h"

#include "core/session.h"
#include "platform/db/table.h"

namespace zav::core {

namespace {

db::Table& reports(Session& session)
{
    return session.table(db::kReports);
}

}  // namespace

bool HaveCurrentReport(Session& session)
{
    return reports(session).hasCurrentRow();
}

QString CurrentReportNumber(Session& session)
{
    db::Table& table = reports(session);
    return table.hasCurrentRow() ? table.value(db::kReports.key()).toString() : QString();
}

void SetCurrentReport(Session& session, const QString& reportNumber, int customerNumber)
{
    session.CurrentGutachtenNr = reportNumber;
    session.CurrentKundenNr = customerNumber;
}

}  // namespace zav::core
