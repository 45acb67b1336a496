/*
 * Records money entered by hand. BookCashPayment checks the administration switch, the current
 * report, the typed amount and date, the yes/no answer and whether the booking texts fit, all
 * before any write. Only then, inside one Immediate transaction, does it read the report's stored
 * claim and payments by rowid, edit the report and append the booking, committing both together.
 * On any exception, restoreAfterFailure puts both tables back on the stored state and the same
 * report before the exception is rethrown. CreateManualBooking appends one booking dated today,
 * without an amount.
 */
#include "cashpayment.h"

#include "billing/invoicereport.h"
#include "core/bookingcodes.h"
#include "core/money.h"
#include "core/session.h"
#include "core/texthelpers.h"
#include "platform/db/database.h"
#include "platform/db/rowreader.h"
#include "platform/db/table.h"
#include "platform/ui/boxtext.h"

#include <QDate>
#include <QSqlQuery>

namespace zav::billing {

using core::Money;
using core::Session;
using db::Table;

namespace {

// The key column of the reports table: it reads the current report's number and relocates that
// report after a failed write.
const QString kReportNumber = db::kReports.key();

Money moneyOf(const QVariant& value)
{
    // A NULL column counts as zero money, so an empty `Zahlungseingang` plus 50,00 gives 50,00.
    return value.isNull() ? Money() : Money::fromDouble(value.toDouble());
}

// Puts both components back on what the database holds after a failed write,
// the report table on the same report.
void restoreAfterFailure(Table& report, Table& bookings, const QString& reportNumber)
{
    // Only a table left editing or inserting is cancelled; reopen then rereads what the database
    // holds.
    for (Table* table : {&report, &bookings})
        if (table->state() != Table::State::Browse)
            table->cancel();
    report.reopen();
    report.locate(kReportNumber, reportNumber, true);
    bookings.reopen();
}

}  // namespace

QString PaymentQuestion(const QString& typedAmount, double openClaim)
{
    return QStringLiteral("Zahlungseingang in Höhe von ") + typedAmount + QStringLiteral(" aus der Gesamtforederung ")
           + core::FloatToStdString(openClaim) + QStringLiteral(" ausbuchen ?");
}

bool BookCashPayment(Session& session)
{
    ui::Dialogs& dialogs = session.dialogs();
    // The button is shown only when the administration allows it; a hidden
    // button can still be reached (shortcuts, scripts), so the rule is here.
    if (!session.billing.CashPaymentEnabled) {
        dialogs.message(kCashPaymentDisabled, kPaymentCaption, ui::Buttons::Ok, ui::Icon::Warning);
        return false;
    }
    Table* report = CurrentInvoiceReport(session, kPaymentCaption);
    if (!report)
        return false;
    // Read before any dialog: the number names the booking, and the claim only serves as the
    // default amount and in the question; the written values are read again under the lock.
    const QString reportNumber = report->value(kReportNumber).toString();
    const Money openClaim = moneyOf(report->value(QStringLiteral("Forderung")));

    const QString typedAmount = dialogs.inputBox(kPaymentCaption, kPaymentAmountPrompt, openClaim.toShortText());
    const QString typedDate = dialogs.inputBox(kPaymentCaption, kPaymentDatePrompt, QString());
    const std::optional<Money> amount = core::ParseMoneyText(typedAmount);
    // Zero and negative amounts are refused like unreadable text: "0,00" parses but is not above
    // Money().
    if (!amount || *amount <= Money()) {
        dialogs.message(kBadPaymentAmount.arg(ui::Shortened(typedAmount)), kPaymentCaption, ui::Buttons::Ok, ui::Icon::Warning);
        return false;
    }
    const std::optional<QDate> date = core::ParseGermanDate(typedDate, session.now().date());
    if (!date) {
        dialogs.message(kBadPaymentDate.arg(ui::Shortened(typedDate)), kPaymentCaption, ui::Buttons::Ok, ui::Icon::Warning);
        return false;
    }
    // Any answer other than Yes ends without a write; the payer is asked only after Yes.
    if (dialogs.message(PaymentQuestion(typedAmount, openClaim.toDouble()), kPaymentQuestionCaption,
                        ui::Buttons::YesNo)
        != ui::Answer::Yes)
        return false;
    const QString payer = dialogs.inputBox(kPaymentCaption, kPayerPrompt, QString());

    // For example, report 4711 and an empty payer give "4711, " as both purpose and booking text.
    const QString purpose = reportNumber + QStringLiteral(", ") + payer;
    const Table::Values booking{
        {QStringLiteral("Zahlungszuordnung"), core::kCashAssignment},
        {QStringLiteral("GAZuordnung"), reportNumber},
        {QStringLiteral("ZTyp"), core::kPaymentIncoming},
        {QStringLiteral("Verwendungszweck"), purpose},
        {QStringLiteral("Buchungstext"), purpose},
        {QStringLiteral("Buchungsdatum"), typedDate.trimmed()},
        {QStringLiteral("Belegdatum"), *date},
        {QStringLiteral("Sollkonto"), core::kCashAccount},
        {QStringLiteral("Habenkonto"), core::kRevenueAccount},
        {QStringLiteral("Buchungsbetrag"), amount->toShortText()},
        {QStringLiteral("Status"), int(core::BookingStatus::AccountsAssigned)},
    };
    Table& bookings = session.table(db::kBookings);
    try {
        // Thrown before the transaction begins, so an overlong purpose ends with a message and
        // nothing written.
        bookings.requireTextsFit(booking);
    } catch (const db::DbError& e) {
        dialogs.message(e.message() + QStringLiteral(" Es wurde nichts gebucht."), kPaymentCaption, ui::Buttons::Ok,
                        ui::Icon::Warning);
        return false;
    }

    try {
        // Immediate takes the write lock at the start, so no other workstation's payment can land
        // between this read and the writes.
        db::Transaction transaction(session.database(), {}, db::Transaction::Lock::Immediate);
        // Another workstation may have booked a payment since the question:
        // the new state follows from the stored one, read under the lock.
        QSqlQuery stored = session.database().exec(
            QStringLiteral("SELECT \"Forderung\", \"Zahlungseingang\" FROM \"gafelder1\" WHERE rowid = ?"),
            {report->currentKey()});
        const db::RowReader r(stored);
        // A deleted report throws inside the try, so the tables are restored before the error
        // reaches the caller.
        if (!stored.next())
            throw db::DbError(QStringLiteral("Das Gutachten %1 wurde inzwischen gelöscht.").arg(reportNumber));
        // For example, a stored claim of 300,00 and an amount of 294,12 leave 5,88, which is not
        // settled; an amount of 300,00 leaves 0 and sets `Zahlunsstatus`.
        const Money claim = moneyOf(r.value(u"Forderung")) - *amount;
        const Money paid = moneyOf(r.value(u"Zahlungseingang")) + *amount;
        // Ends the read before the writes on the same database.
        stored.finish();
        Table::Values payment{
            {QStringLiteral("Forderung"), claim.toDouble()},
            {QStringLiteral("Zahlungseingang"), paid.toDouble()},
            {QStringLiteral("Datum_ZE"), *date},
        };
        // Only set when settled; a claim left above 0 does not touch the flag.
        if (claim <= Money())
            payment.append({QStringLiteral("Zahlunsstatus"), true});
        report->editRecord(payment);
        // The report is edited first, then the booking appended; if either throws, commit is never
        // reached.
        bookings.appendRecord(booking);
        transaction.commit();
    } catch (...) {
        restoreAfterFailure(*report, bookings, reportNumber);
        throw;
    }
    return true;
}

void CreateManualBooking(Session& session)
{
    const QDate today = session.clock().date();
    // Appended directly, with no transaction and no check that the texts fit.
    session.table(db::kBookings)
        .appendRecord({
            {QStringLiteral("Buchungstext"), core::kManualBookingText},
            {QStringLiteral("Buchungsdatum"), today.toString(QStringLiteral("dd.MM.yyyy"))},
            {QStringLiteral("Belegdatum"), today},
            {QStringLiteral("Sollkonto"), core::kTransitAccount},
            {QStringLiteral("Habenkonto"), core::kCashAccount},
            {QStringLiteral("Status"), int(core::BookingStatus::AccountsAssigned)},
        });
}

}  // namespace zav::billing
