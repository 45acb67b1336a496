/*
 * Copies report-like rows between the reports and offers tables, and copies reports into new plain
 * cases. Each copy is built as a Row, a list of column and value pairs whose names compare without
 * regard to case. The Row is filled from the source row and adjusted, then appended to the target
 * inside an immediately locked transaction. Invoice and report numbers are drawn inside that same
 * transaction. Messages about refusals or exhausted numbers are shown only after the transaction
 * block has ended. A new offer or case then becomes the current one through makeCurrent.
 */
#include "casefile/offers.h"
#include "core/currentreport.h"

#include "casefile/reportnumbers.h"
#include "casefile/reportrecord.h"
#include "casefile/reportselection.h"
#include "core/invoicenumber.h"
#include "core/mergetable.h"
#include "core/session.h"
#include "core/sqlhelpers.h"
#include "platform/db/database.h"
#include "platform/db/table.h"

#include <QPair>

#include <cstring>

namespace zav::casefile {

using db::Table;

namespace {

// The report key column. It is read from offers too, so both tables share it.
const QString kNumber = db::kReports.key();
// The row id column, left out of every copy so that the target row gets an id of its own.
const QString kRowId = QStringLiteral("Nr");

using Row = QVector<QPair<QString, QVariant>>;

// The current row of `source` in the columns `target` also has, but `Nr`.
Row sharedValues(const Table& source, const Table& target)
{
    Row row;
    // Names are compared without case, so a column "nr" is skipped as well. Only columns the
    // target also has are kept, in the source's field order.
    for (const db::FieldInfo& f : source.fields())
        if (f.name.compare(kRowId, Qt::CaseInsensitive) != 0 && target.hasField(f.name))
            row.append({f.name, source.value(f.name)});
    return row;
}

// Overwrites the first entry whose name matches without case, or appends one. This way the values
// set after sharedValues replace the copied ones instead of adding duplicates.
void set(Row& row, const QString& column, const QVariant& value)
{
    for (auto& [name, v] : row)
        if (name.compare(column, Qt::CaseInsensitive) == 0) {
            v = value;
            return;
        }
    row.append({column, value});
}

// Returns a null QVariant when the row has no such column.
QVariant get(const Row& row, const QString& column)
{
    for (const auto& [name, v] : row)
        if (name.compare(column, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

// Appends `row` to `target` and posts it; on failure the table is put back.
void appendRow(Table& target, const Row& row)
{
    try {
        // The target's filter is removed before the row is appended.
        core::ClearFilterAndCount(target);
        target.append();
        for (const auto& [name, value] : row)
            target.setValue(name, value);
        target.post();
    } catch (...) {
        // On any failure the pending row is cancelled and the table reopened. The exception is
        // rethrown, so the caller's transaction is left before its commit.
        if (target.state() != Table::State::Browse)
            target.cancel();
        target.reopen();
        throw;
    }
}

bool customerQuestion(core::Session& session, const Table& customers, const QString& question)
{
    return session.dialogs().message(question + u' ' + customers.value(QStringLiteral("Firma_AST")).toString()
                                         + customers.value(QStringLiteral("Nachname_Anspruchsteller_AST")).toString(),
                                     QStringLiteral("??????"), ui::Buttons::YesNo)
           == ui::Answer::Yes;
}

bool requireCustomer(core::Session& session, const Table& customers, const QString& caption)
{
    // A current customer passes silently; otherwise the message uses the caller's caption.
    if (customers.hasCurrentRow())
        return true;
    session.dialogs().message(QStringLiteral("Bitte wählen Sie zuerst einen Kunden aus."), caption);
    return false;
}

// The new row becomes the current case.
void makeCurrent(core::Session& session, const QString& number, int customer, bool offer)
{
    // The customer filter is removed before the new case is made current, and is then set again to
    // the case's customer.
    core::ClearFilterAndCount(session.table(db::kCustomers));
    if (offer)
        core::SetCurrentOffer(session, number, customer);
    else
        core::SetCurrentReport(session, number, customer);
    FilterCustomerOfReport(session);
}

bool convert(core::Session& session, Table& source, Table& target, const QString& refusal)
{
    if (!source.hasCurrentRow())
        return false;
    // The copy and its number are read before the lock is taken, from the source's current row.
    const Row row = sharedValues(source, target);
    const QString number = source.value(kNumber).toString();
    const bool converted = [&] {
        // The existence check and the append run under one immediately taken lock, so no other
        // writer can store the same number between them.
        db::Transaction transaction(session.database(), {}, db::Transaction::Lock::Immediate);
        QSqlQuery q = core::SqlCommand(
            session, QStringLiteral("SELECT count(*) FROM \"%1\" WHERE GutachtenNr = ?").arg(target.tableName()),
            {number});
        // A target row with this GutachtenNr already exists, so the lambda returns false without
        // committing and nothing is appended.
        if (q.next() && q.value(0).toInt() > 0)
            return false;
        appendRow(target, row);
        transaction.commit();
        return true;
    }();
    // Said once the lock is given back.
    if (!converted)
        session.dialogs().message(refusal.arg(number), QStringLiteral("Umwandeln"));
    return converted;
}

}  // namespace

QString NewOffer(core::Session& session)
{
    Table& customers = session.table(db::kCustomers);
    Table& offers = session.table(db::kOffers);
    if (!requireCustomer(session, customers, QStringLiteral("Angebot")))
        return {};
    if (!customerQuestion(session, customers,
                          QStringLiteral(" Möchten Sie für den folgenden Kunden ein neues Angebot anlegen :")))
        return {};
    Row row;
    set(row, QStringLiteral("KundenNr"), customers.value(QStringLiteral("KundenNr")));
    for (const auto& [to, from] : ClientFromCustomerColumns())
        set(row, to, customers.value(from).toString());
    core::FillGaFelderDruck(session);

    QString number;
    const bool numbered = [&] {
        db::Transaction transaction(session.database(), {}, db::Transaction::Lock::Immediate);
        const int invoice = core::NextInvoiceNumber(session);
        // An invoice number of 0 means none is left. The lambda then returns before a report
        // number is drawn, and the message follows outside the transaction.
        if (invoice == 0)
            return false;
        // The report number is drawn only after an invoice number was obtained, in the same
        // transaction as the append.
        number = ReportNumber(kOfferPrefix, DrawReportNumber(session));
        set(row, kNumber, number);
        set(row, QStringLiteral("Rechnungsnummer"), invoice);
        set(row, QStringLiteral("DruckDatum"), session.now().date());
        set(row, QStringLiteral("Schadennummer"), QStringLiteral("ANGEBOT"));
        appendRow(offers, row);
        transaction.commit();
        return true;
    }();
    if (!numbered) {
        core::SayInvoiceNumbersExhausted(session);
        return {};
    }
    // The customer number is read back from the Row, where it was set from the current customer.
    makeCurrent(session, number, get(row, QStringLiteral("KundenNr")).toInt(), true);
    return number;
}

int ShowCustomerOffers(core::Session& session)
{
    Table& customers = session.table(db::kCustomers);
    Table& offers = session.table(db::kOffers);
    // Without a current customer the offers are filtered to customer number 0, and the caption
    // then reads "KundenNr=0".
    const int customer = customers.hasCurrentRow() ? customers.value(QStringLiteral("KundenNr")).toInt() : 0;
    const int count = core::SetFilterAndCount(offers, db::Filter::eq(QStringLiteral("KundenNr"), customer));
    if (count == 0) {
        session.dialogs().message(QStringLiteral("Kein Angebot für diesen Kunden vorhanden !"),
                                  QStringLiteral("KundenNr=") + QString::number(customer));
        core::ClearFilterAndCount(offers);
        return 0;
    }
    // The invoice items follow the offer that is current after filtering.
    core::SetFilterAndCount(session.table(db::kInvoiceItems),
                            db::Filter::eq(QStringLiteral("Rechnungsnummer"),
                                           offers.value(QStringLiteral("Rechnungsnummer")).toLongLong()));
    return count;
}

void ShowOfferDetails(core::Session& session)
{
    Table& offers = session.table(db::kOffers);
    if (!offers.hasCurrentRow())
        return;
    const QString number = offers.value(kNumber).toString();
    // An offer with an empty number leaves both filters as they were.
    if (number.isEmpty())
        return;
    core::SetFilterAndCount(session.table(db::kInvoiceItems),
                            db::Filter::eq(QStringLiteral("Rechnungsnummer"),
                                           offers.value(QStringLiteral("Rechnungsnummer")).toLongLong()));
    core::SetFilterAndCount(session.table(db::kPhotos),
                            db::Filter::eq(QStringLiteral("Ganummer"), number));
}

bool ConvertOfferToReport(core::Session& session)
{
    return convert(session, session.table(db::kOffers), session.table(db::kReports),
                   QStringLiteral("Das Angebot %1 ist schon als Gutachten angelegt."));
}

bool ConvertReportToOffer(core::Session& session)
{
    return convert(session, session.table(db::kReports), session.table(db::kOffers),
                   QStringLiteral("Zu %1 gibt es schon ein Angebot."));
}

QString CopyReportToCase(core::Session& session)
{
    Table& customers = session.table(db::kCustomers);
    Table& reports = session.table(db::kReports);
    // A current report is needed as the copy's source; without one nothing is asked.
    if (!requireCustomer(session, customers, QStringLiteral("Vorgang Neu")) || !reports.hasCurrentRow())
        return {};
    if (!customerQuestion(
            session, customers,
            QStringLiteral(" Möchten Sie für den folgenden Kunden ein neuen Vorgang oder Gutachten/Rechnung anlegen :")))
        return {};
    const int customer = customers.value(QStringLiteral("KundenNr")).toInt();
    core::FillGaFelderDruck(session);
    // Reading and writing the same table copies every report column except the row id.
    Row row = sharedValues(reports, reports);

    // A new case is neither paid nor dunned, whatever its source was.
    for (const char* column : {"Zahlungseingang", "Bank_ID", "Datum_ZE", "Mahndatum1", "Mahndatum2", "Mahndatum3"})
        set(row, QString::fromLatin1(column), QVariant());
    set(row, QStringLiteral("Bank_ZE"), QString());
    set(row, QStringLiteral("WordDatei"), QString());
    set(row, QStringLiteral("Zahlunsstatus"), 0);
    set(row, QStringLiteral("Forderung"), get(row, QStringLiteral("Gebuehr_Brutto")));
    const QVariant status = get(row, QStringLiteral("Status"));
    // A null status is left as it is; only the two paid states go back to unprocessed.
    if (!status.isNull() && (status.toInt() == StatusTeilweiseBezahlt || status.toInt() == StatusBezahlt))
        set(row, QStringLiteral("Status"), int(StatusUnbearbeitet));

    QString number;
    const bool numbered = [&] {
        db::Transaction transaction(session.database(), {}, db::Transaction::Lock::Immediate);
        const int invoice = core::NextInvoiceNumber(session);
        if (invoice == 0)
            return false;
        number = ReportNumber(kCasePrefix, DrawReportNumber(session));
        set(row, kNumber, number);
        set(row, QStringLiteral("KundenNr"), customer);
        set(row, QStringLiteral("Rechnungsnummer"), invoice);
        set(row, QStringLiteral("DruckDatum"), session.now().date());
        appendRow(reports, row);
        transaction.commit();
        return true;
    }();
    if (!numbered) {
        core::SayInvoiceNumbersExhausted(session);
        return {};
    }
    // Passing false makes the copy the current report rather than the current offer.
    makeCurrent(session, number, customer, false);
    return number;
}

}  // namespace zav::casefile
