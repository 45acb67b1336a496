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
    // The pages would read rows the transaction may still take back.
    if (session.isConnected() && session.database().inTransaction())
        return;
    StandOnCurrentReport(session);
    session.changes.announceCurrentReportChanged();
}

bool StandOnCurrentReport(Session& session)
{
    const QString number = session.CurrentGutachtenNr;
    if (number.isEmpty() || !session.isConnected())
        return false;
    db::Table& table = reports(session);
    if (!table.isOpen())
        return false;
    if (CurrentReportNumber(session) == number)
        return true;
    if (table.state() != db::Table::State::Browse)
        return false;
    return table.locate(db::kReports.key(), number);
}

}  // namespace zav::core
