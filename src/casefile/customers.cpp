/*
 * Builds the new-customer input box request and runs the customer list's actions that create cases
 * and delete customers or reports, all of them on the session's shared `Kunden` and report tables
 * and its database. `NewCase` reads the current customer before its question, checks after the
 * answer that the customer still exists, then draws both numbers and appends the report row inside
 * one transaction, cancelling and reopening the report table when anything throws.
 * `DeleteCustomers` deletes across the main, temp and picture databases in one transaction, then
 * reopens both tables inside a `ReportListChange` and chooses the current report again.
 * `DeleteCurrentReport` does the same for one row.
 */
#include "customers.h"

#include "casefile/reportnumbers.h"
#include "casefile/reportrecord.h"
#include "casefile/reportselection.h"
#include "core/invoicenumber.h"
#include "core/mergetable.h"
#include "core/currentreport.h"
#include "core/session.h"
#include "core/sqlhelpers.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/ui/dialogs.h"

#include <stdexcept>

namespace zav::casefile {

using db::Filter;
using db::Table;

namespace {

// The loop in `NewCustomerRequest` reads one label here for each column of `NewCustomerColumns()`,
// matched by position, so the column list must not be longer than this array.
const char* const kCustomerLabels[] = {"Anrede", "Titel", "Vorname", "Nachname", "Strasse Nr", "Postleitzahl", "Ort",
                                       "Telefonnummer"};

// The statements that delete what hangs on one report, keyed by exactly its number.
QStringList reportRowStatements(const QString& pictureDb)
{
    // Each statement binds the report number as its only parameter. The last one is built on every
    // call because the picture database's name is known only at run time, and it is quoted as an
    // identifier.
    return {QStringLiteral("DELETE FROM Regulierungsverlauf WHERE GutachtenNr = ?"),
            QStringLiteral("DELETE FROM main.tblBilderBLOB2k WHERE Ganummer = ?"),
            QStringLiteral("DELETE FROM temp.tblBilderBLOB2ktmp WHERE Ganummer = ?"),
            QStringLiteral("DELETE FROM main.tblBilderUC WHERE Ganummer = ?"),
            QStringLiteral("DELETE FROM %1.tblBilderUC WHERE Ganummer = ?").arg(db::quoteIdentifier(pictureDb))};
}

}  // namespace

core::InputBoxRequest NewCustomerRequest(core::Session& session)
{
    core::InputBoxRequest request;
    const QStringList columns = NewCustomerColumns();
    // Row i pairs the i-th `Kunden` column with the i-th label, so both lists keep the same order.
    for (qsizetype i = 0; i < columns.size(); ++i)
        request.rows.push_back({columns[i], QString::fromUtf8(kCustomerLabels[i])});
    request.caption = QStringLiteral("Bitte legen Sie den neuen Kunden an");
    request.okCaption = QStringLiteral("Speichern");
    request.noCaption = QStringLiteral("verwerfen");
    request.target = &session.table(db::kCustomers);
    request.targetCommandText = db::kCustomers.sql();
    request.saveMode = 0;  // always a new row
    request.hostPage = QStringLiteral("TBS_Kundenliste");
    return request;
}

void AddCustomer(core::Session& session, QObject* callerButton)
{
    if (!session.UserInputBoxInstance)
        throw std::logic_error("no input box to show the customer box in");
    session.UserInputBoxInstance->ShowInputBox(NewCustomerRequest(session), callerButton);
}

namespace {

// After a question about `customer`: false, with a message, when another
// workstation deleted it meanwhile.
bool customerStillThere(core::Session& session, int customer)
{
    // The count comes from the database rather than from the session's customer table, so it also
    // sees a deletion that the loaded rows do not show yet.
    QSqlQuery q = session.database().exec(QStringLiteral("SELECT count(*) FROM Kunden WHERE KundenNr = ?"),
                                          {customer});
    if (q.next() && q.value(0).toInt() > 0)
        return true;
    session.dialogs().message(QStringLiteral("Den Kunden gibt es nicht mehr. Es wurde kein Vorgang angelegt."),
                              QStringLiteral("Vorgang Neu"));
    return false;
}

}  // namespace

bool NewCase(core::Session& session)
{
    Table& customers = session.table(db::kCustomers);
    Table& reports = session.table(db::kReports);
    if (!customers.hasCurrentRow()) {
        session.dialogs().message(QStringLiteral("Bitte wählen Sie zuerst einen Kunden aus."),
                                  QStringLiteral("Vorgang Neu"));
        return false;
    }
    // The customer named in the question is the one the case is made for,
    // whatever the customer list shows once it is answered.
    const int customer = customers.value(QStringLiteral("KundenNr")).toInt();
    QVector<QVariant> client;
    for (const auto& [to, from] : ClientFromCustomerColumns())
        client << customers.value(from).toString();
    // The customer is named by `Firma_AST` followed directly by the claimant's surname, with no
    // separator between the two.
    const ui::Answer answer = session.dialogs().message(
        QStringLiteral(" Möchten Sie für den folgenden Kunden ein neuen Vorgang oder Gutachten/Rechnung anlegen :")
            + u' ' + customers.value(QStringLiteral("Firma_AST")).toString()
            + customers.value(QStringLiteral("Nachname_Anspruchsteller_AST")).toString(),
        QStringLiteral("??????"), ui::Buttons::YesNo);
    if (answer != ui::Answer::Yes)
        return false;
    if (!customerStillThere(session, customer))
        return false;

    // This runs before the transaction opens, so a later failure of the append does not take back
    // what it did.
    core::FillGaFelderDruck(session);

    db::Database& db = session.database();
    // Declared outside the try, so the message about exhausted numbers can be shown once the
    // transaction has ended.
    bool exhausted = false;
    try {
        // The invoice number and the report number are taken with the row, or not at all.
        db::Transaction transaction(db, {}, db::Transaction::Lock::Immediate);
        const int invoice = core::NextInvoiceNumber(session);
        // An invoice number of 0 means none is left. In that case no report number is drawn,
        // nothing is appended and the transaction is never committed.
        exhausted = invoice == 0;
        if (!exhausted) {
            const int n = DrawReportNumber(session);
            core::ClearFilterAndCount(reports);
            // The row is posted before the commit, so the report number, the invoice number and
            // the row are committed together.
            reports.append();
            reports.setValue(QStringLiteral("KundenNr"), customer);
            reports.setValue(QStringLiteral("GutachtenNr"), ReportNumber(kCasePrefix, n));
            reports.setValue(QStringLiteral("Rechnungsnummer"), invoice);
            // `DruckDatum` takes the session's current date.
            reports.setValue(QStringLiteral("DruckDatum"), session.now().date());
            for (qsizetype i = 0; i < client.size(); ++i)
                reports.setValue(ClientFromCustomerColumns()[i].first, client[i]);
            reports.post();
            transaction.commit();
        }
    } catch (...) {
        // The rows the table holds may name what the rollback took back.
        if (reports.state() != Table::State::Browse)
            reports.cancel();
        reports.reopen();
        throw;
    }
    if (exhausted) {
        core::SayInvoiceNumbersExhausted(session);
        return false;
    }
    // Only a stored and committed row becomes the current report.
    SelectReport(session);
    return true;
}

QString DeleteCustomersQuestion(int count)
{
    // With count 3 the question begins "Sie haben 3 Datensätze zum endgültigen Löschen
    // ausgewählt!".
    return QStringLiteral("Sie haben ") + QString::number(count)
           + QStringLiteral(" Datensätze zum endgültigen Löschen ausgewählt!")
           + QStringLiteral(" Sind Sie sicher, dass Sie alle ausgewählten Daten löschen wollen ?");
}

bool DeleteCustomers(core::Session& session, const QVector<int>& customerNumbers)
{
    // An empty selection still asks the question. The loop then deletes nothing and no
    // announcement goes out.
    const int count = int(customerNumbers.size());
    if (session.dialogs().message(DeleteCustomersQuestion(count), QStringLiteral("endgültig Löschen ?"),
                                  ui::Buttons::YesNo)
        != ui::Answer::Yes)
        return false;

    Table& customers = session.table(db::kCustomers);
    Table& reports = session.table(db::kReports);
    // The picture database is checked before anything is deleted, so an empty name throws with
    // nothing changed.
    const QString pictureDb = session.pictureDatabase();
    if (pictureDb.isEmpty())
        throw db::DbError(QStringLiteral("Die Bilddatenbank ist nicht verbunden."));

    ui::ProgressShown progress(session.progress());
    // Where the list stands afterwards: the customer after the current one,
    // or the current one when it is the last.
    QVariant returnTo;
    if (customers.hasCurrentRow()) {
        // `recNo()` counts from zero here. With 5 rows, current row 2 gives row 3, while current
        // row 4 stays on 4 because 4 + 1 is not below 5.
        const int row = customers.recNo() + 1 < customers.recordCount() ? customers.recNo() + 1 : customers.recNo();
        returnTo = customers.valueAt(row, customers.fieldIndex(QStringLiteral("KundenNr")));
    }
    // The current report number is captured before the deletes and compared case-insensitively for
    // each deleted report.
    const QString current = session.CurrentGutachtenNr;
    bool currentDeleted = false;

    db::Database& db = session.database();
    const QStringList perReport = reportRowStatements(pictureDb);
    QStringList deleted;
    {
        // The picture database joins the transaction, so its `tblBilderUC` rows are deleted or
        // kept together with the main database's rows.
        db::Transaction transaction(db, {pictureDb}, db::Transaction::Lock::Immediate);
        for (int i = 0; i < count; ++i) {
            const int customer = customerNumbers[i];
            // With count 4 the positions are 25, 50, 75 and 100. The division runs only inside the
            // loop, so count is never zero there.
            session.progress().setPosition(100 * (i + 1) / count);
            db.exec(QStringLiteral("DELETE FROM Kunden WHERE KundenNr = ?"), {customer});
            // The customer row is already gone, but its reports are still found through
            // `gafelder1.KundenNr`, ordered by `Nr`.
            QSqlQuery q = db.exec(QStringLiteral("SELECT GutachtenNr FROM gafelder1 WHERE KundenNr = ? ORDER BY Nr"),
                                  {customer});
            QStringList numbers;
            while (q.next())
                numbers << q.value(0).toString();
            deleted << numbers;
            for (const QString& gaNr : numbers) {
                // A report without a number has nothing keyed by it; an empty
                // key would name rows of other reports.
                if (gaNr.isEmpty())
                    continue;
                if (gaNr.compare(current, Qt::CaseInsensitive) == 0)
                    currentDeleted = true;
                for (const QString& statement : perReport)
                    db.exec(statement, {gaNr});
            }
            // The report rows go last, after everything keyed by their numbers has been deleted.
            db.exec(QStringLiteral("DELETE FROM gafelder1 WHERE KundenNr = ?"), {customer});
        }
        transaction.commit();
    }

    {
        // Every report listed again: the current one stays unless it went.
        core::ReportListChange change(session, core::ReportListChange::End::KeepCurrent,
                                      core::ReportChoice{.filterCustomer = false});
        // Both tables are reopened so they no longer hold rows the transaction deleted.
        reports.setFiltered(false);
        reports.reopen();
        customers.reopen();
        // If `returnTo` named one of the deleted customers, the locate fails and the list falls
        // back to its first row.
        if (!returnTo.isValid() || !customers.locate(QStringLiteral("KundenNr"), returnTo))
            customers.first();
        // The report is chosen again when the current one was deleted, or when the list can no
        // longer stand on it.
        if (currentDeleted || !core::StandOnCurrentReport(session))
            ChooseReportAgain(session);
        change.finish();
    }
    if (count > 0)
        session.changes.announceReportsChanged(deleted);
    return true;
}

bool DeleteCurrentReport(core::Session& session)
{
    Table& reports = session.table(db::kReports);
    // Refused both without a current row and at end of file.
    if (!reports.hasCurrentRow() || reports.eof())
        return false;
    // The report the question is about is the one deleted, whatever row the
    // report list stands on once it is answered.
    const QVariant key = reports.value(QStringLiteral("Nr"));
    const QString reportNumber = reports.value(QStringLiteral("GutachtenNr")).toString();
    if (session.dialogs().message(QStringLiteral("Wollen Sie dieses Gutachten löschen ?"), QString(),
                                  ui::Buttons::YesNo)
        != ui::Answer::Yes)
        return false;
    // The row is compared first, so `locate` runs only when the list moved while the question was
    // open.
    if ((!reports.hasCurrentRow() || reports.value(QStringLiteral("Nr")) != key)
        && !reports.locate(QStringLiteral("Nr"), key)) {
        session.dialogs().message(QStringLiteral("Das Gutachten ") + reportNumber
                                      + QStringLiteral(" ist nicht mehr in der Liste. Es wurde nichts gelöscht."),
                                  QStringLiteral("Gutachten löschen"));
        return false;
    }
    {
        // The row after the deleted one becomes current, once.
        core::ReportListChange change(session, core::ReportListChange::End::ChooseRow,
                                      core::ReportChoice{.filterCustomer = false});
        // The row is removed and its neighbour chosen inside the change, before `finish()`.
        reports.remove();
        ChooseReportAgain(session);
        change.finish();
    }
    // The announcement goes out only after the report list change has finished.
    session.changes.announceReportsChanged({reportNumber});
    return true;
}

void PostCurrentCaseAndCustomer(core::Session& session)
{
    // Each table is paired with one of its own columns, used only for the self-assignment below.
    const std::pair<const db::TableName*, const char*> rows[] = {{&db::kReports, "Bearbeitung"},
                                                                 {&db::kCustomers, "Ort_AST"}};
    for (const auto& [component, column] : rows) {
        Table& table = session.table(*component);
        if (!table.hasCurrentRow())
            continue;
        // A row already in insert or edit state is posted as it stands, without the
        // self-assignment.
        if (table.state() == Table::State::Browse) {
            // Assigning a field its own value makes the edit a change, and
            // posting it takes what the bound controls still hold.
            const QString field = QString::fromLatin1(column);
            table.edit();
            table.setValue(field, table.value(field));
        }
        table.post();
    }
}

}  // namespace zav::casefile
