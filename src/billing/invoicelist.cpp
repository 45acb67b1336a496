#include "billing/invoicelist.h"

#include "billing/bookingsview.h"
#include "core/bookingcodes.h"
#include "core/session.h"
#include "core/sqlhelpers.h"
#include "platform/db/filter.h"
#include "platform/db/table.h"

namespace zav::billing {

using db::Filter;

namespace {

const QString kReports = QStringLiteral("gafelder1");
const QString kPaid = QStringLiteral("Zahlunsstatus");
const QString kDoubtful = QStringLiteral("Forderung_zweifelhaft");

// A flag that was never set counts as not set.
Filter flagIs(const QString& column, bool on)
{
    return on ? Filter::eq(column, true) : (Filter::eq(column, false) || Filter::isNull(column));
}

qint64 firstInvoiceOfYear(int year)
{
    return qint64(year % 100) * 10000000;
}

}  // namespace

int ShowInvoicesOfYears(core::Session& session, int fromYear, int toYear)
{
    db::Table& reports = session.table(kReports);
    core::ClearFilterAndCount(reports);
    const QString number = QStringLiteral("Rechnungsnummer");
    // The year 2099 ends at 10^9: yy+1 is 100, no wrap to 2000.
    return core::SetFilterAndCount(reports, Filter::ge(number, firstInvoiceOfYear(fromYear))
                                                && Filter::lt(number, firstInvoiceOfYear(toYear) + 10000000));
}

int ShowOrdersOfYears(core::Session& session, int fromYear, int toYear, bool openOnly, bool noDoubtful)
{
    db::Table& reports = session.table(kReports);
    const QString ordered = QStringLiteral("Auftrag_vom");
    Filter filter = Filter::ge(ordered, QDate(fromYear, 1, 1)) && Filter::lt(ordered, QDate(toYear + 1, 1, 1));
    if (openOnly)
        filter = filter && flagIs(kPaid, false);
    if (noDoubtful)
        filter = filter && flagIs(kDoubtful, false);
    const int count = core::SetFilterAndCount(reports, filter);
    reports.setSort(ordered);
    return count;
}

core::Money ShowInvoicesOfDates(core::Session& session, const InvoiceDateChoice& choice)
{
    db::Table& reports = session.table(kReports);
    core::ClearFilterAndCount(reports);
    const QString printed = QStringLiteral("Druckdatum");
    // Whole days: a date stored with a time still belongs to its day.
    const Filter filter = Filter::ge(printed, choice.from) && Filter::lt(printed, choice.to.addDays(1))
                          && flagIs(kDoubtful, choice.doubtful) && flagIs(kPaid, !choice.open);
    core::SetFilterAndCount(reports, filter);
    reports.setSort(printed);
    reports.first();
    core::Money sum;
    const int claim = reports.fieldIndex(QStringLiteral("Forderung"));
    for (int row = 0; row < reports.recordCount(); ++row)
        sum += core::Money::fromDouble(reports.valueAt(row, claim).toDouble());
    return sum;
}

void ShowBookingsOfInvoice(core::Session& session)
{
    const db::Table& reports = session.table(kReports);
    if (!reports.hasCurrentRow() || reports.eof())
        return;
    bool numbered = false;
    const qint64 named = reports.value(QStringLiteral("Feld2")).toString().trimmed().toLongLong(&numbered);
    if (numbered
        && core::SetFilterAndCount(session.table(core::kBookingTable), Filter::eq(QStringLiteral("ID"), named)) > 0)
        return;
    ShowBookingsOfReport(session);
}

void SearchBookingTexts(core::Session& session, const QString& text)
{
    if (text.isEmpty())
        return;
    core::SetFilterAndCount(session.table(core::kBookingTable), Filter::like(QStringLiteral("Buchungstext"), text));
}

}  // namespace zav::billing
