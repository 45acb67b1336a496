/*
 * Stores, undoes, confirms and resets the link between a booking in `Buchungen_Lexware` and a
 * report in `gafelder1`, and adjusts the report's received amount, claim and paid flag to match.
 * Each public action finds the current report and booking, asks the user where the action needs
 * it, and then re-reads and writes both rows inside `writeDecided`. That helper commits or rolls
 * back and only then shows any refusal that was collected in a shared `std::optional<ui::Notice>`.
 * After a commit, `ShowStoredPaymentState` reopens both tables and stands on the same rows, and
 * `announceReportsChanged` tells the other pages which reports changed.
 */
#include "billing/paymentassignment.h"

#include "billing/bookingsview.h"
#include "billing/invoicereport.h"
#include "core/bookingcodes.h"
#include "core/money.h"
#include "core/currentreport.h"
#include "core/session.h"
#include "core/sqlhelpers.h"
#include "core/storeddate.h"
#include "core/texthelpers.h"
#include "platform/db/database.h"
#include "platform/db/rowreader.h"
#include "platform/db/table.h"
#include "platform/ui/dialogs.h"

#include <QDate>
#include <QSqlQuery>

#include <functional>
#include <optional>

namespace zav::billing {

using core::Money;
using core::Session;
using db::Table;

namespace {

// The report table's key column, used both to read the current report's number and to locate it
// again after a reopen.
const QString kReportNumber = db::kReports.key();
const QString kId = QStringLiteral("ID");

// A snapshot of one booking row taken inside the action. The amount stays as text so that
// `amountOf` can refuse text that does not parse instead of booking it as zero.
struct BookingRow {
    qint64 id = 0;
    QString report;  // GAZuordnung
    QString amountText;
    QVariant date;   // Belegdatum as stored
    QVariant status;
};

// A snapshot of one report row; `claim` and `received` are held as Money and turned back into
// doubles only when they are written.
struct ReportRow {
    QString number;
    QString invoiceNumber;
    QVariant invoiceDate;  // Druckdatum as stored
    bool paid = false;
    Money claim;
    Money received;
};

Money moneyOf(const QVariant& value)
{
    // A NULL column reads as the default Money, so a report with no stored `Forderung` or
    // `Zahlungseingang` still takes part in the additions instead of failing.
    return value.isNull() ? Money() : Money::fromDouble(value.toDouble());
}

std::optional<BookingRow> readBooking(Session& session, qint64 id)
{
    // `ifnull` turns a NULL `GAZuordnung` into '', so a single `isEmpty` test covers both the
    // never-assigned and the freed booking; nullopt means no row has this ID.
    QSqlQuery q = session.database().exec(
        QStringLiteral("SELECT ifnull(GAZuordnung, '') AS GAZuordnung, Buchungsbetrag, Belegdatum, Status "
                       "FROM Buchungen_Lexware WHERE ID = ?"),
        {id});
    const db::RowReader r(q);
    if (!q.next())
        return std::nullopt;
    return BookingRow{id, r.value(u"GAZuordnung").toString(), r.value(u"Buchungsbetrag").toString(),
                      r.value(u"Belegdatum"), r.value(u"Status")};
}

std::optional<ReportRow> readReport(Session& session, const QString& number)
{
    // A NULL `Zahlunsstatus` reads as 0, so such a report counts as unpaid.
    QSqlQuery q = session.database().exec(
        QStringLiteral("SELECT Rechnungsnummer, Druckdatum, ifnull(Zahlunsstatus, 0) AS Zahlunsstatus, Forderung, "
                       "Zahlungseingang FROM gafelder1 WHERE GutachtenNr = ?"),
        {number});
    const db::RowReader r(q);
    if (!q.next())
        return std::nullopt;
    return ReportRow{number,
                     r.value(u"Rechnungsnummer").toString(),
                     r.value(u"Druckdatum"),
                     r.value(u"Zahlunsstatus").toBool(),
                     moneyOf(r.value(u"Forderung")),
                     moneyOf(r.value(u"Zahlungseingang"))};
}

// The current booking's ID, or nullopt when the booking table stands on no row.
std::optional<qint64> currentBookingId(Session& session)
{
    const Table& bookings = session.table(db::kBookings);
    // Both checks are needed: a table without a current row and one standing past its end each
    // give nullopt, so no ID is read from a missing row.
    if (!bookings.hasCurrentRow() || bookings.eof())
        return std::nullopt;
    return bookings.value(kId).toLongLong();
}

// A booking's status after it is freed: one tied by hand (2) goes back to
// "accounts assigned"; a new booking stays new, so the account assignment
// still takes it.
QVariant freedStatus(const QVariant& status)
{
    // For example, status 2 maps to the `AccountsAssigned` value; any other status, NULL included,
    // is returned unchanged.
    return core::BookingStatusOf(status) == core::BookingStatus::AssignedByHand
               ? QVariant(int(core::BookingStatus::AccountsAssigned))
               : status;
}

// The current report and booking for an assignment, with the messages when
// one is missing.
struct Pair {
    QString report;
    qint64 booking = 0;
};
std::optional<Pair> currentPair(Session& session, const QString& caption)
{
    // When no invoice report is current, nullopt is returned here with no message of its own; only
    // a missing booking shows kNoCurrentBooking.
    Table* report = CurrentInvoiceReport(session, caption);
    if (!report)
        return std::nullopt;
    const std::optional<qint64> booking = currentBookingId(session);
    if (!booking) {
        session.dialogs().message(kNoCurrentBooking, caption, ui::Buttons::Ok, ui::Icon::Warning);
        return std::nullopt;
    }
    return Pair{report->value(kReportNumber).toString(), *booking};
}

// The booking's amount; nullopt, with the refusal to show, when its text is no amount.
std::optional<Money> amountOf(const BookingRow& booking, const QString& caption, std::optional<ui::Notice>& refusal)
{
    // The refusal is only noted and not shown, so that a caller inside a transaction can let it
    // appear after the rollback.
    const std::optional<Money> amount = core::ParseMoneyText(booking.amountText);
    if (!amount)
        refusal = ui::Notice{kBadBookingAmount.arg(booking.amountText), caption, ui::Icon::Warning};
    return amount;
}

// Shows the refusal an action decided on, once its transaction has ended; false for the action's result.
bool refused(Session& session, const std::optional<ui::Notice>& refusal)
{
    if (refusal)
        refusal->show(session.dialogs());
    // This always returns false, so each caller can end with `return refused(...)`.
    return false;
}

// Runs `decide` in a write transaction, which is committed when it returns
// true and rolled back when it returns false; the refusal it noted is shown
// once the transaction has ended, never while it is open. False when refused.
bool writeDecided(Session& session, const std::optional<ui::Notice>& refusal, const std::function<bool()>& decide)
{
    {
        // The lock is taken as the transaction begins, so the rows that `decide` re-reads stay as
        // read until its writes commit.
        db::Transaction transaction(session.database(), {}, db::Transaction::Lock::Immediate);
        if (decide()) {
            transaction.commit();
            return true;
        }
    }
    // The transaction has left scope before this point, so a modal warning never holds the
    // database lock while it waits for the user.
    return refused(session, refusal);
}

// After an assignment was stored: the grids show it, the other pages hear of the report.
void showStored(Session& session, const QString& reportNumber, qint64 bookingId)
{
    ShowStoredPaymentState(session, reportNumber, bookingId);
    // Only the one report is announced, because these single-pair actions touch no other report.
    session.changes.announceReportsChanged({reportNumber});
}

// Example: with received 0, claim 250.00 and amount 250.00, the report stores `Zahlungseingang`
// 250.00 and `Forderung` 0.00, and `Datum_ZE` takes the booking's `Belegdatum` as stored. A
// non-empty `bookingExtra` supplies `Zahlungszuordnung` (index 0) and `Status` (index 1).
void writeAssignment(Session& session, const ReportRow& report, const BookingRow& booking, Money amount,
                     bool paid, const QVariantList& bookingExtra = {})
{
    session.database().exec(
        QStringLiteral("UPDATE gafelder1 SET Zahlungseingang = ?, Forderung = ?, Datum_ZE = ?, Zahlunsstatus = ? "
                       "WHERE GutachtenNr = ?"),
        {(report.received + amount).toDouble(), (report.claim - amount).toDouble(), booking.date, paid ? 1 : 0,
         report.number});
    if (bookingExtra.isEmpty())
        session.database().exec(QStringLiteral("UPDATE Buchungen_Lexware SET GAZuordnung = ? WHERE ID = ?"),
                                {report.number, booking.id});
    else
        session.database().exec(QStringLiteral("UPDATE Buchungen_Lexware SET GAZuordnung = ?, "
                                               "Zahlungszuordnung = ?, Status = ? WHERE ID = ?"),
                                {report.number, bookingExtra.value(0), bookingExtra.value(1), booking.id});
}

}  // namespace

void ShowStoredPaymentState(Session& session, const QString& reportNumber, qint64 bookingId)
{
    Table& report = session.table(db::kReports);
    {
        // The report paid becomes the current one; the bookings list the
        // user goes through keeps its filter.
        core::ReportListChange change(session, core::ReportListChange::End::ChooseRow,
                                      core::ReportChoice{.filterCustomer = true, .filterBookings = false});
        // The report table is reopened inside the list change, so `change.finish()` applies the
        // chosen filters to the reopened rows.
        core::ReopenAdoTable(report);
        // An empty number or a report that no longer exists falls back to `StandOnCurrentReport`
        // rather than leaving the table on an arbitrary row.
        if (reportNumber.isEmpty() || !report.locate(kReportNumber, reportNumber, true))
            core::StandOnCurrentReport(session);
        change.finish();
    }
    Table& bookings = session.table(db::kBookings);
    core::ReopenAdoTable(bookings);
    // The bookings are reopened after the report scope has closed, so the report change cannot
    // move this table off `bookingId` again.
    bookings.locate(kId, bookingId);
}

bool BookPayment(Session& session)
{
    const QString caption = QStringLiteral("Zahlungseingang buchen");
    const std::optional<Pair> pair = currentPair(session, caption);
    if (!pair)
        return false;
    std::optional<ui::Notice> refusal;
    // The same checks run once before the question, so the user is never asked about a pair that
    // would be refused, and again inside the transaction.
    const auto check = [&]() -> std::optional<std::pair<ReportRow, BookingRow>> {
        const std::optional<ReportRow> report = readReport(session, pair->report);
        const std::optional<BookingRow> booking = readBooking(session, pair->booking);
        if (!report || !booking)
            return std::nullopt;
        // The paid report is tested first, so a pair that fails both tests shows the invoice
        // message, captioned with its `Rechnungsnummer`.
        if (report->paid) {
            refusal = ui::Notice{kInvoiceAlreadyPaid, report->invoiceNumber};
            return std::nullopt;
        }
        if (!booking->report.isEmpty()) {
            refusal = ui::Notice{kBookingAlreadyAssigned, booking->report};
            return std::nullopt;
        }
        return std::pair{*report, *booking};
    };
    auto rows = check();
    if (!rows)
        return refused(session, refusal);
    // The amount is parsed outside the transaction from the first read, and the lambda below
    // reuses it.
    const std::optional<Money> amount = amountOf(rows->second, caption, refusal);
    if (!amount)
        return refused(session, refusal);
    if (session.dialogs().message(kBookPaymentQuestion, kBookPaymentCaption, ui::Buttons::YesNo) != ui::Answer::Yes)
        return false;
    const bool stored = writeDecided(session, refusal, [&] {
        // Another workstation may have booked in the meantime.
        rows = check();
        if (!rows)
            return false;
        writeAssignment(session, rows->first, rows->second, *amount, true);
        return true;
    });
    if (!stored)
        return false;
    showStored(session, pair->report, pair->booking);
    return true;
}

bool AssignPaymentByHand(Session& session)
{
    const QString caption = QStringLiteral("Zahlungseingänge manuell zuordnen");
    const std::optional<Pair> pair = currentPair(session, caption);
    if (!pair)
        return false;
    std::optional<ui::Notice> refusal;
    // No question is asked, so every check and the parse run only once, inside the transaction.
    // The refusal collected here is shown after the rollback.
    const bool stored = writeDecided(session, refusal, [&] {
        const std::optional<ReportRow> report = readReport(session, pair->report);
        const std::optional<BookingRow> booking = readBooking(session, pair->booking);
        if (!report || !booking)
            return false;
        if (!booking->report.isEmpty()) {
            refusal = ui::Notice{kBookingAlreadyAssigned, booking->report};
            return false;
        }
        const QDate invoiceDate = core::StoredDay(report->invoiceDate);
        // An invalid invoice day, for example with no `Druckdatum` stored, skips this test. A
        // booking dated the day before the invoice is refused, while the same day passes.
        if (invoiceDate.isValid() && core::StoredDay(booking->date) < invoiceDate) {
            refusal = ui::Notice{kPaymentBeforeInvoice, kErrorCaption};
            return false;
        }
        if (report->paid) {
            refusal = ui::Notice{kReportAlreadyPaid.arg(report->number), kErrorCaption};
            return false;
        }
        const std::optional<Money> amount = amountOf(*booking, caption, refusal);
        if (!amount)
            return false;
        // The paid flag follows the remaining claim: claim 250.00 minus amount 250.00 gives 0, so
        // the report is paid; an amount of 200.00 leaves 50.00, so it stays unpaid.
        writeAssignment(session, *report, *booking, *amount, report->claim - *amount <= Money(),
                        {core::kManualAssignment, int(core::BookingStatus::AssignedByHand)});
        return true;
    });
    if (!stored)
        return false;
    showStored(session, pair->report, pair->booking);
    return true;
}

bool NoteBookingForReport(Session& session)
{
    const QString caption = kNoteBookingCaption;
    const std::optional<Pair> pair = currentPair(session, caption);
    if (!pair)
        return false;
    // Unlike the other actions, this one has no transaction and does not check for an earlier
    // assignment; it only writes the booking ID as decimal text into `Feld2`.
    if (session.dialogs().message(kNoteBookingQuestion, kNoteBookingCaption, ui::Buttons::YesNo) != ui::Answer::Yes)
        return false;
    session.database().exec(QStringLiteral("UPDATE gafelder1 SET Feld2 = ? WHERE GutachtenNr = ?"),
                            {QString::number(pair->booking), pair->report});
    showStored(session, pair->report, pair->booking);
    return true;
}

bool UndoPaymentAssignment(Session& session)
{
    const std::optional<qint64> bookingId = currentBookingId(session);
    if (!bookingId)
        return false;
    // The undo takes back the payment of the report the booking paid: the
    // window shows that report before it asks, as a click on the booking would.
    if (const std::optional<BookingRow> shown = readBooking(session, *bookingId);
        shown && !shown->report.isEmpty() && shown->report != core::CurrentReportNumber(session)
        && readReport(session, shown->report))
        ShowReportOfBooking(session);
    ui::Dialogs& dialogs = session.dialogs();
    if (dialogs.message(kUndoQuestion, kUndoCaption, ui::Buttons::YesNo) != ui::Answer::Yes)
        return false;
    QString paidReport;
    std::optional<ui::Notice> refusal;
    const bool undone = writeDecided(session, refusal, [&] {
        const std::optional<BookingRow> booking = readBooking(session, *bookingId);
        if (!booking)
            return false;
        const std::optional<ReportRow> report =
            booking->report.isEmpty() ? std::nullopt : readReport(session, booking->report);
        // A broker commission names no report: its assignment is not a payment.
        if (!report) {
            refusal = ui::Notice{kBookingNotAssigned, kUndoCaption, ui::Icon::Information};
            return false;
        }
        // The amount was read when it was assigned; edited since into no
        // amount, taking back 0 would free the booking and keep its payment.
        const std::optional<Money> amount = core::ParseMoneyText(booking->amountText);
        if (!amount) {
            refusal = ui::Notice{kBadUndoAmount.arg(booking->amountText), kUndoCaption, ui::Icon::Warning};
            return false;
        }
        // Example: received 250.00, claim 0 and amount 250.00 store 0 and 250.00 with
        // `Zahlunsstatus` 0. If another payment had already left the claim at -250.00, the claim
        // would return to 0 and the report would stay paid.
        const Money claim = report->claim + *amount;
        session.database().exec(
            QStringLiteral("UPDATE gafelder1 SET Zahlungseingang = ?, Forderung = ?, Zahlunsstatus = ? "
                           "WHERE GutachtenNr = ?"),
            {(report->received - *amount).toDouble(), claim.toDouble(), claim <= Money() ? 1 : 0, report->number});
        session.database().exec(QStringLiteral("UPDATE Buchungen_Lexware SET GAZuordnung = '', "
                                               "Zahlungszuordnung = '', Status = ? WHERE ID = ?"),
                                {freedStatus(booking->status), booking->id});
        // The number is kept outside the lambda because it is needed for the announcement after
        // the commit, whichever report is current by then.
        paidReport = report->number;
        return true;
    });
    if (!undone)
        return false;
    const Table& current = session.table(db::kReports);
    // The table is refreshed onto the report that is now current, which may be the one
    // `ShowReportOfBooking` chose; only without a current row does it fall back to the report that
    // lost the payment.
    ShowStoredPaymentState(session, current.hasCurrentRow() ? current.value(kReportNumber).toString() : paidReport, *bookingId);
    session.changes.announceReportsChanged({paidReport});
    return true;
}

bool ConfirmPaymentAssignment(Session& session)
{
    const Table& report = session.table(db::kReports);
    const std::optional<qint64> bookingId = currentBookingId(session);
    // All three conditions must hold before anything is asked, so the question never appears
    // without both rows.
    if (!bookingId || !report.hasCurrentRow() || report.eof())
        return false;
    const QString number = report.value(kReportNumber).toString();
    ui::Dialogs& dialogs = session.dialogs();
    if (dialogs.message(kConfirmQuestion, kConfirmCaption, ui::Buttons::YesNo) != ui::Answer::Yes)
        return false;
    {
        // A plain transaction is enough here, with no immediate lock and no re-read, because it
        // only sets `ZE_ManCheck` flags and computes nothing from the stored values.
        db::Transaction transaction(session.database());
        session.database().exec(QStringLiteral("UPDATE Buchungen_Lexware SET ZE_ManCheck = 1 WHERE ID = ?"),
                                {*bookingId});
        session.database().exec(QStringLiteral("UPDATE gafelder1 SET ZE_ManCheck = 1 WHERE GutachtenNr = ?"),
                                {number});
        transaction.commit();
    }
    showStored(session, number, *bookingId);
    dialogs.message(kConfirmDone.arg(number), kConfirmDoneCaption, ui::Buttons::Ok);
    return true;
}

bool ResetPaymentAssignments(Session& session)
{
    if (session.dialogs().message(kResetQuestion, kResetCaption, ui::Buttons::YesNo, ui::Icon::Warning)
        != ui::Answer::Yes)
        return false;
    const Table& reportTable = session.table(db::kReports);
    // The current report and booking are captured before the bulk update, so
    // `ShowStoredPaymentState` can stand on them again afterwards.
    const QString current = reportTable.hasCurrentRow() ? reportTable.value(kReportNumber).toString() : QString();
    const std::optional<qint64> booking = currentBookingId(session);
    {
        // The progress indicator stays shown while both bulk updates and the commit run, and
        // closes as the scope ends.
        ui::ProgressShown shown(session.progress());
        db::Transaction transaction(session.database(), {}, db::Transaction::Lock::Immediate);
        session.database().exec(QStringLiteral("UPDATE gafelder1 SET Zahlungseingang = 0, Zahlunsstatus = 0, "
                                               "Forderung = Gebuehr_Brutto, Bank_ID = 0, Bank_ZE = ''"));
        // The WHERE clause excludes both the empty assignments and `kBrokerCommission`, so
        // commissions keep their link. The CASE turns status 2 into the `AccountsAssigned` value
        // and leaves every other status as it is.
        session.database().exec(
            QStringLiteral("UPDATE Buchungen_Lexware SET GAZuordnung = '', Zahlungszuordnung = '', "
                           "Status = CASE WHEN Status = ? THEN ? ELSE Status END "
                           "WHERE ifnull(GAZuordnung, '') <> ? AND ifnull(GAZuordnung, '') <> ''"),
            {int(core::BookingStatus::AssignedByHand), int(core::BookingStatus::AccountsAssigned),
             core::kBrokerCommission});
        transaction.commit();
    }
    // Without a current booking, ID 0 is passed to `ShowStoredPaymentState`.
    ShowStoredPaymentState(session, current, booking.value_or(0));
    // Called without a list, because the reset touched every report.
    session.changes.announceReportsChanged();
    return true;
}

}  // namespace zav::billing
