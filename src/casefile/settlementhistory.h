#pragma once

// The claim settlement history `Regulierungsverlauf`: the events of a report
// (letters, mails, reminders, statements, calls) with their documents
// (`Dokumente`, keyed by the event's `id`), and the general to-dos, which are
// history rows whose `GutachtenNr` and `Typ` are "ToDo".
//
// Each page shows the history through a table component of its own, passed
// in here as `history`, so that the filter of one page (one report's events
// of a type, the open events of every report, the to-dos) never changes what
// another page shows. Other subsystems (mail, reminders) add their events
// through AddHistoryEvent().

#include <QDate>
#include <QString>

#include <optional>

namespace zav::core {
class Session;
}
namespace zav::db {
class Table;
class Filter;
}
namespace zav::shell {
class Desktop;
}

namespace zav::casefile {

// `GutachtenNr` and `Typ` of a to-do.
inline const QString kToDo = QStringLiteral("ToDo");
// The event type of a statement and the template label its document is made from.
inline const QString kStatementType = QStringLiteral("Stellungnahme");
inline const QString kStatementTemplateLabel = QStringLiteral("Standard-Stellungnahme1");
// The events of plain mail sending, which the open-events list leaves out.
inline const QString kMailSentEvent = QStringLiteral("Email-Versand");

// One event as it is written into the history. Null dates stay empty.
struct HistoryEvent {
    QString gutachtenNr;      // the report's number; kToDo for a to-do
    QString typ;              // a text of the event types ("Emailversand", "Mahnung", ...) or kToDo
    QString ereignis;         // the title ("Email-Versand", "Postalische Mahnung 1 an Kunden", ...)
    QString notiz;            // the note: the mail's summary, the statement text
    QString ansprechpartner;  // the contact; the logged-in user for mails, reminders and statements
    QString telefon;
    QString versicherung;
    QDate datum;              // the day of the event
    QDate frist;              // the due date
    QString autoDatum;        // the processing note
    bool erledigt = false;
};

// Appends `event` to `Regulierungsverlauf` with every value bound, and returns
// the new event's `id`. The table components showing the history see the row
// when they are next filtered or reopened. Throws DbError.
qint64 AddHistoryEvent(core::Session& session, const HistoryEvent& event);

// The due date of statements, mails and reminders: 14 days after `day`.
QDate HistoryDueDate(const QDate& day);

// ---- the status page of a report ----

// The report's events of one type: `Typ` = `type` (an empty type lists the
// events without a type) and `GutachtenNr` = `gaNr`.
db::Filter ReportHistoryFilter(const QString& type, const QString& gaNr);

// The status page was shown: `history` lists the current report's events of
// `type`, and `documents` the documents of its first event (none when it has none).
void ShowReportHistory(core::Session& session, db::Table& history, db::Table& documents, const QString& type);

// The event type or the addressee changed: `history` lists the current
// report's events of `type`; the documents stay as they are. False (and
// nothing changed) without a current report.
bool FilterReportHistory(core::Session& session, db::Table& history, const QString& type);

inline const QString kNoReportNoEvent =
    QStringLiteral("Es ist kein Gutachten ausgewählt; es wurde kein Ereignis angelegt.");

// Appends an event of `type` to the current report: the claimant as contact,
// today's date, not done. The user types the rest into the grid. Without a
// current report nothing is appended and kNoReportNoEvent (caption
// "Regulierungsverlauf") says so. Returns the new event's `id` (0 for none).
qint64 AddReportEvent(core::Session& session, db::Table& history, const QString& type);

// `documents` lists the documents of the current event of `history`.
void ShowEventDocuments(db::Table& history, db::Table& documents);

// "Neu" of the documents: an empty document row for the current event.
// Nothing happens when there is no current event.
void AddEventDocument(db::Table& history, db::Table& documents);

// A click on a document row without a path: the file dialog "Bitte wählen Sie
// ein Dokument" in the report's folder; the chosen file's full path is stored
// in the row. A row with a path, or a cancelled dialog, changes nothing.
// True when a path was stored.
bool ChooseEventDocument(core::Session& session, db::Table& history, db::Table& documents);

// "Öffnen": saves the pending edits of the report and the customer, fills the
// merge table from the report (a mail-merge letter then shows its data) and
// hands the current document to the desktop, which opens existing regular
// files only; a failure is told to the user.
void OpenEventDocument(core::Session& session, db::Table& documents, shell::Desktop& desktop);

// The user picked another settlement state: after the question, `Status` of
// the current report := `status`, posted. False when answered No or there is
// no current report.
bool ChangeReportStatus(core::Session& session, int status);

// The addressees of a statement, as numbered in the combo box.
enum class StatementAddressee { Anwalt = 0, Versicherung = 1, Halter = 2, SonstigeAdresse = 3 };

// The address typed into the address panel ("Sonstige Adresse").
struct TypedAddress {
    QString firma, anrede, vorname, nachname, strasse, postleitzahl, ort;
};

// The addressee's text, lines separated by "\n": the report's lawyer; the
// report's insurer looked up in the insurance list by its name and then by its
// first five characters (the list is left on what was found; when nothing is
// found the user is told and the parts stay empty); the holder, after the
// customer's company; or the typed address.
QString StatementAddressText(core::Session& session, StatementAddressee addressee, const TypedAddress& typed);

// What makes the statement letter of the current report from its template.
class StatementDocumentMaker {
public:
    virtual ~StatementDocumentMaker() = default;
    // Makes the document for the current report (whose `Feld1` holds the
    // addressee) from the template of `templateLabel`, with `text` as the
    // statement. Returns a value above 0 when a document was made.
    virtual int CallWordClick(core::Session& session, const QString& text, const QString& templateLabel) = 0;
};

// "Export": `Feld1` of the current report := `addressText`, posted; then the
// document is made with the current event's note; only when it was made is
// the event stamped (appended when `history` shows none): today, due in 14
// days, the logged-in user as contact, `Typ` "Stellungnahme", its title kept
// or "Stellungnahme " when it had none. True when stamped. Nothing happens
// without a current report.
bool ExportStatement(core::Session& session, db::Table& history, const QString& addressText,
                     StatementDocumentMaker& maker);

// The guard of event grids that allow typing a new row: when the current
// event has no report number, its pending edit is cancelled and the user is
// sent to the button. True when it stepped in.
bool GuardHistoryGrid(core::Session& session, db::Table& history);

// "löschen" on the status and to-do pages: after the question, the current
// event and its documents go, in one transaction. Nothing else is touched.
// True when deleted; nothing is asked when there is no current event.
bool DeleteHistoryEvent(core::Session& session, db::Table& history);

// ---- the open events of every report and the to-dos ----

// Not-done events (when `onlyOpen`) of every report, without to-dos and
// without the events titled "Email-Versand".
db::Filter OpenEventsFilter(bool onlyOpen);
// The to-dos not yet done.
db::Filter ToDoFilter();

// The open-events page was shown: the not-done events, whatever the check box says.
void ShowOpenEvents(db::Table& history);
// "Nur Offene Vorgänge zeigen" toggled: done events too when unchecked; ends on the last row.
void ShowOnlyOpenEvents(db::Table& history, bool onlyOpen);
// A title click on the open events: sorted by `column`, filtered as the check box says, on the last row.
void SortOpenEvents(db::Table& history, const QString& column, bool onlyOpen);
// The to-do page was shown.
void ShowToDos(db::Table& history);
// A title click on the to-dos: sorted by `column`, on the last row; the filter stays.
void SortToDos(db::Table& history, const QString& column);

// A click or arrow key on an event: the report table (`gafelder1`) is
// filtered to the event's report, which becomes its current row. A to-do
// matches no report.
void FilterReportOfEvent(core::Session& session, db::Table& history);

// A move of the open-events list (a key, the first row of a new list, a
// sort): the event's report becomes the current report as a click makes it,
// unless it is the current one already. Nothing on an empty list.
void ChooseReportOfEvent(core::Session& session, db::Table& history);

// Whether the event in `row` of `history` belongs to the current report, so
// that what is typed beside the list may go into it; a row of another report,
// or of none, edits nothing until it is chosen. `row` -1: the current row.
bool EventOfCurrentReport(core::Session& session, const db::Table& history, int row = -1);

// A click on `Erledigt`: after the question the event is marked done, or open
// again. True when changed.
bool ToggleEventDone(core::Session& session, db::Table& history);

// A click on `Ansprechpartner`: proposes the claimant of the report in the
// report table's current row (a single blank when there is none) and, when it
// differs and the user agrees, stores it. True when changed.
bool TakeClaimantAsContact(core::Session& session, db::Table& history);

// "Neu" on the to-do page: a to-do of today, not done. Returns its `id`.
qint64 AddToDo(core::Session& session, db::Table& history);

}  // namespace zav::casefile
