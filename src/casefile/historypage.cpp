/*
 * Builds a page with two tabs. The first holds the open settlement events of every report with a
 * note memo and the report grid; the second holds the to-dos with their own grid, memo and
 * new/delete buttons. Both tabs run on page-owned tables opened on the same settlement-history
 * statement and told apart only by their filters. The handlers pass the matching table to a
 * casefile routine. After routines that move the event list, `chooseShownEvent` makes the event's
 * report current, but only while the event tab is visible. The event memo can be edited only while
 * the current event belongs to the current report, and this is checked again on every row move and
 * every report change.
 */
#include "historypage.h"

#include "platform/ui/pagehooks.h"
#include "casefile/reportrowdelegate.h"
#include "casefile/reportrecord.h"
#include "casefile/reportselection.h"
#include "casefile/settlementhistory.h"
#include "core/session.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/ui/fieldbinding.h"
#include "platform/ui/guard.h"
#include "platform/ui/tablemodel.h"
#include "platform/ui/widgets.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <functional>

namespace zav::casefile {

namespace {

using Column = ui::TableModel::Column;

// Both event grids use this one column list.
const QList<Column> kEventColumns = {
    {"id", "Nr."},     {"GutachtenNr", "GA Nr."}, {"Ereignis", {}}, {"Ansprechpartner", {}}, {"Telefon", {}},
    {"Versicherung", {}}, {"Datum", {}},   {"Frist", {}},    {"Erledigt", {}},        {"AutoDatum", "Bearbeitungsnotiz"},
};

// An event grid whose listed columns cannot be edited in the grid. `Erledigt`
// is among them: it changes only through the question its click asks, so a
// click cannot flip it twice. Where `rowEditable` is given, a row it refuses
// cannot be edited at all.
class EventModel final : public ui::TableModel {
public:
    EventModel(db::Table& table, ui::Dialogs& dialogs, QStringList readOnly, std::function<bool(int)> rowEditable,
               QObject* parent)
        : TableModel(table, dialogs, parent), m_readOnly(std::move(readOnly)), m_rowEditable(std::move(rowEditable))
    {
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags f = TableModel::flags(index);
        // Field names are matched case-insensitively. Clearing `ItemIsUserCheckable` as well keeps
        // a check-box column such as `Erledigt` from toggling in the grid. It changes through the
        // cell click instead.
        if (m_readOnly.contains(fieldName(index.column()), Qt::CaseInsensitive)
            || (m_rowEditable && !m_rowEditable(index.row())))
            f &= ~(Qt::ItemIsEditable | Qt::ItemIsUserCheckable);
        return f;
    }

private:
    QStringList m_readOnly;
    std::function<bool(int)> m_rowEditable;
};

QPlainTextEdit* makeMemo(const char* name, db::Table& table, ui::Dialogs& dialogs, QWidget* parent)
{
    auto* memo = new QPlainTextEdit(parent);
    memo->setObjectName(QString::fromLatin1(name));
    // The memo shows and edits the `Notiz` field of the table's current row.
    new ui::FieldBinding(table, QStringLiteral("Notiz"), memo, dialogs);
    return memo;
}

}  // namespace

HistoryPage::HistoryPage(core::Session& session, ui::Dialogs& dialogs, QWidget* parent)
    : QWidget(parent),
      m_session(session),
      m_dialogs(dialogs),
      m_events(std::make_unique<db::Table>(session.database(), db::kSettlementHistory.sql())),
      m_toDos(std::make_unique<db::Table>(session.database(), db::kSettlementHistory.sql()))
{
    // The open events of every report follow what logic changed in the reports.
    ui::connectGuarded(&session.changes, &core::ChangeNotifier::reportsChanged, this, dialogs,
                       [this] { eventsChanged(); });
    setObjectName(QStringLiteral("HistoryPage"));
    m_session.addPageTable(m_events.get());
    m_session.addPageTable(m_toDos.get());
    m_events->setFilter(casefile::OpenEventsFilter(true));
    m_events->setFiltered(true);
    m_events->open();
    m_toDos->setFilter(casefile::ToDoFilter());
    m_toDos->setFiltered(true);
    m_toDos->open();

    PageControl10 = new QTabWidget(this);
    PageControl10->setObjectName(QStringLiteral("PageControl10"));
    TabSheet9 = new QWidget;
    TabSheet9->setObjectName(QStringLiteral("TabSheet9"));
    TabSheet11 = new QWidget;
    TabSheet11->setObjectName(QStringLiteral("TabSheet11"));
    PageControl10->addTab(TabSheet9, QStringLiteral("Regulierungsverlauf"));
    PageControl10->addTab(TabSheet11, QStringLiteral("ToDo"));

    // The open events and the report grid.
    CB_Offene_Regulierung = new QCheckBox(QStringLiteral("Nur Offene Vorgänge zeigen"), TabSheet9);
    CB_Offene_Regulierung->setObjectName(QStringLiteral("CB_Offene_Regulierung"));
    DBGrid20 = ui::MakeRowGrid("DBGrid20", TabSheet9);
    // In the event grid, report number, event, dates and `Erledigt` are fixed. A row is editable
    // only when `EventOfCurrentReport` accepts it, so events of other reports are read-only.
    m_eventModel = new EventModel(*m_events, dialogs,
                                  {QStringLiteral("GutachtenNr"), QStringLiteral("Ereignis"), QStringLiteral("Datum"),
                                   QStringLiteral("AutoDatum"), QStringLiteral("Erledigt")},
                                  [this](int row) { return casefile::EventOfCurrentReport(m_session, *m_events, row); },
                                  DBGrid20);
    m_eventModel->setColumns(kEventColumns);
    m_eventModel->bindSelection(DBGrid20);
    DBMemo22 = makeMemo("DBMemo22", *m_events, dialogs, TabSheet9);
    DBGrid21 = ui::MakeRowGrid("DBGrid21", TabSheet9);
    // The report grid is for choosing a report only, never for editing.
    DBGrid21->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* reports = new ui::TableModel(session.table(db::kReports), dialogs, DBGrid21);
    reports->setColumns(ReportGridColumns());
    reports->bindSelection(DBGrid21);
    DBGrid21->setItemDelegate(new ReportRowDelegate(*reports, DBGrid21));
    auto* eventsLayout = new QVBoxLayout(TabSheet9);
    eventsLayout->addWidget(CB_Offene_Regulierung);
    eventsLayout->addWidget(ui::MakePlainLabel(QStringLiteral("Regulierungsverlauf "), TabSheet9));
    eventsLayout->addWidget(DBGrid20, 2);
    eventsLayout->addWidget(ui::MakePlainLabel(QStringLiteral("Ereignis/Notiz/ Email-Nachricht"), TabSheet9));
    eventsLayout->addWidget(DBMemo22, 1);
    eventsLayout->addWidget(DBGrid21, 2);

    // The to-dos.
    DBGrid22 = ui::MakeRowGrid("DBGrid22", TabSheet11);
    // In the to-do grid only `Datum` and `Erledigt` are fixed, and no row restriction is given.
    m_toDoModel =
        new EventModel(*m_toDos, dialogs, {QStringLiteral("Datum"), QStringLiteral("Erledigt")}, {}, DBGrid22);
    m_toDoModel->setColumns(kEventColumns);
    m_toDoModel->bindSelection(DBGrid22);
    DBMemo23 = makeMemo("DBMemo23", *m_toDos, dialogs, TabSheet11);
    BitBtn29 = new QPushButton(QStringLiteral("Neu"), TabSheet11);
    BitBtn29->setObjectName(QStringLiteral("BitBtn29"));
    BitBtn29->setToolTip(QStringLiteral("Neues Ereignis anlegen"));
    BitBtn30 = new QPushButton(QStringLiteral("löschen"), TabSheet11);
    BitBtn30->setObjectName(QStringLiteral("BitBtn30"));
    BitBtn30->setToolTip(QStringLiteral("Ereignis löschen"));
    auto* toDoButtons = new QHBoxLayout;
    toDoButtons->addWidget(ui::MakePlainLabel(QStringLiteral("ToDo"), TabSheet11));
    toDoButtons->addStretch(1);
    toDoButtons->addWidget(BitBtn29);
    toDoButtons->addWidget(BitBtn30);
    auto* toDoLayout = new QVBoxLayout(TabSheet11);
    toDoLayout->addLayout(toDoButtons);
    toDoLayout->addWidget(DBGrid22, 2);
    toDoLayout->addWidget(ui::MakePlainLabel(QStringLiteral("Ereignis/Notiz/ Email-Nachricht"), TabSheet11));
    toDoLayout->addWidget(DBMemo23, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PageControl10);

    ui::connectGuarded(CB_Offene_Regulierung, &QCheckBox::clicked, this, m_dialogs,
                       [this] { CB_Offene_RegulierungClick(); });
    ui::connectGuarded(DBGrid20->horizontalHeader(), &QHeaderView::sectionClicked, this, m_dialogs,
                       [this](int column) { DBGrid20TitleClick(column); });
    ui::connectGuarded(DBGrid22->horizontalHeader(), &QHeaderView::sectionClicked, this, m_dialogs,
                       [this](int column) { DBGrid22TitleClick(column); });
    // Both grids share one click handler. The captured grid decides which table and model it works
    // on.
    for (QTableView* grid : {DBGrid20, DBGrid22}) {
        ui::connectGuarded(grid, &QTableView::clicked, this, m_dialogs,
                           [this, grid](const QModelIndex& index) { DBGrid20CellClick(grid, index.column()); });
        // The page watches the grids for key releases; see `eventFilter`.
        grid->installEventFilter(this);
    }
    ui::connectGuarded(DBGrid21, &QTableView::doubleClicked, this, m_dialogs, [this] { emit reportTabRequested(); });
    ui::connectGuarded(BitBtn29, &QPushButton::clicked, this, m_dialogs, [this] { BitBtn29Click(); });
    ui::connectGuarded(BitBtn30, &QPushButton::clicked, this, m_dialogs, [this] { BitBtn30Click(); });
    // The tabs' `Show` events refresh their lists each time a tab is shown.
    TabSheet9->installEventFilter(this);
    TabSheet11->installEventFilter(this);

    // The events of every report: what stands beside the list edits the event
    // only while it is the current report's, and a move of the list chooses it.
    connect(m_events.get(), &db::Table::currentRowChanged, this, [this] { lockOtherReportsEvent(); });
    ui::connectGuarded(&session.changes, &core::ChangeNotifier::currentReportChanged, this, dialogs,
                       [this] { lockOtherReportsEvent(); });
    // Sets the memo's read-only state for the row the table opened on.
    lockOtherReportsEvent();
}

HistoryPage::~HistoryPage() = default;

void HistoryPage::registerHooks(ui::PageHooks& hooks)
{
    hooks.addSearchGrid(DBGrid21);
}

bool HistoryPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show) {
        if (watched == TabSheet9)
            ui::guard(m_dialogs, [this] { TabSheet9Show(); });
        else if (watched == TabSheet11)
            ui::guard(m_dialogs, [this] { TabSheet11Show(); });
    } else if (event->type() == QEvent::KeyRelease && (watched == DBGrid20 || watched == DBGrid22)) {
        auto* grid = static_cast<QTableView*>(watched);
        const int key = static_cast<QKeyEvent*>(event)->key();
        ui::guard(m_dialogs, [this, grid, key] { DBGrid20KeyUp(grid, key); });
    }
    // The base result is returned, so every event still reaches the watched widget.
    return QWidget::eventFilter(watched, event);
}

db::Table& HistoryPage::tableOf(QTableView* grid) const
{
    // Any grid other than `DBGrid22` maps to the open events.
    return grid == DBGrid22 ? *m_toDos : *m_events;
}

ui::TableModel* HistoryPage::modelOf(QTableView* grid) const
{
    return grid == DBGrid22 ? m_toDoModel : m_eventModel;
}

// A routine moved the list in its steps (shown, filtered, sorted): where it
// ends is chosen, while the list is shown.
void HistoryPage::chooseShownEvent()
{
    // While the tab is hidden, a refresh of the list leaves the current report alone.
    if (TabSheet9->isVisible())
        casefile::ChooseReportOfEvent(m_session, *m_events);
}

void HistoryPage::lockOtherReportsEvent()
{
    DBMemo22->setReadOnly(!casefile::EventOfCurrentReport(m_session, *m_events));
}

void HistoryPage::eventsChanged()
{
    // The list stays on the event it stood on where it still lists it.
    const qint64 key = m_events->currentKey();
    casefile::ShowOpenEvents(*m_events);
    // A key of 0 or less means no row was current, so no move is attempted.
    if (key > 0)
        m_events->moveToKey(key);
    chooseShownEvent();
}

void HistoryPage::TabSheet9Show()
{
    casefile::ShowOpenEvents(*m_events);
    chooseShownEvent();
}

void HistoryPage::CB_Offene_RegulierungClick()
{
    // The filter follows the check box's state after the click.
    casefile::ShowOnlyOpenEvents(*m_events, CB_Offene_Regulierung->isChecked());
    chooseShownEvent();
}

void HistoryPage::DBGrid20TitleClick(int column)
{
    const QString field = m_eventModel->fieldName(column);
    // A column that has no field behind it sorts nothing.
    if (field.isEmpty())
        return;
    casefile::SortOpenEvents(*m_events, field, CB_Offene_Regulierung->isChecked());
    chooseShownEvent();
}

void HistoryPage::TabSheet11Show()
{
    casefile::ShowToDos(*m_toDos);
}

void HistoryPage::DBGrid22TitleClick(int column)
{
    const QString field = m_toDoModel->fieldName(column);
    if (!field.isEmpty())
        casefile::SortToDos(*m_toDos, field);
}

void HistoryPage::DBGrid20CellClick(QTableView* grid, int column)
{
    db::Table& table = tableOf(grid);
    // The event's report is filtered on every click, before a click on `Erledigt` or
    // `Ansprechpartner` also runs its routine.
    casefile::FilterReportOfEvent(m_session, table);
    const QString field = modelOf(grid)->fieldName(column);
    if (field.compare(QStringLiteral("Erledigt"), Qt::CaseInsensitive) == 0)
        casefile::ToggleEventDone(m_session, table);
    else if (field.compare(QStringLiteral("Ansprechpartner"), Qt::CaseInsensitive) == 0)
        casefile::TakeClaimantAsContact(m_session, table);
}

void HistoryPage::DBGrid20KeyUp(QTableView* grid, int key)
{
    // Any key that moved the open events (Home, PageDown, Ctrl+End, ...) chooses the event's report.
    if (grid == DBGrid20)
        casefile::ChooseReportOfEvent(m_session, *m_events);
    else if (key == Qt::Key_Down || key == Qt::Key_Up)
        casefile::FilterReportOfEvent(m_session, tableOf(grid));
}

void HistoryPage::BitBtn29Click()
{
    // New to-dos go into the to-do table, not the open events.
    casefile::AddToDo(m_session, *m_toDos);
}

void HistoryPage::BitBtn30Click()
{
    // Deletes the to-do grid's current event, never one from the event tab.
    casefile::DeleteHistoryEvent(m_session, *m_toDos);
}

}  // namespace zav::casefile
