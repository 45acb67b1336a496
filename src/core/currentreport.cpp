#include "currentreport.h"

#include "core/session.h"
#include "core/sqlhelpers.h"
#include "platform/db/database.h"
#include "platform/db/filter.h"
#include "platform/db/table.h"
#include "platform/ui/guard.h"

#include <QMetaObject>
#include <QTimer>

namespace zav::core {

using db::Filter;
using db::Table;

namespace {

Table& reports(Session& session)
{
    return session.table(db::kReports);
}

bool inTransaction(Session& session)
{
    return session.isConnected() && session.database().inTransaction();
}

// How often a choice waiting for a transaction's end looks again.
constexpr int kSettleRetryMs = 50;

// The report number and customer of the table's row; empty and 0 without one.
struct RowReport {
    QString number;
    int customer = 0;
    bool operator==(const RowReport&) const = default;
};

// A next() past the last row leaves the table on that row (eof): it is still
// the row the grid shows and the writers write into, as CurrentReportNumber says.
RowReport rowReport(const Table& table)
{
    if (!table.hasCurrentRow())
        return {};
    return {table.value(db::kReports.key()).toString(), table.value(QStringLiteral("KundenNr")).toInt()};
}

RowReport currentOf(const Session& session)
{
    return {session.CurrentGutachtenNr, session.CurrentKundenNr};
}

// The history of the report and the documents of its first event (id 0, no
// documents, for an empty history).
void filterHistory(Session& s, const QString& gaNr)
{
    Table& history = s.table(db::kSettlementHistory);
    SetFilterAndCount(history, Filter::eq(QStringLiteral("GutachtenNr"), gaNr));
    const int firstEvent = history.isEmpty() ? 0 : history.value(QStringLiteral("id")).toInt();
    SetFilterAndCount(s.table(db::kHistoryDocuments), Filter::eq(QStringLiteral("id"), firstEvent));
}

// Counts the owner's own moves of the table's row, which choose nothing.
class Busy {
public:
    explicit Busy(int& count) : m_count(count) { ++m_count; }
    ~Busy() { --m_count; }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    int& m_count;
};

}  // namespace

bool HaveCurrentReport(Session& session)
{
    return reports(session).hasCurrentRow();
}

QString CurrentReportNumber(Session& session)
{
    db::Table& table = reports(session);
    return table.hasCurrentRow() ? table.value(db::kReports.key()).toString() : QString();
}

void ChooseReportRow(Session& session, const ReportChoice& choice)
{
    Table& ga = reports(session);
    const RowReport row = rowReport(ga);
    CurrentReportOwner& owner = session.reportOwner();
    if (inTransaction(session)) {
        session.CurrentGutachtenNr = row.number;
        session.CurrentKundenNr = row.customer;
        owner.m_untold = true;
        owner.settleLater(ReportListChange::End::ChooseRow);
        return;
    }
    {
        Busy busy(owner.m_busy);
        if (choice.filterCustomer && ga.hasCurrentRow())
            SetFilterAndCount(session.table(db::kCustomers), Filter::eq(QStringLiteral("KundenNr"), row.customer));
        if (!row.number.isEmpty()) {
            const QVariant invoiceNumber = ga.value(QStringLiteral("Rechnungsnummer"));
            filterHistory(session, row.number);
            if (choice.filterBookings)
                SetFilterAndCount(session.table(db::kBookings),
                                  Filter::contains(QStringLiteral("GAZuordnung"), row.number));
            SetFilterAndCount(session.table(db::kMailLog), Filter::eq(QStringLiteral("GANr"), row.number));
            // An empty invoice number counts 0.
            SetFilterAndCount(session.table(db::kInvoiceItems),
                              Filter::eq(QStringLiteral("Rechnungsnummer"), invoiceNumber.toInt()));
        }
        session.CurrentGutachtenNr = row.number;
        session.CurrentKundenNr = row.customer;
        owner.m_untold = false;
        // Last: the pages that follow read the tables filtered above.
        session.changes.announceCurrentReportChanged();
    }
    // A page that moved the table while it followed: back to the report chosen.
    if (owner.follows() && rowReport(ga).number != session.CurrentGutachtenNr)
        StandOnCurrentReport(session);
}

void SetCurrentReport(Session& session, const QString& reportNumber, int customerNumber)
{
    if (inTransaction(session)) {
        session.CurrentGutachtenNr = reportNumber;
        session.CurrentKundenNr = customerNumber;
        session.reportOwner().m_untold = true;
        session.reportOwner().settleLater(ReportListChange::End::KeepCurrent);
        return;
    }
    Table& ga = reports(session);
    if (!reportNumber.isEmpty() && ga.isOpen() && ga.state() == Table::State::Browse
        && rowReport(ga).number != reportNumber) {
        Busy busy(session.reportOwner().m_busy);
        if (!ga.locate(db::kReports.key(), reportNumber))
            SetFilterAndCount(ga, Filter::eq(db::kReports.key(), reportNumber));
    }
    ChooseReportRow(session, ReportChoice{.filterCustomer = false});
}

void SetCurrentOffer(Session& session, const QString& offerNumber, int customerNumber)
{
    session.CurrentGutachtenNr = offerNumber;
    session.CurrentKundenNr = customerNumber;
    if (!inTransaction(session))
        session.changes.announceCurrentReportChanged();
}

bool StandOnCurrentReport(Session& session)
{
    const QString number = session.CurrentGutachtenNr;
    if (number.isEmpty() || !session.isConnected())
        return false;
    db::Table& table = reports(session);
    if (!table.isOpen())
        return false;
    if (CurrentReportNumber(session) == number)
        return true;
    if (table.state() != db::Table::State::Browse)
        return false;
    Busy busy(session.reportOwner().m_busy);
    return table.locate(db::kReports.key(), number);
}

void FollowReportRow(Session& session)
{
    session.reportOwner().follow();
}

ReportListChange::ReportListChange(Session& session, End end, const ReportChoice& choice)
    : m_session(session), m_end(end), m_choice(choice)
{
    CurrentReportOwner& owner = session.reportOwner();
    if (owner.m_changes++ == 0) {
        owner.m_changeEnd = end;
        owner.m_changeChoice = choice;
        owner.m_rowMovedInChange = false;
    }
}

ReportListChange::~ReportListChange()
{
    try {
        finish();
    } catch (...) {
        // Ending while an error unwinds: the error is what the user is told;
        // the next move of the table chooses again.
    }
}

void ReportListChange::finish()
{
    if (m_done)
        return;
    m_done = true;
    CurrentReportOwner& owner = m_session.reportOwner();
    if (--owner.m_changes > 0 || !owner.follows())
        return;
    End end = owner.m_changeEnd;
    if (end == End::Auto)
        end = owner.m_rowMovedInChange ? End::ChooseRow : End::KeepCurrent;
    owner.settle(end, owner.m_changeChoice);
}

CurrentReportOwner::CurrentReportOwner(Session& session) : m_session(session) {}

void CurrentReportOwner::watch(db::Table& reports)
{
    if (m_reports == &reports)
        return;
    if (m_reports)
        disconnect(m_reports, nullptr, this, nullptr);
    m_reports = &reports;
    connect(&reports, &Table::rowsReset, this, [this] { m_rowsReset = true; });
    connect(&reports, &Table::stateChanged, this, [this](Table::State state) {
        // The post of an appended row stands on it: that is a move to it, not a new list.
        m_posted = state == Table::State::Browse && m_inserting;
        m_inserting = state == Table::State::Insert;
    });
    connect(&reports, &Table::currentRowChanged, this, [this] { rowMoved(); });
}

void CurrentReportOwner::follow()
{
    m_follow = true;
    if (m_reports && m_reports->isOpen())
        ChooseReportRow(m_session, ReportChoice{.filterCustomer = false});
}

void CurrentReportOwner::hold()
{
    ++m_held;
}

void CurrentReportOwner::release(bool choose)
{
    if (m_held > 0 && --m_held == 0 && m_follow && choose)
        settle(ReportListChange::End::KeepCurrent, ReportChoice{.filterCustomer = false});
}

void CurrentReportOwner::rowMoved()
{
    const Move move = m_rowsReset && !m_posted ? Move::Rows : Move::Row;
    m_rowsReset = false;
    m_posted = false;
    if (!m_follow || m_busy > 0 || m_held > 0)
        return;
    if (m_changes > 0) {
        if (move == Move::Row)
            m_rowMovedInChange = true;
        return;
    }
    // Nothing is thrown back through the table's signal: the failure is shown
    // as any handler's is, and the mover goes on.
    ui::guard(m_session.dialogs(), [&] {
        settle(move == Move::Row ? ReportListChange::End::ChooseRow : ReportListChange::End::KeepCurrent, {});
    });
}

void CurrentReportOwner::settle(ReportListChange::End end, const ReportChoice& choice)
{
    if (!m_reports || !m_reports->isOpen() || m_reports->state() != Table::State::Browse)
        return;
    if (inTransaction(m_session)) {
        settleLater(end);
        return;
    }
    Table& ga = *m_reports;
    const QString current = m_session.CurrentGutachtenNr;
    if (end == ReportListChange::End::KeepCurrent && !current.isEmpty() && rowReport(ga).number != current) {
        Busy busy(m_busy);
        ga.locate(db::kReports.key(), current);
    }
    if (rowReport(ga) == currentOf(m_session) && !m_untold)
        return;
    ChooseReportRow(m_session, choice);
}

void CurrentReportOwner::settleLater(ReportListChange::End end)
{
    if (!m_follow)
        return;
    if (!m_settleQueued || end == ReportListChange::End::ChooseRow)
        m_pendingEnd = end;
    if (m_settleQueued)
        return;
    m_settleQueued = true;
    QMetaObject::invokeMethod(this, [this] { settleQueued(); }, Qt::QueuedConnection);
}

void CurrentReportOwner::settleQueued()
{
    // A transaction still open (a long step that lets the window paint): look
    // again in a while, not at every pass of the event loop.
    if (inTransaction(m_session)) {
        QTimer::singleShot(kSettleRetryMs, this, [this] { settleQueued(); });
        return;
    }
    m_settleQueued = false;
    if (m_busy > 0 || m_held > 0 || m_changes > 0)
        return;
    ui::guard(m_session.dialogs(), [&] { settle(m_pendingEnd, {}); });
}

}  // namespace zav::core
