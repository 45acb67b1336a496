/*
 * Moves party data between the current report and the customers, lawyers and brokers tables, and
 * books cash payments to a broker. Changes to the report go through beginEdit, so a report already
 * being edited keeps its pending changes and then posts them together with the new ones. A report
 * is linked to its broker by the broker number column that both tables share. Broker edits are
 * passed as BrokerEdits values read from the current broker row. SaveBroker checks that the report
 * the edits were shown for is still the one they are saved to, and does all its writes in one
 * transaction.
 */
#include "casefile/parties.h"

#include "casefile/reportentry.h"
#include "casefile/reportrecord.h"
#include "core/bookingcodes.h"
#include "core/money.h"
#include "core/currentreport.h"
#include "core/session.h"
#include "core/sqlhelpers.h"
#include "platform/db/database.h"
#include "platform/db/table.h"

#include <QDate>
#include <QRegularExpression>

namespace zav::casefile {

using db::Filter;
using db::Table;

namespace {


// The broker key, held by both the broker rows and the report that names its broker.
const QString kBrokerNumber = QStringLiteral("VermittlerID");

void beginEdit(Table& table)
{
    // A table already in edit or insert state is left as it is, so its pending values are kept.
    if (table.state() == Table::State::Browse)
        table.edit();
}

// The column's text, a null value as an empty text.
QString text(const Table& table, const char* column)
{
    // A null value converts to an empty string.
    return table.value(QString::fromLatin1(column)).toString();
}

// Equal to `value`, an empty text also matching a column that was never filled.
Filter sameText(const QString& column, const QString& value)
{
    // An empty edit matches both an empty text and a null column. For example, a broker saved
    // without a company matches edits whose company field is empty.
    if (value.isEmpty())
        return Filter::eq(column, QString()) || Filter::isNull(column);
    return Filter::eq(column, value);
}

Filter brokers()
{
    // Limits the broker table to the rows of the broker kind.
    return Filter::eq(QStringLiteral("Kennung"), kBrokerKind);
}

BrokerEdits brokerEdits(const Table& broker)
{
    // The four edits are taken from the current broker row as text, in the order BrokerEdits
    // receives them.
    return {text(broker, "Firma"), text(broker, "Anrede"), text(broker, "Vorname"), text(broker, "Nachname")};
}

void setReportBroker(core::Session& session, qint64 brokerNumber)
{
    Table& reports = session.table(db::kReports);
    // Without a current report no broker number is stored.
    if (!reports.hasCurrentRow())
        return;
    beginEdit(reports);
    reports.setValue(kBrokerNumber, brokerNumber);
    reports.post();
}

}  // namespace

const QVector<TakeOverColumn>& ClientTakeOverColumns()
{
    // The list is built on the first call and then reused.
    static const QVector<TakeOverColumn> columns = [] {
        const AddressField fields[] = {AddressField::Firma,        AddressField::Anrede, AddressField::Vorname,
                                       AddressField::Nachname,     AddressField::Strasse,
                                       AddressField::Postleitzahl, AddressField::Ort,    AddressField::Telefon,
                                       AddressField::Email};
        QVector<TakeOverColumn> list;
        for (AddressField f : fields)
            list.append({PartyColumn(Party::Client, f), PartyColumn(Party::Claimant, f), true});
        // The invoice goes to the claimant.
        for (AddressField f : fields)
            if (const QString target = PartyColumn(Party::InvoiceAddress, f); !target.isEmpty())
                list.append({target, PartyColumn(Party::Claimant, f), false});
        return list;
    }();
    return columns;
}

void TakeOverClient(core::Session& session)
{
    Table& reports = session.table(db::kReports);
    Table& customers = session.table(db::kCustomers);
    if (!reports.hasCurrentRow())
        return;
    const bool customer = customers.hasCurrentRow();
    const QVector<TakeOverColumn>& columns = ClientTakeOverColumns();
    QVector<QString> values;
    // All values are read before any is written. Without a current customer the customer-based
    // columns become empty, while the invoice address still comes from the report.
    for (const TakeOverColumn& c : columns)
        values << (c.fromCustomer ? (customer ? customers.value(c.source).toString() : QString())
                                  : reports.value(c.source).toString());
    beginEdit(reports);
    for (qsizetype i = 0; i < values.size(); ++i)
        reports.setValue(columns[i].target, values[i]);
    reports.post();
}

bool ReleaseClient(core::Session& session)
{
    // The question comes first. After Yes the result is true even when there is no current report
    // to clear.
    if (session.dialogs().message(QStringLiteral("Wollen Sie die Auftraggeber-Daten wirklich löschen ?"),
                                  QStringLiteral("Auftraggeber "), ui::Buttons::YesNo)
        != ui::Answer::Yes)
        return false;
    Table& reports = session.table(db::kReports);
    if (!reports.hasCurrentRow())
        return true;
    beginEdit(reports);
    // Only the client columns taken from the customer are emptied; the invoice-address columns
    // keep their values.
    for (const TakeOverColumn& c : ClientTakeOverColumns())
        if (c.fromCustomer)
            reports.setValue(c.target, QString());
    reports.post();
    return true;
}

void TakeOverSalutation(core::Session& session)
{
    Table& reports = session.table(db::kReports);
    Table& customers = session.table(db::kCustomers);
    if (!reports.hasCurrentRow() || !customers.hasCurrentRow())
        return;
    // Needs both a current report and a current customer; the salutation is copied as text.
    const QString salutation = text(customers, "Anrede_Anspruchsteller_AST");
    beginEdit(reports);
    reports.setValue(QStringLiteral("Anrede_Anspruchsteller_AST"), salutation);
}

const QVector<QString>& LawyerColumns()
{
    // Column names that the lawyers table and the reports table share, used to copy in both
    // directions.
    static const QVector<QString> columns{
        QStringLiteral("Vorname_RA"),    QStringLiteral("Nachname_RA"),      QStringLiteral("Strasse_Nr_RA"),
        QStringLiteral("Postleitzahl_RA"), QStringLiteral("Ort_RA"),         QStringLiteral("Anrede_RA"),
        QStringLiteral("Telefonnummer_RA"), QStringLiteral("EmailAdresse_RA"), QStringLiteral("Firma_RA")};
    return columns;
}

bool TakeOverLawyer(core::Session& session)
{
    Table& lawyers = session.table(db::kLawyers);
    Table& reports = session.table(db::kReports);
    if (!lawyers.hasCurrentRow() || !reports.hasCurrentRow())
        return false;
    // The lawyer's last name is the question and "Übernehmen ?" is the caption.
    if (session.dialogs().message(text(lawyers, "Nachname_RA"), QStringLiteral("Übernehmen ?"), ui::Buttons::YesNo)
        != ui::Answer::Yes)
        return false;
    QVector<QVariant> values;
    // Values are read as text into a list first and then written in the same column order.
    for (const QString& column : LawyerColumns())
        values << lawyers.value(column).toString();
    beginEdit(reports);
    for (qsizetype i = 0; i < values.size(); ++i)
        reports.setValue(LawyerColumns()[i], values[i]);
    reports.post();
    return true;
}

bool SaveLawyer(core::Session& session)
{
    Table& lawyers = session.table(db::kLawyers);
    Table& reports = session.table(db::kReports);
    if (!reports.hasCurrentRow())
        return false;
    // No current lawyer is needed; every Yes appends a new lawyer row from the report's columns.
    if (session.dialogs().message(text(reports, "Nachname_RA"), QStringLiteral("Speichern ?"), ui::Buttons::YesNo)
        != ui::Answer::Yes)
        return false;
    QVector<QVariant> values;
    for (const QString& column : LawyerColumns())
        values << reports.value(column).toString();
    lawyers.append();
    for (qsizetype i = 0; i < values.size(); ++i)
        lawyers.setValue(LawyerColumns()[i], values[i]);
    lawyers.post();
    return true;
}

BrokerEdits ShowBroker(core::Session& session)
{
    Table& reports = session.table(db::kReports);
    Table& broker = session.table(db::kBrokers);
    // Without a current report the broker number is 0, so the list shows all brokers and empty
    // edits are returned.
    const qint64 n = reports.hasCurrentRow() ? reports.value(kBrokerNumber).toLongLong() : 0;
    core::ClearFilterAndCount(broker);
    // The filter on the broker number is applied to the unfiltered table. When no row matches, the
    // table falls back to all brokers.
    if (n != 0 && core::SetFilterAndCount(broker, brokers() && Filter::eq(kBrokerNumber, n)) > 0)
        return brokerEdits(broker);
    core::SetFilterAndCount(broker, brokers());
    return {};
}

bool SaveBroker(core::Session& session, const BrokerEdits& edits, const QString& shownFor)
{
    // The edits were read with one report: they are saved for that report or not at all.
    const QString current = core::CurrentReportNumber(session);
    // An empty shownFor skips this check.
    if (!shownFor.isEmpty() && shownFor != current) {
        session.dialogs().message(QStringLiteral("Der Vermittler wurde für das Gutachten ") + shownFor
                                      + QStringLiteral(" angezeigt, gewählt ist jetzt das Gutachten ") + current
                                      + QStringLiteral(". Es wurde nichts gespeichert."),
                                  QStringLiteral("Eingabefehler"));
        return false;
    }
    // Either a last name or a company is enough.
    if (edits.nachname.isEmpty() && edits.firma.isEmpty()) {
        session.dialogs().message(QStringLiteral("Sie müssen mindestes einen Nachnamen oder einen Firmennamen eingeben !"),
                                  QStringLiteral("Eingabefehler"));
        return false;
    }
    if (session.dialogs().message(edits.firma + u' ' + edits.nachname + u' ' + edits.vorname
                                      + QStringLiteral(" übernehmen und als Vermittler speichern ?  "),
                                  QStringLiteral("Speichern ?"), ui::Buttons::YesNo)
        != ui::Answer::Yes)
        return false;
    // The report the question was about, whatever the list stands on once it is answered.
    Table& reports = session.table(db::kReports);
    // When the current report changed while the question was open, the earlier report is looked up
    // again. An empty number, or a report no longer found, refuses the save.
    if (core::CurrentReportNumber(session) != current
        && (current.isEmpty() || !reports.locate(QStringLiteral("GutachtenNr"), current))) {
        session.dialogs().message(QStringLiteral("Das Gutachten ") + current
                                      + QStringLiteral(" ist nicht mehr in der Liste. Es wurde nichts gespeichert."),
                                  QStringLiteral("Eingabefehler"));
        return false;
    }

    Table& broker = session.table(db::kBrokers);
    // One immediate transaction covers the lookup, the possible new broker row, its number and the
    // report's link.
    db::Transaction transaction(session.database(), {}, db::Transaction::Lock::Immediate);
    try {
        broker.setSort(kBrokerNumber);
        const Filter same = brokers() && sameText(QStringLiteral("Vorname"), edits.vorname)
                            && sameText(QStringLiteral("Nachname"), edits.nachname)
                            && sameText(QStringLiteral("Firma"), edits.firma);
        // A broker with the same first name, last name and company is reused; the salutation is
        // not compared.
        if (core::SetFilterAndCount(broker, same) == 0) {
            broker.append();
            broker.setValue(QStringLiteral("Kennung"), kBrokerKind);
            broker.setValue(QStringLiteral("Vorname"), edits.vorname);
            broker.setValue(QStringLiteral("Nachname"), edits.nachname);
            broker.setValue(QStringLiteral("Anrede"), edits.anrede);
            broker.setValue(QStringLiteral("Firma"), edits.firma);
            broker.post();
        }
        // One key links a report to its broker: a row without a broker number
        // gets its row number, so that the broker page finds it again.
        qint64 n = broker.value(kBrokerNumber).toLongLong();
        // For example, a new row with ID 57 and no broker number gets broker number 57, and the
        // report then stores 57.
        if (n == 0) {
            n = broker.value(QStringLiteral("ID")).toLongLong();
            broker.edit();
            broker.setValue(kBrokerNumber, n);
            broker.post();
        }
        // The report's link is written inside the transaction, so it is committed together with
        // the broker row.
        setReportBroker(session, n);
        transaction.commit();
    } catch (...) {
        // On any failure both tables are cancelled and reopened, and the exception leaves before
        // the commit.
        if (broker.state() != Table::State::Browse)
            broker.cancel();
        if (reports.state() != Table::State::Browse)
            reports.cancel();
        broker.reopen();
        reports.reopen();
        throw;
    }
    return true;
}

bool TakeOverBroker(core::Session& session, BrokerEdits& edits)
{
    Table& broker = session.table(db::kBrokers);
    if (!broker.hasCurrentRow())
        return false;
    if (session.dialogs().message(text(broker, "Nachname"), QStringLiteral("Übernehmen ?"), ui::Buttons::YesNo)
        != ui::Answer::Yes)
        return false;
    // Without a current report no link is stored, but the edits are still filled and true is
    // returned.
    setReportBroker(session, broker.value(kBrokerNumber).toLongLong());
    edits = brokerEdits(broker);
    return true;
}

int FilterReportsOfBroker(core::Session& session)
{
    Table& broker = session.table(db::kBrokers);
    if (!broker.hasCurrentRow())
        return 0;
    // As a customer's reports: the first listed becomes the current report,
    // and a broker without reports lists every report on the current one.
    core::ReportListChange change(session, core::ReportListChange::End::ChooseRow,
                                  core::ReportChoice{.filterCustomer = false});
    Table& reports = session.table(db::kReports);
    const int count =
        core::SetFilterAndCount(reports, Filter::eq(kBrokerNumber, broker.value(kBrokerNumber).toLongLong()));
    if (count == 0) {
        // With no matching report the filter is switched off and the report list stays on the
        // current report.
        reports.setFiltered(false);
        core::StandOnCurrentReport(session);
    } else {
        core::ChooseReportRow(session, core::ReportChoice{.filterCustomer = false});
    }
    // The list change is finished after the filter and the chosen row are settled.
    change.finish();
    return count;
}

bool BookBrokerPayment(core::Session& session)
{
    Table& broker = session.table(db::kBrokers);
    if (!broker.hasCurrentRow())
        return false;
    const QString brokerNumber = broker.value(kBrokerNumber).toString();
    const QString name = text(broker, "Vorname") + u' ' + text(broker, "Nachname");
    ui::Dialogs& dialogs = session.dialogs();

    const QString amountCaption = QStringLiteral("Barzahlung an den Vermittler verbuchen:");
    const std::optional<QString> amountText =
        dialogs.input(amountCaption, QStringLiteral("Bitte geben Sie den Zahlbetrag ein ! "), QStringLiteral("0"));
    // Cancel at any of the three prompts returns false without a message.
    if (!amountText)
        return false;
    const std::optional<core::Money> amount = core::ParseMoneyText(*amountText);
    // Text that cannot be parsed counts as 0, so it gets the same message as a zero or negative
    // amount.
    const qint64 cents = amount ? amount->cents() : 0;
    if (cents <= 0) {
        dialogs.message(QStringLiteral("Bitte geben Sie einen Betrag größer als 0 ein, z.B. 120,50."), amountCaption);
        return false;
    }
    const QString caption = QStringLiteral("Zahlungsausgang verbuchen:");
    const std::optional<QString> dateText =
        dialogs.input(caption, QStringLiteral("Bitte geben Sie das Datum der Einzahlung an:"), QString());
    if (!dateText)
        return false;
    // Day and month may have one or two digits and the year four, separated by dots; surrounding
    // blanks are trimmed first.
    QDate date = QDate::fromString(dateText->trimmed(), QStringLiteral("d.M.yyyy"));
    if (!date.isValid()) {
        dialogs.message(BadFullYearDateText(*dateText), caption);
        return false;
    }
    const std::optional<QString> purpose = dialogs.input(
        caption, QStringLiteral("Bitte geben Sie den Verwendungszweck für die Auszahlung an (z.B. Ga-Nr):"), QString());
    // An empty purpose is accepted; only Cancel stops the booking.
    if (!purpose)
        return false;

    Table& bookings = session.table(db::kBookings);
    try {
        bookings.append();
        // The booking is assigned to the broker number as text; the broker's name becomes the
        // payment reference, and the typed purpose the booking text.
        bookings.setValue(QStringLiteral("Zahlungszuordnung"), brokerNumber);
        bookings.setValue(QStringLiteral("GAZuordnung"), core::kBrokerCommission);
        bookings.setValue(QStringLiteral("ZTyp"), core::kPaymentOutgoing);
        bookings.setValue(QStringLiteral("Verwendungszweck"), name);
        bookings.setValue(QStringLiteral("Buchungstext"), *purpose);
        // The booking date is stored as text in day.month.year form, the document date as a date
        // value.
        bookings.setValue(QStringLiteral("Buchungsdatum"), date.toString(QStringLiteral("dd.MM.yyyy")));
        bookings.setValue(QStringLiteral("Belegdatum"), date);
        bookings.setValue(QStringLiteral("Sollkonto"), core::kBrokerAccount);
        // The broker account is debited and the cash account credited.
        bookings.setValue(QStringLiteral("Habenkonto"), core::kCashAccount);
        // The amount is written again from the parsed cents, in the text form that core::Money
        // produces.
        bookings.setValue(QStringLiteral("Buchungsbetrag"), core::Money::fromCents(cents).toText());
        // The accounts are set here; the assignment after an import must keep them.
        bookings.setValue(QStringLiteral("Status"), int(core::BookingStatus::AccountsAssigned));
        bookings.post();
    } catch (...) {
        // On failure the pending booking is cancelled without reopening the table, and the
        // exception goes on to the caller.
        if (bookings.state() != Table::State::Browse)
            bookings.cancel();
        throw;
    }
    return true;
}

}  // namespace zav::casefile
