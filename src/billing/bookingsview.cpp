/*
 * Carries out the decisions of the bank bookings page over three tables held by the session: the
 * bookings, the reports and the chart of accounts. Most functions act on the booking table's
 * current row, guarded by haveBooking, and change the bookings through Filter values or
 * editRecord. The report functions move the report list from a booking and, through
 * ReportListChange and ChooseReportRow, make the shown report the current one;
 * ShowBookingsOfReport goes from the report to its bookings. The deletions ask through the
 * session's dialogs before anything is removed.
 */
#include "billing/bookingsview.h"

#include "core/bookingcodes.h"
#include "core/currentreport.h"
#include "core/session.h"
#include "core/sqlhelpers.h"
#include "platform/db/database.h"
#include "platform/db/filter.h"
#include "platform/db/rowreader.h"
#include "platform/db/table.h"
#include "platform/ui/dialogs.h"

#include <QSqlQuery>

namespace zav::billing {

using db::Filter;
using db::Table;

namespace {

const QString kAssignment = QStringLiteral("GAZuordnung");
const QString kReportNumber = db::kReports.key();

Table& bookingsOf(core::Session& session)
{
    return session.table(db::kBookings);
}

// A current row that is not past the end. Each function reading a booking value checks this first
// and otherwise writes nothing or returns empty.
bool haveBooking(const Table& bookings)
{
    return bookings.hasCurrentRow() && !bookings.eof();
}

// A NULL value becomes an isNull test instead of eq, so two bookings that both lack a field count
// as equal in it.
Filter equalOrNull(const QString& column, const QVariant& value)
{
    return value.isNull() ? Filter::isNull(column) : Filter::eq(column, value);
}

// True when the booking's `GAZuordnung` names a report (not empty, no broker commission).
bool paysReport(const QString& assignment)
{
    // The broker commission text matches case-insensitively, so any spelling of it counts as no
    // report.
    return !assignment.isEmpty() && assignment.compare(core::kBrokerCommission, Qt::CaseInsensitive) != 0;
}

}  // namespace

QString AccountName(core::Session& session, const QString& number)
{
    // When a number appears more than once, ORDER BY ID makes the lowest-ID name win.
    QSqlQuery q = session.database().exec(QStringLiteral("SELECT Name FROM SKR03 WHERE Kontonummer = ? ORDER BY ID"),
                                          {number});
    return q.next() ? q.value(0).toString() : QString();
}

QString BookingAccountsText(core::Session& session)
{
    const Table& bookings = bookingsOf(session);
    if (!haveBooking(bookings))
        return {};
    return AccountsText(bookings.value(QStringLiteral("Sollkonto")).toString(),
                        bookings.value(QStringLiteral("Habenkonto")).toString(),
                        [&session](const QString& number) { return AccountName(session, number); });
}

QString AccountsText(const QString& debit, const QString& credit,
                     const std::function<QString(const QString&)>& name)
{
    // Either account "0" returns empty without a name lookup; otherwise, for example, "1210" and
    // "8400" give name("1210") + " an " + name("8400").
    if (debit == QLatin1String("0") || credit == QLatin1String("0"))
        return {};
    return name(debit) + QStringLiteral(" an ") + name(credit);
}

int FilterBookingsByAccount(core::Session& session, const QString& account)
{
    return core::SetFilterAndCount(bookingsOf(session), Filter::eq(QStringLiteral("Sollkonto"), account)
                                                            || Filter::eq(QStringLiteral("Habenkonto"), account));
}

int FilterAssignedBookings(core::Session& session, bool assigned)
{
    Table& bookings = bookingsOf(session);
    if (!assigned)
        return core::ClearFilterAndCount(bookings);
    // NULL and the empty string both mean unassigned, so both are excluded.
    return core::SetFilterAndCount(bookings, Filter::notNull(kAssignment) && Filter::ne(kAssignment, QString()));
}

void ShowBookingsOfReport(core::Session& session)
{
    Table& report = session.table(db::kReports);
    if (!report.hasCurrentRow() || report.eof())
        return;
    Table& bookings = bookingsOf(session);
    // Three tries, stopping at the first one that lists something: the report number in
    // GAZuordnung, then the invoice number in the text, then all bookings.
    if (core::SetFilterAndCount(bookings, Filter::eq(kAssignment, report.value(kReportNumber))) > 0)
        return;
    const QString invoice = report.value(QStringLiteral("Rechnungsnummer")).toString();
    // Invoice number 0 is none: it would list every booking with a 0 in its text.
    if (invoice.isEmpty() || invoice == QLatin1String("0")
        || core::SetFilterAndCount(bookings, Filter::like(QStringLiteral("Buchungstext"), invoice)) == 0)
        core::ClearFilterAndCount(bookings);
}

namespace {

// The report list moved by the bookings list becomes the current report; the
// bookings list the user is going through keeps its filter and row.
constexpr core::ReportChoice kChosenByBooking{.filterCustomer = true, .filterBookings = false};

void listReportOfBooking(core::Session& session)
{
    const Table& bookings = bookingsOf(session);
    // Without a current booking the report list is filtered to an empty report number.
    const QString assignment = haveBooking(bookings) ? bookings.value(kAssignment).toString() : QString();
    core::SetFilterAndCount(session.table(db::kReports), Filter::eq(kReportNumber, assignment));
    // The paid report, or none for a booking that pays none.
    if (core::CurrentReportNumber(session) != session.CurrentGutachtenNr)
        core::ChooseReportRow(session, kChosenByBooking);
}

}  // namespace

void ShowReportOfBooking(core::Session& session)
{
    // The filtering runs between the change's creation and finish(), which ends it by choosing a
    // row.
    core::ReportListChange change(session, core::ReportListChange::End::ChooseRow, kChosenByBooking);
    listReportOfBooking(session);
    change.finish();
}

void ToggleReportOfBooking(core::Session& session)
{
    Table& report = session.table(db::kReports);
    // Every report again: the current one stays where it is, or the first is chosen.
    core::ReportListChange change(session, core::ReportListChange::End::KeepCurrent, kChosenByBooking);
    // The report list's filter state alone decides which way the toggle goes.
    if (report.isFiltered()) {
        core::ClearFilterAndCount(report);
        // After clearing, a row is chosen only when StandOnCurrentReport returns false and the
        // listed report differs from the session's CurrentGutachtenNr.
        if (!core::StandOnCurrentReport(session) && core::CurrentReportNumber(session) != session.CurrentGutachtenNr)
            core::ChooseReportRow(session, kChosenByBooking);
    } else {
        listReportOfBooking(session);
    }
    change.finish();
}

QString CurrentPrintMarkText(core::Session& session)
{
    const Table& bookings = bookingsOf(session);
    // Without a current booking the text of mark 0 is returned.
    return core::PrintMarkText(haveBooking(bookings) ? core::PrintMarkOf(bookings.value(QStringLiteral("Kostenstelle2")))
                                                     : 0);
}

QString CyclePrintMark(core::Session& session, const QString& column)
{
    Table& bookings = bookingsOf(session);
    // The column name compares case-insensitively but goes to editRecord as the caller spelled it.
    if (haveBooking(bookings)
        && (column.compare(QLatin1String("Kostenstelle1"), Qt::CaseInsensitive) == 0
            || column.compare(QLatin1String("Kostenstelle2"), Qt::CaseInsensitive) == 0))
        bookings.editRecord({{column, core::NextPrintMark(bookings.value(column))}});
    return CurrentPrintMarkText(session);
}

void ChooseAccount(core::Session& session, const QString& column, const QString& account)
{
    // Checked first, so a wrong column throws even when there is no current booking.
    if (column != QLatin1String("Sollkonto") && column != QLatin1String("Habenkonto"))
        throw db::DbError(QStringLiteral("Keine Kontospalte: %1").arg(column));
    Table& bookings = bookingsOf(session);
    if (haveBooking(bookings))
        bookings.editRecord({{column, account}});
}

void SearchAccounts(core::Session& session, const QString& text)
{
    Table& accounts = session.table(db::kAccounts);
    if (text.isEmpty())
        core::ClearFilterAndCount(accounts);
    else
        core::SetFilterAndCount(accounts, Filter::like(QStringLiteral("Name"), text));
}

bool DeleteDuplicateBooking(core::Session& session)
{
    Table& bookings = bookingsOf(session);
    if (!haveBooking(bookings))
        return false;
    // Each named column is compared with the current booking's own value, NULL included.
    const auto sameAs = [&](const char* column) {
        const QString name = QString::fromLatin1(column);
        return equalOrNull(name, bookings.value(name));
    };
    const Filter same = sameAs("Belegdatum") && sameAs("Buchungsdatum") && sameAs("Verwendungszweck")
                        && sameAs("Buchungstext") && sameAs("Buchungsbetrag");
    QVariantList values;
    // The key statement comes from the table with its values bound; only it is nested here.
    QSqlQuery copies = session.database().exec(
        QStringLiteral("SELECT ID, ifnull(GAZuordnung, '') AS GAZuordnung FROM Buchungen_Lexware WHERE ID IN (%1) "
                       "ORDER BY ID DESC")
            .arg(bookings.keyQuery(same, values)),
        values);
    int count = 0;
    // -1 until the first copy with an empty assignment is seen.
    qint64 unassigned = -1;
    const db::RowReader r(copies);
    const int id = r.column(u"ID"), assignment = r.column(u"GAZuordnung");
    while (copies.next()) {
        ++count;
        if (unassigned < 0 && copies.value(assignment).toString().isEmpty())
            unassigned = copies.value(id).toLongLong();
    }
    // The current booking is among the rows, so 2 means one copy besides it.
    if (count < 2)
        return false;
    ui::Dialogs& dialogs = session.dialogs();
    // The question comes before the check for a deletable copy; when all copies are assigned, only
    // an information message follows.
    if (dialogs.message(kDuplicateQuestion.arg(count), kDuplicateCaption, ui::Buttons::YesNo) != ui::Answer::Yes)
        return false;
    if (unassigned < 0) {
        dialogs.message(kDuplicatesAllAssigned, kDuplicateCaption, ui::Buttons::Ok, ui::Icon::Information);
        return false;
    }
    // Deleted by ID, then the list is filtered to the same values, so it shows the copies that
    // remain.
    session.database().exec(QStringLiteral("DELETE FROM Buchungen_Lexware WHERE ID = ?"), {unassigned});
    core::SetFilterAndCount(bookings, same);
    return true;
}

bool DeleteBooking(core::Session& session)
{
    Table& bookings = bookingsOf(session);
    if (!haveBooking(bookings))
        return false;
    ui::Dialogs& dialogs = session.dialogs();
    if (dialogs.message(kDeleteBookingQuestion, kDeleteBookingCaption, ui::Buttons::YesNo) != ui::Answer::Yes)
        return false;
    const QString assignment = bookings.value(kAssignment).toString();
    // Only an assignment that names a report asks a second time, with a warning.
    if (paysReport(assignment)
        && dialogs.message(kDeleteAssignedBooking.arg(assignment), kDeleteBookingCaption, ui::Buttons::YesNo,
                           ui::Icon::Warning)
               != ui::Answer::Yes)
        return false;
    bookings.remove();
    return true;
}

}  // namespace zav::billing
