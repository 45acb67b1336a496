#include "casefile/settlementhistory.h"
#include "core/currentreport.h"

#include "casefile/customers.h"
#include "casefile/insurers.h"
#include "casefile/reportrecord.h"
#include "core/filehelpers.h"
#include "core/mergetable.h"
#include "core/session.h"
#include "core/sqlhelpers.h"
#include "platform/db/database.h"
#include "platform/db/filter.h"
#include "platform/db/table.h"
#include "platform/shell/shell.h"

#include <QVariant>

namespace zav::casefile {

using core::SetFilterAndCount;
using db::Filter;
using db::Table;

namespace {

const QString kId = QStringLiteral("id");
const QString kGutachtenNr = db::kReports.key();
const QString kTyp = QStringLiteral("Typ");
const QString kEreignis = QStringLiteral("Ereignis");
const QString kErledigt = QStringLiteral("Erledigt");
const QString kAnsprechpartner = QStringLiteral("Ansprechpartner");
const QString kDatum = QStringLiteral("Datum");
const QString kFrist = QStringLiteral("Frist");
const QString kNotiz = QStringLiteral("Notiz");
const QString kPath = QStringLiteral("Dokumentpfad");

QVariant dateOrNull(const QDate& day)
{
    return day.isValid() ? QVariant(day) : QVariant();
}

QDate today(core::Session& session)
{
    return session.now().date();
}

// The claimant of the report in the report table's current row, "first last";
// a single blank when there is no report.
QString claimantName(core::Session& session)
{
    Table& reports = session.table(db::kReports);
    if (!reports.hasCurrentRow())
        return QStringLiteral(" ");
    return reports.value(QStringLiteral("Vorname_Anspruchsteller_AST")).toString() + u' '
           + reports.value(QStringLiteral("Nachname_Anspruchsteller_AST")).toString();
}

QString text(const Table& table, const QString& column)
{
    return table.value(column).toString();
}

// An empty column counts as empty text, as the original's filters saw it.
Filter isEmptyText(const QString& column)
{
    return Filter::isNull(column) || Filter::eq(column, QString(""));
}

// Posts a pending edit of a view, so nothing typed is lost before it changes.
void endEdit(Table& table)
{
    if (table.isOpen() && table.state() != Table::State::Browse)
        table.post();
}

// Shows rows SQL changed in a shared component that is open and not being edited.
void reopenShared(core::Session& session, const db::TableName& component, const Table& except)
{
    Table& table = session.table(component);
    if (&table != &except && table.isOpen() && table.state() == Table::State::Browse)
        core::ReopenAdoTable(table);
}

}  // namespace

qint64 AddHistoryEvent(core::Session& session, const HistoryEvent& event)
{
    QSqlQuery q = core::SqlCommand(
        session,
        QStringLiteral("INSERT INTO Regulierungsverlauf (GutachtenNr, Notiz, Ereignis, Ansprechpartner, Telefon, "
                       "Versicherung, Datum, Frist, AutoDatum, Erledigt, Typ) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {event.gutachtenNr, event.notiz, event.ereignis, event.ansprechpartner, event.telefon, event.versicherung,
         dateOrNull(event.datum), dateOrNull(event.frist), event.autoDatum, event.erledigt ? 1 : 0, event.typ});
    return q.lastInsertId().toLongLong();
}

QDate HistoryDueDate(const QDate& day)
{
    return day.addDays(14);
}

Filter ReportHistoryFilter(const QString& type, const QString& gaNr)
{
    const Filter ofType = type.isEmpty() ? isEmptyText(kTyp) : Filter::eq(kTyp, type);
    return ofType && Filter::eq(kGutachtenNr, gaNr);
}

void ShowReportHistory(core::Session& session, Table& history, Table& documents, const QString& type)
{
    SetFilterAndCount(history, ReportHistoryFilter(type, core::CurrentReportNumber(session)));
    const qint64 firstEvent = history.isEmpty() ? 0 : history.value(kId).toLongLong();
    SetFilterAndCount(documents, Filter::eq(kId, firstEvent));
}

bool FilterReportHistory(core::Session& session, Table& history, const QString& type)
{
    const QString gaNr = core::CurrentReportNumber(session);
    if (gaNr.isEmpty())
        return false;
    SetFilterAndCount(history, ReportHistoryFilter(type, gaNr));
    return true;
}

qint64 AddReportEvent(core::Session& session, Table& history, const QString& type)
{
    const QString gaNr = core::CurrentReportNumber(session);
    if (gaNr.isEmpty()) {
        session.dialogs().message(kNoReportNoEvent, QStringLiteral("Regulierungsverlauf"));
        return 0;
    }
    endEdit(history);
    history.appendRecord({{kGutachtenNr, gaNr},
                          {kAnsprechpartner, claimantName(session)},
                          {kDatum, today(session)},
                          {kTyp, type},
                          {kErledigt, false}});
    return history.value(kId).toLongLong();
}

void ShowEventDocuments(Table& history, Table& documents)
{
    if (!history.hasCurrentRow() || history.value(kId).isNull())
        return;
    SetFilterAndCount(documents, Filter::eq(kId, history.value(kId).toLongLong()));
}

void AddEventDocument(Table& history, Table& documents)
{
    if (!history.hasCurrentRow() || history.value(kId).isNull())
        return;
    const qint64 event = history.value(kId).toLongLong();
    endEdit(documents);
    documents.append();
    documents.setValue(kId, event);
    documents.post();
}

bool ChooseEventDocument(core::Session& session, Table& history, Table& documents)
{
    if (!documents.hasCurrentRow() || !text(documents, kPath).isEmpty())
        return false;
    const QString file = session.dialogs().openFile(QStringLiteral("Bitte wählen Sie ein Dokument"),
                                                    core::CurrentReportDialogFolder(session), QString());
    if (file.isEmpty())
        return false;
    Table::Values values;
    if (history.hasCurrentRow() && !history.value(kId).isNull())
        values.append({kId, history.value(kId).toLongLong()});
    values.append({kPath, file});
    documents.editRecord(values);
    return true;
}

void OpenEventDocument(core::Session& session, Table& documents, shell::Desktop& desktop)
{
    if (!documents.hasCurrentRow())
        return;
    const QString path = text(documents, kPath);
    PostCurrentCaseAndCustomer(session);
    core::FillGaFelderDruck(session);
    shell::OpenFileWithShell(path, desktop, session.dialogs());
}

bool ChangeReportStatus(core::Session& session, int status)
{
    Table& reports = session.table(db::kReports);
    if (!reports.hasCurrentRow())
        return false;
    if (session.dialogs().message(QStringLiteral("Wollen Sie den Regulierungsstatus wirklich ändern ??"),
                                  QStringLiteral("Regulierungsstatus"), ui::Buttons::YesNo)
        != ui::Answer::Yes)
        return false;
    if (reports.state() == Table::State::Browse)
        reports.edit();
    reports.setValue(QStringLiteral("Status"), status);
    reports.post();
    // The customer list's label and the other pages that show the state follow.
    session.changes.announceReportsChanged({reports.value(db::kReports.key()).toString()});
    return true;
}

QString StatementAddressText(core::Session& session, StatementAddressee addressee, const TypedAddress& typed)
{
    Table& reports = session.table(db::kReports);
    auto report = [&](const char* column) {
        return reports.hasCurrentRow() ? text(reports, QString::fromLatin1(column)) : QString();
    };
    switch (addressee) {
    case StatementAddressee::Anwalt:
        return report("Firma_RA") + u'\n' + report("Anrede_RA") + u' ' + report("Vorname_RA") + u' '
               + report("Nachname_RA") + u'\n' + report("Strasse_Nr_RA") + u'\n' + report("Postleitzahl_RA") + u' '
               + report("Ort_RA");
    case StatementAddressee::Versicherung: {
        const QString name = report("Versicherung");
        // An empty name would list every insurer and take the first as the addressee.
        bool found = !name.isEmpty() && SearchInsurers(session, name) > 0;
        if (!found && !name.isEmpty())
            found = SearchInsurers(session, name.left(5)) > 0;
        Table& insurers = session.table(db::kInsurers);
        if (!found)
            session.dialogs().message(
                QStringLiteral("Die Versicherung ") + name
                    + QStringLiteral(" aus den DAT-Importdaten konnte nicht gefunden werden. Legen Sie diese "
                                     "Versicherung in ZAV unter dem Reiter 'Gutachten'->'Versicherung' an oder "
                                     "benennen Sie die gesuchte Versicherung wie im DAT-Datensatz."),
                QStringLiteral("Unbekannte Versicherung ...."));
        auto insurer = [&](const char* column) {
            return found && insurers.hasCurrentRow() ? text(insurers, QString::fromLatin1(column)) : QString();
        };
        return insurer("Versicherung") + u'\n' + insurer("Strasse VG") + u'\n' + insurer("Postleitzahl VG") + u' '
               + insurer("Ort VG");
    }
    case StatementAddressee::Halter: {
        Table& customers = session.table(db::kCustomers);
        const QString company = customers.hasCurrentRow() ? text(customers, QStringLiteral("Firma_AST")) : QString();
        return company + u'\n' + report("Vorname_Halter") + u' ' + report("Nachname_Halter") + u'\n'
               + report("Strasse_Halter") + QStringLiteral("\n ") + report("Postleitzahl_Halter") + u' '
               + report("Ort_Halter");
    }
    case StatementAddressee::SonstigeAdresse:
        return typed.firma + u'\n' + typed.anrede + u' ' + typed.vorname + u' ' + typed.nachname + u'\n'
               + typed.strasse + u'\n' + typed.postleitzahl + u' ' + typed.ort;
    }
    return {};
}

bool ExportStatement(core::Session& session, Table& history, const QString& addressText,
                     StatementDocumentMaker& maker)
{
    const QString gaNr = core::CurrentReportNumber(session);
    if (gaNr.isEmpty())
        return false;
    endEdit(history);
    const bool hasEvent = history.hasCurrentRow();
    // The event shown must be this report's: the letter and the stamp go to one report.
    if (const QString owner = hasEvent ? text(history, kGutachtenNr) : QString(); !owner.isEmpty() && owner != gaNr) {
        session.dialogs().message(QStringLiteral("Das gewählte Ereignis gehört zum Gutachten ") + owner
                                      + QStringLiteral(", nicht zum Gutachten ") + gaNr
                                      + QStringLiteral(". Es wurde nichts gespeichert."),
                                  QStringLiteral("Stellungnahme"));
        return false;
    }
    QString title = hasEvent ? text(history, kEreignis) : QString();
    if (title.isEmpty())
        title = QStringLiteral("Stellungnahme ");
    const QString statement = hasEvent ? text(history, kNotiz) : QString();

    Table& reports = session.table(db::kReports);
    if (reports.state() == Table::State::Browse)
        reports.edit();
    reports.setValue(QStringLiteral("Feld1"), addressText);
    reports.post();

    if (maker.CallWordClick(session, statement, kStatementTemplateLabel) <= 0)
        return false;

    const QDate day = today(session);
    const Table::Values stamp{{kGutachtenNr, gaNr},
                              {kDatum, day},
                              {kEreignis, title},
                              {kFrist, HistoryDueDate(day)},
                              {kAnsprechpartner, session.CurrentUserName},
                              {kTyp, kStatementType}};
    if (history.isEmpty())
        history.appendRecord(stamp);
    else
        history.editRecord(stamp);
    return true;
}

bool GuardHistoryGrid(core::Session& session, Table& history)
{
    if (!history.isOpen())
        return false;
    if (history.state() == Table::State::Browse && !history.hasCurrentRow())
        return false;
    if (!text(history, kGutachtenNr).isEmpty())
        return false;
    history.cancel();
    session.dialogs().message(QStringLiteral("Bitte benutzen Sie die Schaltfläche >>Ereignis hinzufügen<< "),
                              QStringLiteral("Kein Zugriff "));
    return true;
}

bool DeleteHistoryEvent(core::Session& session, Table& history)
{
    if (!history.isOpen() || (history.state() == Table::State::Browse && !history.hasCurrentRow()))
        return false;
    if (session.dialogs().message(QStringLiteral("Wollen Sie dieses Ereignis löschen ?"),
                                  QStringLiteral("Wirklich Löschen ?"), ui::Buttons::YesNo)
        != ui::Answer::Yes)
        return false;
    // A row begun and not yet stored is only dropped.
    const bool stored = history.state() != Table::State::Insert;
    const QVariant id = stored ? history.value(kId) : QVariant();
    history.cancel();
    if (id.isNull())
        return stored ? false : true;
    {
        db::Transaction transaction(session.database(), {}, db::Transaction::Lock::Immediate);
        core::SqlCommand(session, QStringLiteral("DELETE FROM Dokumente WHERE id = ?"), {id.toLongLong()});
        core::SqlCommand(session, QStringLiteral("DELETE FROM Regulierungsverlauf WHERE id = ?"), {id.toLongLong()});
        transaction.commit();
    }
    core::ReopenAdoTable(history);
    reopenShared(session, db::kSettlementHistory, history);
    reopenShared(session, db::kHistoryDocuments, history);
    return true;
}

Filter OpenEventsFilter(bool onlyOpen)
{
    // A to-do is never an event; an event without a title is no mail sending.
    Filter events = Filter::ne(kGutachtenNr, kToDo)
                    && (Filter::isNull(kEreignis) || Filter::ne(kEreignis, kMailSentEvent));
    return onlyOpen ? Filter::eq(kErledigt, false) && events : events;
}

Filter ToDoFilter()
{
    return Filter::eq(kErledigt, false) && Filter::eq(kGutachtenNr, kToDo);
}

void ShowOpenEvents(Table& history)
{
    SetFilterAndCount(history, OpenEventsFilter(true));
}

void ShowOnlyOpenEvents(Table& history, bool onlyOpen)
{
    SetFilterAndCount(history, OpenEventsFilter(onlyOpen));
    history.last();
}

void SortOpenEvents(Table& history, const QString& column, bool onlyOpen)
{
    history.setFiltered(false);
    history.setSort(column);
    history.last();
    ShowOnlyOpenEvents(history, onlyOpen);
}

void ShowToDos(Table& history)
{
    SetFilterAndCount(history, ToDoFilter());
}

void SortToDos(Table& history, const QString& column)
{
    history.setSort(column);
    history.last();
}

void FilterReportOfEvent(core::Session& session, Table& history)
{
    if (!history.hasCurrentRow())
        return;
    // The event's report, listed alone, becomes the current report (none when it is gone).
    core::ReportListChange change(session, core::ReportListChange::End::ChooseRow);
    SetFilterAndCount(session.table(db::kReports), Filter::eq(kGutachtenNr, text(history, kGutachtenNr)));
    if (core::CurrentReportNumber(session) != session.CurrentGutachtenNr)
        core::ChooseReportRow(session);
    change.finish();
}

void ChooseReportOfEvent(core::Session& session, Table& history)
{
    if (history.hasCurrentRow() && !EventOfCurrentReport(session, history))
        FilterReportOfEvent(session, history);
}

bool EventOfCurrentReport(core::Session& session, const Table& history, int row)
{
    if (!history.isOpen() || history.isEmpty() || session.CurrentGutachtenNr.isEmpty())
        return false;
    if (row < 0 || row == history.recNo())
        return history.hasCurrentRow() && text(history, kGutachtenNr) == session.CurrentGutachtenNr;
    return row < history.recordCount()
           && history.valueAt(row, history.fieldIndex(kGutachtenNr)).toString() == session.CurrentGutachtenNr;
}

bool ToggleEventDone(core::Session& session, Table& history)
{
    if (!history.hasCurrentRow())
        return false;
    const bool done = history.value(kErledigt).toBool();
    const ui::Answer answer =
        done ? session.dialogs().message(QStringLiteral("Wollen Sie diesen Vorgsng wieder als 'Offen' markieren ? "),
                                         QStringLiteral(" Vorgsng weiter bearbeiten ? "), ui::Buttons::YesNo)
             : session.dialogs().message(QStringLiteral("Wollen Sie diesen Vorgsng als 'Erledigt' markieren ? "),
                                         QStringLiteral(" Vorgsng schließen ? "), ui::Buttons::YesNo);
    if (answer != ui::Answer::Yes)
        return false;
    if (history.state() == Table::State::Browse)
        history.edit();
    history.setValue(kErledigt, !done);
    history.post();
    return true;
}

bool TakeClaimantAsContact(core::Session& session, Table& history)
{
    if (!history.hasCurrentRow())
        return false;
    const QString name = claimantName(session);
    if (name == text(history, kAnsprechpartner))
        return false;
    if (session.dialogs().message(QStringLiteral("Wollen Sie für diesen Vorgsng den Ansprechpartner eintragen ? "),
                                  QStringLiteral(" Vorgsng  bearbeiten  "), ui::Buttons::YesNo)
        != ui::Answer::Yes)
        return false;
    if (history.state() == Table::State::Browse)
        history.edit();
    history.setValue(kAnsprechpartner, name);
    history.post();
    return true;
}

qint64 AddToDo(core::Session& session, Table& history)
{
    endEdit(history);
    history.appendRecord({{kGutachtenNr, kToDo}, {kDatum, today(session)}, {kTyp, kToDo}, {kErledigt, false}});
    return history.value(kId).toLongLong();
}

}  // namespace zav::casefile
