/*
 * Sets the filters and sorts of the report and booking tables for the invoice page's list
 * controls, sums the listed claims, writes the invoice list file and prints payment receipts. Each
 * function that moves or refilters the report list opens a core::ReportListChange with KeepCurrent
 * before touching it and finishes it afterwards, and kListedNotChosen leaves the customer list as
 * it is. The booking functions filter `Buchungen_Lexware` directly. PrintInvoicesOfListedBookings
 * walks the listed bookings by row, narrows the report list to each booking's report and calls
 * PrintCurrentInvoice, which writes one receipt and advances the report list.
 */
#include "billing/invoicelist.h"

#include "core/bookingcodes.h"
#include "core/currentreport.h"
#include "core/session.h"
#include "core/sqlhelpers.h"
#include "documents/paymentreceipt.h"
#include "documents/pdfwriter.h"
#include "platform/db/filter.h"
#include "platform/db/table.h"
#include "platform/ui/dialogs.h"

namespace zav::billing {

using db::Filter;

namespace {

// The invoice lists keep the customer list as it is.
constexpr core::ReportChoice kListedNotChosen{.filterCustomer = false};

const QString kPaid = QStringLiteral("Zahlunsstatus");
const QString kDoubtful = QStringLiteral("Forderung_zweifelhaft");

// A flag that was never set counts as not set.
Filter flagIs(const QString& column, bool on)
{
    // Example: flagIs(kPaid, false) matches rows whose flag is false or NULL; flagIs(kPaid, true)
    // matches only true.
    return on ? Filter::eq(column, true) : (Filter::eq(column, false) || Filter::isNull(column));
}

qint64 firstInvoiceOfYear(int year)
{
    // Example: 2023 gives 230000000; years 2023..2024 list numbers from 230000000 up to, not
    // including, 250000000.
    return qint64(year % 100) * 10000000;
}

}  // namespace

int ShowInvoicesOfYears(core::Session& session, int fromYear, int toYear)
{
    core::ReportListChange change(session, core::ReportListChange::End::KeepCurrent, kListedNotChosen);
    db::Table& reports = session.table(db::kReports);
    core::ClearFilterAndCount(reports);
    const QString number = QStringLiteral("Rechnungsnummer");
    // The year 2099 ends at 10^9: yy+1 is 100, no wrap to 2000.
    const int count = core::SetFilterAndCount(reports, Filter::ge(number, firstInvoiceOfYear(fromYear))
                                                           && Filter::lt(number, firstInvoiceOfYear(toYear) + 10000000));
    change.finish();
    return count;
}

int ShowOrdersOfYears(core::Session& session, int fromYear, int toYear, bool openOnly, bool noDoubtful)
{
    core::ReportListChange change(session, core::ReportListChange::End::KeepCurrent, kListedNotChosen);
    db::Table& reports = session.table(db::kReports);
    const QString ordered = QStringLiteral("Auftrag_vom");
    // Example: years 2022..2022 give 1 January 2022 up to, not including, 1 January 2023, so 31
    // December is included even with a time.
    Filter filter = Filter::ge(ordered, QDate(fromYear, 1, 1)) && Filter::lt(ordered, QDate(toYear + 1, 1, 1));
    // Open means the paid flag is false or NULL.
    if (openOnly)
        filter = filter && flagIs(kPaid, false);
    if (noDoubtful)
        filter = filter && flagIs(kDoubtful, false);
    const int count = core::SetFilterAndCount(reports, filter);
    // The sort is set after the filter and stays after the change finishes.
    reports.setSort(ordered);
    change.finish();
    return count;
}

core::Money ShowInvoicesOfDates(core::Session& session, const InvoiceDateChoice& choice)
{
    core::ReportListChange change(session, core::ReportListChange::End::KeepCurrent, kListedNotChosen);
    db::Table& reports = session.table(db::kReports);
    core::ClearFilterAndCount(reports);
    const QString printed = QStringLiteral("Druckdatum");
    // Whole days: a date stored with a time still belongs to its day.
    const Filter filter = Filter::ge(printed, choice.from) && Filter::lt(printed, choice.to.addDays(1))
                          && flagIs(kDoubtful, choice.doubtful) && flagIs(kPaid, !choice.open);
    core::SetFilterAndCount(reports, filter);
    reports.setSort(printed);
    // The first sorted row becomes current; the sum reads rows by index and moves nothing.
    reports.first();
    core::Money sum;
    const int claim = reports.fieldIndex(QStringLiteral("Forderung"));
    for (int row = 0; row < reports.recordCount(); ++row)
        sum += core::Money::fromDouble(reports.valueAt(row, claim).toDouble());
    // Finished after summing, so the sum covers the list as filtered here.
    change.finish();
    return sum;
}

void ShowBookingsOfInvoice(core::Session& session, const QString& cellText)
{
    const db::Table& reports = session.table(db::kReports);
    // With no current report the bookings filter stays as it is.
    if (!reports.hasCurrentRow() || reports.eof())
        return;
    db::Table& bookings = session.table(db::kBookings);
    bool numbered = false;
    // `Feld2` counts only when its trimmed text is a whole number; e.g. " 1234 " names booking
    // 1234, while "12a" skips this step.
    const qint64 named = reports.value(QStringLiteral("Feld2")).toString().trimmed().toLongLong(&numbered);
    // A named booking that is not found falls through to the bookings assigned to the report.
    if (numbered && core::SetFilterAndCount(bookings, Filter::eq(QStringLiteral("ID"), named)) > 0)
        return;
    if (core::SetFilterAndCount(bookings, Filter::eq(QStringLiteral("GAZuordnung"),
                                                     reports.value(QStringLiteral("GutachtenNr"))))
        > 0)
        return;
    // An empty cell text clears the bookings filter, listing all bookings.
    if (cellText.isEmpty())
        core::ClearFilterAndCount(bookings);
    else
        core::SetFilterAndCount(bookings, Filter::like(QStringLiteral("Buchungstext"), cellText));
}

namespace {

QString invoiceListText(core::Session& session)
{
    // The export reads the list; the report the user works on stays.
    core::ReportListChange change(session, core::ReportListChange::End::KeepCurrent, kListedNotChosen);
    db::Table& reports = session.table(db::kReports);
    // The sort stays after the change finishes, as the list is shown afterwards.
    reports.setSort(QStringLiteral("Druckdatum"));
    reports.first();
    using F = ExportForm;
    const QList<ExportColumn> columns{
        {QStringLiteral("Druckdatum"), F::Date},      {QStringLiteral("GutachtenNr")},
        {QStringLiteral("Firma_AST")},                {QStringLiteral("Versicherungsfall")},
        {QStringLiteral("Rechnungsnummer")},          {QStringLiteral("Gebuehr_Brutto"), F::Money},
        {QStringLiteral("Ereignis_vom_Unfalltag")},   {QStringLiteral("Zahlungseingang"), F::Money},
        {QStringLiteral("Datum_ZE"), F::Date},        {kPaid, F::Flag}};
    // One slot per listed row, filled by row index; joined with no separator because each line
    // brings its own line end.
    QStringList lines(reports.recordCount());
    reports.forEachRow(ExportColumnNames(columns), [&](int row, const QVector<QVariant>& values) {
        // Each line ends with ";" before the line end, after the separators ExportLine puts
        // between the values.
        lines[row] = ExportLine(columns, values) + u';' + kLineEnd;
    });
    change.finish();
    return lines.join(QString());
}

}  // namespace

QByteArray InvoiceListFile(core::Session& session, int& replaced)
{
    // `replaced` is filled by ExportBytes.
    return ExportBytes(invoiceListText(session), replaced);
}

bool SaveInvoiceList(core::Session& session)
{
    const QString path = AskExportFile(session, QStringLiteral("CSV (*.csv)"));
    if (path.isEmpty())
        return false;
    // The list is read only once a path was chosen, so a cancelled dialog leaves the report sort
    // as it was.
    if (!WriteExportFile(session, path, invoiceListText(session)))
        return false;
    // The file path is the message caption, kListWritten its text.
    session.dialogs().message(kListWritten, path, ui::Buttons::Ok);
    return true;
}

QString PrintCurrentInvoice(core::Session& session)
{
    db::Table& reports = session.table(db::kReports);
    // A list standing past its end counts as no current report.
    if (!reports.hasCurrentRow() || reports.eof())
        return {};
    const QString path = documents::PrintPaymentReceiptPdf(session);
    // An empty path is the failure signal that stops PrintInvoicesOfListedBookings.
    if (documents::ReportPdfNotMade(session, path))
        return {};
    // The list advances only after a receipt was written, so a failed print leaves the same report
    // current.
    reports.next();
    return path;
}

int PrintInvoicesOfBookings(core::Session& session)
{
    // The first booking becomes current before the dialog; only an empty answer (cancel) matters,
    // giving 0.
    session.table(db::kBookings).first();
    if (session.dialogs().saveFile(kSaveListCaption, session.GlobalPaths.PrintDir, QStringLiteral("PDF (*.pdf)"))
            .isEmpty())
        return 0;
    return PrintInvoicesOfListedBookings(session);
}

int PrintInvoicesOfListedBookings(core::Session& session)
{
    db::Table& bookings = session.table(db::kBookings);
    db::Table& reports = session.table(db::kReports);
    // Looked up once; every booking row is read through this index.
    const int assignment = bookings.fieldIndex(QStringLiteral("GAZuordnung"));
    int printed = 0;
    // The report list moves from receipt to receipt; where it ends is chosen once.
    core::ReportListChange change(session, core::ReportListChange::End::KeepCurrent, kListedNotChosen);
    // The receipts move the report list, never the bookings: walk them by row.
    for (int row = 0; row < bookings.recordCount(); ++row) {
        // Keeps the booking grid on the booking being processed, while valueAt reads by the row
        // number.
        bookings.moveTo(row);
        const QString report = bookings.valueAt(row, assignment).toString();
        // The report list is narrowed to the one assigned report; when none matches, the message
        // shows the `GAZuordnung` text and the loop goes on to the next booking.
        if (core::SetFilterAndCount(reports, Filter::eq(QStringLiteral("GutachtenNr"), report)) == 0) {
            session.dialogs().message(report, kNoAssignmentCaption, ui::Buttons::Ok);
            continue;
        }
        // A receipt that cannot be made ends the loop; the count so far is returned.
        if (PrintCurrentInvoice(session).isEmpty())
            break;
        ++printed;
    }
    change.finish();
    return printed;
}

void SearchBookingTexts(core::Session& session, const QString& text)
{
    // An empty search leaves the current bookings filter in place.
    if (text.isEmpty())
        return;
    core::SetFilterAndCount(session.table(db::kBookings), Filter::like(QStringLiteral("Buchungstext"), text));
}

}  // namespace zav::billing
