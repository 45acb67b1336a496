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

// The invoice items of an invoice number; an empty number counts 0.
void filterInvoiceItems(core::Session& s, const QVariant& invoiceNumber)
{
    SetFilterAndCount(s.table(db::kInvoiceItems),
                      Filter::eq(QStringLiteral("Rechnungsnummer"), invoiceNumber.toInt()));
}

void filterMails(core::Session& s, const QString& gaNr)
{
    SetFilterAndCount(s.table(db::kMailLog), Filter::eq(QStringLiteral("GANr"), gaNr));
}

// The history of the report and the documents of its first event (id 0, no
// documents, for an empty history).
void filterHistory(core::Session& s, const QString& gaNr)
{
    Table& history = s.table(db::kSettlementHistory);
    SetFilterAndCount(history, Filter::eq(QStringLiteral("GutachtenNr"), gaNr));
    const int firstEvent = history.isEmpty() ? 0 : history.value(QStringLiteral("id")).toInt();
    SetFilterAndCount(s.table(db::kHistoryDocuments), Filter::eq(QStringLiteral("id"), firstEvent));
}

void filterCustomer(core::Session& s, int customer)
{
    SetFilterAndCount(s.table(db::kCustomers), Filter::eq(QStringLiteral("KundenNr"), customer));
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
    const int customer = customers.value(QStringLiteral("KundenNr")).toInt();
    const Filter ofCustomer = Filter::eq(QStringLiteral("KundenNr"), customer);
    // Filter first, then sort the few rows: sorting the whole table first
    // would order every report for nothing.
    if (SetFilterAndCount(ga, ofCustomer) == 0) {
        ga.setFiltered(false);
        // Listing every report again chooses none: the current one stays.
        core::StandOnCurrentReport(session);
        // An empty report table ends the selection without a word.
        if (!ga.isEmpty())
            session.dialogs().message(QStringLiteral("Kein Gutachten vorhanden"),
                                      QStringLiteral("KundenNr=") + QString::number(customer));
        return false;
    }
    ga.setSort(QStringLiteral("Druckdatum"));
    ga.first();
    const QString gaNr = ga.value(QStringLiteral("GutachtenNr")).toString();
    // Also for a first report without a number, which the selection below leaves unfiltered.
    filterInvoiceItems(session, ga.value(QStringLiteral("Rechnungsnummer")));
    SetFilterAndCount(session.table(db::kWorkingPhotos), Filter::eq(QStringLiteral("Ganummer"), gaNr));
    filterMails(session, gaNr);
    // The report grid stands on that report: it becomes the current report.
    ChooseReportAgain(session);
    return true;
}

namespace {

// The current row of `gafelder1`, which exists, becomes the current report.
std::optional<int> selectCurrentRow(core::Session& session, bool filterCustomers)
{
    Table& ga = reports(session);
    const QString gaNr = ga.value(QStringLiteral("GutachtenNr")).toString();
    const int customer = ga.value(QStringLiteral("KundenNr")).toInt();
    const int status = ga.value(QStringLiteral("Status")).toInt();
    const QVariant invoiceNumber = ga.value(QStringLiteral("Rechnungsnummer"));
    if (filterCustomers)
        filterCustomer(session, customer);
    if (!gaNr.isEmpty()) {
        filterHistory(session, gaNr);
        SetFilterAndCount(session.table(db::kBookings), Filter::contains(QStringLiteral("GAZuordnung"), gaNr));
        filterMails(session, gaNr);
        filterInvoiceItems(session, invoiceNumber);
    }
    // Last: the pages that follow the announcement read the tables filtered above.
    core::SetCurrentReport(session, gaNr, customer);
    if (gaNr.isEmpty())
        return std::nullopt;
    return status;
}

}  // namespace

std::optional<int> SelectReport(core::Session& session)
{
    if (!hasCurrentRow(reports(session))) {
        session.dialogs().message(QStringLiteral("Für diesen Kunden existiert noch kein Gutachten. Wollen Sie ein "
                                                 "Gutachten manuell anlegen "),
                                  QStringLiteral("Kein Gutachten angelegt !"));
        return std::nullopt;
    }
    return selectCurrentRow(session, true);
}

std::optional<int> ChooseReportAgain(core::Session& session)
{
    if (!hasCurrentRow(reports(session))) {
        core::SetCurrentReport(session, QString(), 0);
        return std::nullopt;
    }
    return selectCurrentRow(session, false);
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
    SetFilterAndCount(reports(session),
                      Filter::eq(QStringLiteral("KundenNr"), customers.value(QStringLiteral("KundenNr")).toInt()));
    // The list moved the report grid's row: the row it stands on is chosen.
    if (!core::StandOnCurrentReport(session))
        ChooseReportAgain(session);
}

void FilterHistoryOfReport(core::Session& session)
{
    Table& ga = reports(session);
    const QString gaNr = hasCurrentRow(ga) ? ga.value(QStringLiteral("GutachtenNr")).toString() : QString();
    if (!gaNr.isEmpty())
        filterHistory(session, gaNr);
}

void ClearListFilters(core::Session& session)
{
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
}

void ShowSearchHint(core::Session& session)
{
    reports(session).setFiltered(false);
    core::StandOnCurrentReport(session);
    session.table(db::kCustomers).setFiltered(false);
    session.dialogs().message(QStringLiteral("Für eine Suche klicken Sie in der Tabelle auf den jeweiligen "
                                             "Spaltentitel...!"),
                              QStringLiteral("Suche..."));
}

}  // namespace zav::casefile
