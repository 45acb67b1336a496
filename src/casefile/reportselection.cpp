#include "reportselection.h"

#include "core/session.h"
#include "core/currentreport.h"
#include "core/sqlhelpers.h"
#include "platform/db/filter.h"
#include "platform/db/table.h"

namespace zav::casefile {

using core::SetFilterAndCount;
using db::Filter;
using db::Table;

namespace {

Table& reports(core::Session& s)
{
    return s.table(db::kReports);
}

bool hasCurrentRow(const Table& table)
{
    return table.isOpen() && table.recNo() >= 0 && !table.isEmpty();
}

void filterCustomer(core::Session& s, int customer)
{
    SetFilterAndCount(s.table(db::kCustomers), Filter::eq(QStringLiteral("KundenNr"), customer));
}

// The status of the report the table stands on, when it has a number.
std::optional<int> statusOfRow(core::Session& s)
{
    Table& ga = reports(s);
    if (!hasCurrentRow(ga) || ga.value(QStringLiteral("GutachtenNr")).toString().isEmpty())
        return std::nullopt;
    return ga.value(QStringLiteral("Status")).toInt();
}

// The customer list stands on `customer` alone.
bool customerListShowsOnly(core::Session& s, int customer)
{
    const Table& customers = s.table(db::kCustomers);
    return customers.isFiltered() && customers.recordCount() == 1
           && customers.value(QStringLiteral("KundenNr")).toInt() == customer;
}

}  // namespace

void FilterCustomerOfReport(core::Session& session)
{
    filterCustomer(session, session.CurrentKundenNr);
}

bool SelectCustomer(core::Session& session)
{
    Table& customers = session.table(db::kCustomers);
    Table& ga = reports(session);
    if (!hasCurrentRow(customers))
        return false;
    // The customer list chose the report: it stays on every customer.
    core::ReportListChange change(session, core::ReportListChange::End::ChooseRow,
                                  core::ReportChoice{.filterCustomer = false});
    const int customer = customers.value(QStringLiteral("KundenNr")).toInt();
    const Filter ofCustomer = Filter::eq(QStringLiteral("KundenNr"), customer);
    // Filter first, then sort the few rows: sorting the whole table first
    // would order every report for nothing.
    if (SetFilterAndCount(ga, ofCustomer) == 0) {
        ga.setFiltered(false);
        // Listing every report again chooses none: the current one stays.
        core::StandOnCurrentReport(session);
        change.finish();
        // An empty report table ends the selection without a word.
        if (!ga.isEmpty())
            session.dialogs().message(QStringLiteral("Kein Gutachten vorhanden"),
                                      QStringLiteral("KundenNr=") + QString::number(customer));
        return false;
    }
    ga.setSort(QStringLiteral("Druckdatum"));
    ga.first();
    const QString gaNr = ga.value(QStringLiteral("GutachtenNr")).toString();
    // Also for a first report without a number, which the choice below leaves unfiltered.
    SetFilterAndCount(session.table(db::kInvoiceItems),
                      Filter::eq(QStringLiteral("Rechnungsnummer"), ga.value(QStringLiteral("Rechnungsnummer")).toInt()));
    SetFilterAndCount(session.table(db::kWorkingPhotos), Filter::eq(QStringLiteral("Ganummer"), gaNr));
    SetFilterAndCount(session.table(db::kMailLog), Filter::eq(QStringLiteral("GANr"), gaNr));
    // The report grid stands on that report: it becomes the current report.
    core::ChooseReportRow(session, core::ReportChoice{.filterCustomer = false});
    return true;
}

std::optional<int> SelectReport(core::Session& session)
{
    Table& ga = reports(session);
    if (!hasCurrentRow(ga)) {
        session.dialogs().message(QStringLiteral("Für diesen Kunden existiert noch kein Gutachten. Wollen Sie ein "
                                                 "Gutachten manuell anlegen "),
                                  QStringLiteral("Kein Gutachten angelegt !"));
        return std::nullopt;
    }
    // The press that put the grid on the row chose it already (a session
    // that follows the table); the click then has nothing left to do.
    const int customer = ga.value(QStringLiteral("KundenNr")).toInt();
    const bool chosen = session.reportOwner().follows()
                        && ga.value(QStringLiteral("GutachtenNr")).toString() == session.CurrentGutachtenNr
                        && customer == session.CurrentKundenNr && customerListShowsOnly(session, customer);
    if (!chosen)
        core::ChooseReportRow(session);
    return statusOfRow(session);
}

std::optional<int> ChooseReportAgain(core::Session& session)
{
    core::ChooseReportRow(session, core::ReportChoice{.filterCustomer = false});
    return statusOfRow(session);
}

std::optional<int> CurrentReportStatus(core::Session& session)
{
    Table& ga = reports(session);
    if (!hasCurrentRow(ga) || session.CurrentGutachtenNr.isEmpty()
        || ga.value(QStringLiteral("GutachtenNr")).toString() != session.CurrentGutachtenNr)
        return std::nullopt;
    return ga.value(QStringLiteral("Status")).toInt();
}

void FollowCustomerKeys(core::Session& session)
{
    Table& customers = session.table(db::kCustomers);
    if (!hasCurrentRow(customers))
        return;
    // The report list follows the customer; the current report stays where
    // it is listed, else the row the list stands on is chosen.
    core::ReportListChange change(session, core::ReportListChange::End::KeepCurrent,
                                  core::ReportChoice{.filterCustomer = false});
    SetFilterAndCount(reports(session),
                      Filter::eq(QStringLiteral("KundenNr"), customers.value(QStringLiteral("KundenNr")).toInt()));
    if (!core::StandOnCurrentReport(session))
        ChooseReportAgain(session);
    change.finish();
}

void FilterHistoryOfReport(core::Session& session)
{
    Table& ga = reports(session);
    const QString gaNr = hasCurrentRow(ga) ? ga.value(QStringLiteral("GutachtenNr")).toString() : QString();
    if (gaNr.isEmpty())
        return;
    Table& history = session.table(db::kSettlementHistory);
    SetFilterAndCount(history, Filter::eq(QStringLiteral("GutachtenNr"), gaNr));
    const int firstEvent = history.isEmpty() ? 0 : history.value(QStringLiteral("id")).toInt();
    SetFilterAndCount(session.table(db::kHistoryDocuments), Filter::eq(QStringLiteral("id"), firstEvent));
}

void ShowPaymentsOfReport(core::Session& session, Table& payments)
{
    const QString gaNr = session.CurrentGutachtenNr;
    // No booking lacks its ID: the report's payments with no report are none, not every booking.
    SetFilterAndCount(payments, gaNr.isEmpty() ? Filter::isNull(QStringLiteral("ID"))
                                               : Filter::contains(QStringLiteral("GAZuordnung"), gaNr));
}

void ClearListFilters(core::Session& session)
{
    // The customer list is unfiltered here: the choice leaves it so.
    core::ReportListChange change(session, core::ReportListChange::End::ChooseRow,
                                  core::ReportChoice{.filterCustomer = false});
    Table& ga = reports(session);
    ga.setFiltered(false);
    ga.setSort(QStringLiteral("Nr"));
    ga.last();
    Table& customers = session.table(db::kCustomers);
    customers.setFiltered(false);
    customers.setSort(QStringLiteral("KundenNr"));
    customers.last();
    // The report grid now stands on the last report: that one is chosen.
    ChooseReportAgain(session);
    change.finish();
}

void ShowSearchHint(core::Session& session)
{
    {
        core::ReportListChange change(session, core::ReportListChange::End::KeepCurrent,
                                      core::ReportChoice{.filterCustomer = false});
        reports(session).setFiltered(false);
        core::StandOnCurrentReport(session);
        session.table(db::kCustomers).setFiltered(false);
        change.finish();
    }
    session.dialogs().message(QStringLiteral("Für eine Suche klicken Sie in der Tabelle auf den jeweiligen "
                                             "Spaltentitel...!"),
                              QStringLiteral("Suche..."));
}

}  // namespace zav::casefile
