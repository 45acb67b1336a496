#pragma once

// The current report, one owner for every subsystem. The report is the
// current row of the shared report table `gafelder1`; the session's numbers
// (Session::CurrentGutachtenNr, CurrentKundenNr), the tables that follow the
// report and the pages are told of that row by one function, ChooseReportRow,
// and by nothing else:
// - A window's session follows the table (FollowReportRow): every move of its
//   row chooses the report it then stands on, whoever moved it (a click or key
//   in any grid over the table, a locate, a routine's next()); every change of
//   its rows (a filter, a sort, a reopen) keeps the current report where the
//   table still lists it and otherwise chooses the row it then stands on, or
//   none. So the table's row and the numbers never tell of two reports.
// - A routine that moves the row in several steps (a filter, then a sort,
//   then the first row; a loop over the reports) holds a ReportListChange
//   while it does, so that only where it ends counts.
// Inside a write transaction the choice waits: the pages would read rows the
// transaction may still take back; it is made once the transaction is over.

#include "platform/db/table.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace zav::core {

class Session;

bool HaveCurrentReport(Session& session);
// The report number of the current row of `gafelder1`; empty when there is none.
QString CurrentReportNumber(Session& session);

// What a choice of a report filters besides the numbers and the report's
// own tables (claim history and its documents, sent mails, invoice items).
struct ReportChoice {
    // The customer list to the report's customer (a click in a report list);
    // not when the customer list itself chose the report.
    bool filterCustomer = true;
    // The bookings whose assignment contains the report number; not when the
    // bookings list is what the user is going through (the report of a booking).
    bool filterBookings = true;
};

// The row `gafelder1` stands on becomes the current report: the customer
// list (when asked), the history with the documents of its first event, the
// bookings (when asked), the sent mails and the invoice items are filtered
// to it, then the numbers are set and the change is announced
// (ChangeNotifier::currentReportChanged), last, so that the pages read
// tables that already follow it. With no row the current report is none; a
// report without number changes only the numbers and the customer list.
// Inside a transaction only the numbers are set (what the transaction's own
// steps read); the choice is made again when it is over.
void ChooseReportRow(Session& session, const ReportChoice& choice = {});

// Makes `reportNumber` the current report: the table stands on it, filtered to
// it when its filter hides it, and it is chosen as ChooseReportRow does (the
// customer list left alone). An empty number chooses none. Inside a
// transaction only the numbers are set; the caller sets the report again
// after the commit. `customerNumber` is what the transaction's steps read
// until then; afterwards the report's row tells it.
void SetCurrentReport(Session& session, const QString& reportNumber, int customerNumber);

// An offer (a row of `Angebote`, which no control of the window reaches) made
// the current case: the numbers name it and the change is announced; the
// report table is left as it is.
void SetCurrentOffer(Session& session, const QString& offerNumber, int customerNumber);

// Puts `gafelder1` back on the current report after a list moved its row;
// false when the table does not list it (or there is none).
bool StandOnCurrentReport(Session& session);

// From now on every move of `gafelder1`'s row in this session chooses a
// report, as described above, starting with the row it stands on now. The
// main window's session does this once it is logged in; a session without
// a window keeps to the explicit choices.
void FollowReportRow(Session& session);

// Held while a routine moves `gafelder1`'s row in several steps: the moves in
// between choose nothing; when the outermost one ends, the table's row is
// chosen once, as `end` says. Explicit choices (ChooseReportRow,
// SetCurrentReport) in between are made at once.
class ReportListChange {
public:
    enum class End {
        // The row, when the routine moved it (next, locate, a click); else as KeepCurrent.
        Auto,
        // The row the table stands on, whatever it is.
        ChooseRow,
        // The current report where the table lists it, else the row it stands on.
        KeepCurrent,
    };
    explicit ReportListChange(Session& session, End end = End::Auto, const ReportChoice& choice = {});
    ~ReportListChange();
    ReportListChange(const ReportListChange&) = delete;
    ReportListChange& operator=(const ReportListChange&) = delete;
    // Ends the change now, passing a failure of the choice on; the destructor
    // ends it too, swallowing one (it may run while an error unwinds).
    void finish();

private:
    Session& m_session;
    End m_end;
    ReportChoice m_choice;
    bool m_done = false;
};

// The session's side of the report table: hears the table's moves and makes
// the choices. One per Session (Session::reportOwner).
class CurrentReportOwner : public QObject {
    Q_OBJECT
public:
    explicit CurrentReportOwner(Session& session);

    // The reports table the session made; the session's connect and reconnect
    // hold the owner (hold/release) while they close and open the tables.
    void watch(db::Table& reports);
    void follow();
    bool follows() const { return m_follow; }
    void hold();
    // Ends a hold; the outermost chooses as KeepCurrent when `choose`.
    void release(bool choose);

    // Is a move of the table's row being made by the owner itself?
    bool busy() const { return m_busy > 0; }

private:
    friend class ReportListChange;
    friend void ChooseReportRow(Session&, const ReportChoice&);
    friend void SetCurrentReport(Session&, const QString&, int);
    friend void SetCurrentOffer(Session&, const QString&, int);
    friend bool StandOnCurrentReport(Session&);

    enum class Move { Row, Rows };
    void rowMoved();
    void settle(ReportListChange::End end, const ReportChoice& choice);
    // Settles later, when a transaction kept it from settling now; a move of
    // the row (ChooseRow) outweighs a new list (KeepCurrent).
    void settleLater(ReportListChange::End end);
    void settleQueued();

    Session& m_session;
    QPointer<db::Table> m_reports;
    bool m_follow = false;
    int m_busy = 0;
    int m_held = 0;                  // connect or reconnect
    int m_changes = 0;               // open ReportListChanges
    ReportChoice m_changeChoice;     // of the outermost
    ReportListChange::End m_changeEnd = ReportListChange::End::Auto;
    bool m_rowMovedInChange = false; // a Move::Row inside the change
    bool m_rowsReset = false;        // rowsReset came, its currentRowChanged not yet
    bool m_inserting = false;        // the table is appending a row
    bool m_posted = false;           // an appended row was posted: its row is a move
    bool m_settleQueued = false;
    ReportListChange::End m_pendingEnd = ReportListChange::End::KeepCurrent;
    // Numbers set inside a transaction, not yet told to the pages.
    bool m_untold = false;
};

}  // namespace zav::core
