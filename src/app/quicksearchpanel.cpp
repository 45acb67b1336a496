/*
 * Drives the quick search from two tables. One tells what a header click on each known grid does;
 * the other routes the main edit's text to a search variant by the beginning of its label. A title
 * click stores the column in the session, sorts or unfilters the table, and shows the matching
 * edit and label. Each text change builds a Target (variant, table, edit, label) for search.
 * search asks core::PlanQuickSearch for a plan and finishes it at once, or waits on m_delay and a
 * KeyScan. The keys then go through applyScan, which defers while a dialog is open. Every new
 * search or title click first cancels the pending one.
 */
#include "quicksearchpanel.h"

#include "core/session.h"
#include "platform/db/keyscan.h"
#include "platform/db/table.h"
#include "platform/ui/guard.h"
#include "platform/ui/tablemodel.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <stdexcept>
#include <utility>

namespace zav::app {

namespace {

// Search edits other than the main one, and their labels.
const QString kMainEdit = QStringLiteral("SuchEditFeld");

// What a title click of each grid does.
struct TitleClickRow {
    const char* grid;
    const db::TableName* component;  // the table it shows
    const char* labelPrefix;         // main group: the label's beginning; empty for a grid's own edit
    const char* edit;                // the search edit it shows
    const char* label;
    // Whether the click sets the table's sort to the clicked column.
    bool sorts;
    bool datePicker;  // shows DTP_Search for "Druckdatum", hides it otherwise
    // True keeps the main close button hidden after the click, as for the booking grids.
    bool hidesCloseButton;
    // True turns the table's filter off on click.
    bool unfilters;
};

// Looked up by grid object name. The last three rows use their own edit and label, and their empty
// prefix leaves only the column title in the label.
const TitleClickRow kTitleClicks[] = {
    {"DBGrid1", &db::kCustomers, "Kunden-", "SuchEditFeld", "Label129", true, false, false, false},
    {"DBGrid2", &db::kReports, "gafelder1-", "SuchEditFeld", "Label129", true, true, false, false},
    {"DBGrid10", &db::kReports, "gafelder1-", "SuchEditFeld", "Label129", true, true, false, false},
    {"DBGrid21", &db::kReports, "gafelder1-", "SuchEditFeld", "Label129", true, true, false, false},
    {"DBGrid15", &db::kBookings, "Buchungen-", "SuchEditFeld", "Label129", false, false, true, false},
    {"DBGrid18", &db::kBookings, "Buchungen-", "SuchEditFeld", "Label129", false, false, true, false},
    {"DBG_Werkstatt", &db::kWorkshops, "Tbl_Werkstatt-", "SuchEditFeld", "Label129", true, false, false, false},
    {"DBG_SD3_Imp", &db::kCalcImportFields, "ImpDatFelder-", "SuchEditFeld", "Label129", true, false, false, false},
    {"DBG_SD3_Mapping", &db::kFieldMapping, "FieldMapping-", "SuchEditFeld", "Label129", true, false, false, true},
    {"DBGrid12", &db::kCalcImportFields, "", "SuchEditFeld1", "Label164", false, false, false, false},
    {"DBGrid16", &db::kReports, "", "SuchEditFeld2", "Label185", true, false, false, false},
    {"DBGrid23", &db::kReports, "", "SuchEditFeld3", "Label187", false, false, false, false},
};

// Null for an unknown name: addGrid throws on it and TitleClick ignores the click.
const TitleClickRow* titleClickOf(const QString& grid)
{
    for (const TitleClickRow& row : kTitleClicks) {
        if (grid == QLatin1String(row.grid))
            return &row;
    }
    return nullptr;
}

// The main edit's dispatcher: the label's beginning names the search, mostly
// by the name of the table searched.
struct DispatchRow {
    const db::TableName* component;  // the table searched (FilterTableBySearchText's)
    // When null, the table's SQL name is the beginning tested instead.
    const char* prefix;              // the label's beginning where it is not the table's name
    // A name for core::QuickSearchVariant. FilterTableBySearchText is handled by
    // SuchEditFeldChange with the row's own table.
    const char* search;              // a variant
};

const DispatchRow kDispatch[] = {
    {&db::kCustomers, nullptr, "QuickFilterCustomers"},
    {&db::kBookings, "Buchungen", "QuickFilterBookings"},
    {&db::kReports, nullptr, "QuickFilterReports"},
    {&db::kBookingPatterns, "Musterbuchungen", "QuickFilterBookingPatterns"},
    {&db::kWorkshops, nullptr, "FilterTableBySearchText"},
    {&db::kMailForm, nullptr, "FilterTableBySearchText"},
    {&db::kFieldMapping, nullptr, "FilterTableBySearchText"},
    {&db::kCalcImportFields, nullptr, "FilterTableBySearchText"},
};

}  // namespace

QuickSearchPanel::QuickSearchPanel(core::Session& session, ui::Dialogs& dialogs,
                                   std::function<void()> selectReport, QWidget* parent)
    : QWidget(parent),
      m_session(session),
      m_dialogs(dialogs),
      m_selectReport(std::move(selectReport)),
      m_scan(new db::KeyScan(this))
{
    setObjectName(QStringLiteral("QuickSearchPanel"));
    Label129 = new QLabel(QStringLiteral("Suche nach"), this);
    Label129->setObjectName(QStringLiteral("Label129"));
    SuchEditFeld = new QLineEdit(QStringLiteral("Eingabe Suche"), this);
    SuchEditFeld->setObjectName(kMainEdit);
    SuchEditFeld->setMinimumWidth(160);
    BB_SuchEdit_Schalter = new QPushButton(QStringLiteral("X"), this);
    BB_SuchEdit_Schalter->setObjectName(QStringLiteral("BB_SuchEdit_Schalter"));
    BB_SuchEdit_Schalter->setToolTip(QStringLiteral("Suche schließen"));
    // The main group starts hidden; a title click on a grid whose row names SuchEditFeld shows it.
    for (QWidget* w : {static_cast<QWidget*>(Label129), static_cast<QWidget*>(SuchEditFeld),
                       static_cast<QWidget*>(BB_SuchEdit_Schalter)})
        w->hide();
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Label129);
    layout->addWidget(SuchEditFeld);
    layout->addWidget(BB_SuchEdit_Schalter);

    m_delay.setSingleShot(true);
    // The scan starts 300 ms after the last keystroke; setScanDelay changes this.
    m_delay.setInterval(300);
    ui::connectGuarded(&m_delay, &QTimer::timeout, this, m_dialogs, [this] { startScan(); });
    // Repeating timer: while a dialog is open, the finished scan's keys are retried every 50 ms
    // until applyScan stops it.
    m_afterQuestion.setInterval(50);
    ui::connectGuarded(&m_afterQuestion, &QTimer::timeout, this, m_dialogs, [this] { applyScan(); });
    ui::connectGuarded(SuchEditFeld, &QLineEdit::textChanged, this, m_dialogs, [this] { SuchEditFeldChange(); });
    ui::connectGuarded(BB_SuchEdit_Schalter, &QPushButton::clicked, this, m_dialogs,
                       [this] { BB_SuchEdit_SchalterClick(); });
    ui::connectGuarded(m_scan, &db::KeyScan::finished, this, m_dialogs,
                       [this](quint64 ticket, const QVector<qint64>& keys) {
                           // Results carrying an older ticket belong to a replaced scan and are
                           // dropped. So are results arriving after cancelPending emptied
                           // m_pending.
                           if (ticket != m_ticket || !m_pending.table)
                               return;
                           m_scannedKeys = keys;
                           applyScan();
                       });
    // A failure of the current scan drops the pending search and shows the message; the edit keeps
    // its text.
    ui::connectGuarded(m_scan, &db::KeyScan::failed, this, m_dialogs, [this](quint64 ticket, const QString& message) {
        if (ticket != m_ticket)
            return;
        m_pending = Target();
        m_dialogs.error(message);
    });
}

QuickSearchPanel::~QuickSearchPanel() = default;

void QuickSearchPanel::addGrid(QTableView* grid)
{
    // A null grid and an unlisted name both throw, naming the grid or (none) in the message.
    const TitleClickRow* row = grid ? titleClickOf(grid->objectName()) : nullptr;
    if (!row)
        throw std::invalid_argument("the quick search does not know the grid "
                                    + (grid ? grid->objectName().toStdString() : std::string("(none)")));
    m_grids << grid;
    ui::connectGuarded(grid->horizontalHeader(), &QHeaderView::sectionClicked, this, m_dialogs,
                       [this, grid = QPointer<QTableView>(grid)](int section) {
                           if (grid)
                               TitleClick(grid, section);
                       });
    const QString edit = QLatin1String(row->edit);
    // The main edit is already connected in the constructor. Connecting it again per grid would
    // run each keystroke's search more than once.
    if (edit != kMainEdit) {
        if (auto* e = qobject_cast<QLineEdit*>(named(edit))) {
            if (edit == u"SuchEditFeld1")
                ui::connectGuarded(e, &QLineEdit::textChanged, this, m_dialogs, [this] { SuchEditFeld1Change(); });
            else if (edit == u"SuchEditFeld2")
                ui::connectGuarded(e, &QLineEdit::textChanged, this, m_dialogs, [this] { SuchEditFeld2Change(); });
            else
                ui::connectGuarded(e, &QLineEdit::textChanged, this, m_dialogs, [this] { SuchEditFeld3Change(); });
        }
    }
    // The date picker is looked up until found once; later grids reuse it.
    if (!m_datePicker) {
        m_datePicker = qobject_cast<QDateEdit*>(named(QStringLiteral("DTP_Search")));
        if (m_datePicker)
            ui::connectGuarded(m_datePicker.data(), &QDateEdit::dateChanged, this, m_dialogs,
                               [this] { DTP_SearchChange(); });
    }
}

QWidget* QuickSearchPanel::named(const QString& name) const
{
    // Grids' windows are searched first, in registration order, with the panel's own window as the
    // fallback.
    for (const QPointer<QTableView>& grid : m_grids) {
        if (grid) {
            if (auto* w = grid->window()->findChild<QWidget*>(name))
                return w;
        }
    }
    return window()->findChild<QWidget*>(name);
}

db::Table* QuickSearchPanel::tableOf(const db::TableName& component) const
{
    // A page's table of its own (the workshops) is found through its grid.
    if (!core::Session::tableComponents().contains(component.component())) {
        for (const QPointer<QTableView>& grid : m_grids) {
            auto* model = grid ? qobject_cast<ui::TableModel*>(grid->model()) : nullptr;
            if (model && model->table().tableName() == component.sql())
                return &model->table();
        }
        return nullptr;
    }
    return &m_session.table(component);
}

void QuickSearchPanel::TitleClick(QTableView* grid, int section)
{
    const TitleClickRow* row = titleClickOf(grid->objectName());
    if (!row)
        return;
    // Any search still waiting is abandoned, so old keys never apply after the column changes.
    cancelPending();
    QString field;
    // The model's field name is preferred. A grid without ui::TableModel, or an empty field, falls
    // back to the header text.
    if (auto* model = qobject_cast<ui::TableModel*>(grid->model()))
        field = model->fieldName(section);
    const QString title = grid->model()->headerData(section, Qt::Horizontal).toString();
    if (field.isEmpty())
        field = title;
    // Kept in the session, so the next keystroke in any edit searches this column.
    m_session.search.QuickSearchColumn = field;
    db::Table* table = tableOf(*row->component);
    if (table && row->sorts)
        table->setSort(field);
    if (table && row->unfilters)
        table->setFiltered(false);
    auto* edit = qobject_cast<QLineEdit*>(named(QLatin1String(row->edit)));
    auto* label = qobject_cast<QLabel*>(named(QLatin1String(row->label)));
    // For the report grids the date picker is visible only when the clicked field is Druckdatum.
    if (row->datePicker && m_datePicker)
        m_datePicker->setVisible(field == u"Druckdatum");
    if (edit)
        edit->show();
    if (label) {
        label->show();
        // E.g. the title Name on DBGrid1 gives the label Kunden-Name; SuchEditFeldChange later
        // reads this text to pick the search.
        label->setText(QLatin1String(row->labelPrefix) + title);
    }
    // Only the main edit has the close button; the row decides whether it shows.
    if (edit == SuchEditFeld)
        BB_SuchEdit_Schalter->setVisible(!row->hidesCloseButton);
    if (edit)
        edit->setFocus();
}

void QuickSearchPanel::SuchEditFeldChange()
{
    // Every beginning that holds runs its search; the labels make at most one hold.
    const QString caption = Label129->text();
    // FilterTableBySearchText rows search the row's own table; the others use the table of the
    // variant's component.
    for (const DispatchRow& row : kDispatch) {
        if (!caption.startsWith(row.prefix ? QString::fromLatin1(row.prefix) : row.component->sql()))
            continue;
        const QString name = QLatin1String(row.search);
        if (name == u"FilterTableBySearchText") {
            FilterTableBySearchText(tableOf(*row.component));
            continue;
        }
        const core::SearchVariant& v = core::QuickSearchVariant(name);
        search({&v, tableOf(v.component), SuchEditFeld, Label129});
    }
}

// The quick-filter handlers search the main edit with their named variant and do not check the
// label.
void QuickSearchPanel::QuickFilterReports()
{
    const core::SearchVariant& v = core::QuickSearchVariant(QStringLiteral("QuickFilterReports"));
    search({&v, tableOf(v.component), SuchEditFeld, Label129});
}

void QuickSearchPanel::QuickFilterCustomers()
{
    const core::SearchVariant& v = core::QuickSearchVariant(QStringLiteral("QuickFilterCustomers"));
    search({&v, tableOf(v.component), SuchEditFeld, Label129});
}

void QuickSearchPanel::QuickFilterBookings()
{
    const core::SearchVariant& v = core::QuickSearchVariant(QStringLiteral("QuickFilterBookings"));
    search({&v, tableOf(v.component), SuchEditFeld, Label129});
}

void QuickSearchPanel::QuickFilterBookingPatterns()
{
    const core::SearchVariant& v = core::QuickSearchVariant(QStringLiteral("QuickFilterBookingPatterns"));
    search({&v, tableOf(v.component), SuchEditFeld, Label129});
}

void QuickSearchPanel::FilterTableBySearchText(db::Table* table)
{
    search({&core::QuickSearchVariant(QStringLiteral("FilterTableBySearchText")), table, SuchEditFeld, Label129});
}

void QuickSearchPanel::SuchEditFeld1Change()
{
    const core::SearchVariant& v = core::QuickSearchVariant(QStringLiteral("SuchEditFeld1"));
    // The extra edits' searches find edit and label by name at each keystroke; a null edit makes
    // search return without effect.
    search({&v, tableOf(v.component), qobject_cast<QLineEdit*>(named(QStringLiteral("SuchEditFeld1"))),
            qobject_cast<QLabel*>(named(QStringLiteral("Label164")))});
}

void QuickSearchPanel::SuchEditFeld2Change()
{
    const core::SearchVariant& v = core::QuickSearchVariant(QStringLiteral("SuchEditFeld2"));
    search({&v, tableOf(v.component), qobject_cast<QLineEdit*>(named(QStringLiteral("SuchEditFeld2"))),
            qobject_cast<QLabel*>(named(QStringLiteral("Label185")))});
}

void QuickSearchPanel::SuchEditFeld3Change()
{
    const core::SearchVariant& v = core::QuickSearchVariant(QStringLiteral("SuchEditFeld3"));
    search({&v, tableOf(v.component), qobject_cast<QLineEdit*>(named(QStringLiteral("SuchEditFeld3"))),
            qobject_cast<QLabel*>(named(QStringLiteral("Label187")))});
}

void QuickSearchPanel::DTP_SearchChange()
{
    // A date change reruns the report search with the main edit's text, because the plan takes the
    // picked date.
    QuickFilterReports();
}

void QuickSearchPanel::BB_SuchEdit_SchalterClick()
{
    // Closing only hides the group; nothing here changes the table's current filter.
    BB_SuchEdit_Schalter->hide();
    SuchEditFeld->hide();
    Label129->hide();
}

bool QuickSearchPanel::isSearching() const
{
    // m_pending.table is non-null only for a deferred filter set by search; each path that ends or
    // drops that search clears it.
    return m_pending.table != nullptr;
}

void QuickSearchPanel::cancelPending()
{
    // After stopping both timers, cancelling the scan and clearing the target and keys, nothing
    // can finish the old search.
    m_delay.stop();
    m_afterQuestion.stop();
    m_scan->cancel();
    m_pending = Target();
    m_scannedKeys.reset();
}

void QuickSearchPanel::applyScan()
{
    // Reached from the scan's finished handler and from the retry timer; with nothing to apply,
    // the retries stop.
    if (!m_pending.table || !m_scannedKeys) {
        m_afterQuestion.stop();
        return;
    }
    // A question's handler acts on what was shown when it asked.
    if (m_dialogs.isDialogOpen() || m_session.dialogs().isDialogOpen()) {
        m_afterQuestion.start();
        return;
    }
    m_afterQuestion.stop();
    // Target and keys are taken out before finish, so whatever finish triggers starts from an
    // empty pending state.
    const Target target = m_pending;
    const QVector<qint64> keys = *std::exchange(m_scannedKeys, std::nullopt);
    m_pending = Target();
    // Rows changed meanwhile: the keys may be stale, so read them here.
    const bool stale = db::KeyScan::changesOf(target.table->database()) != m_stampAtScan.changes;
    finish(target, m_pendingPlan, stale ? nullptr : &keys);
}

void QuickSearchPanel::search(const Target& target)
{
    cancelPending();
    if (!target.table || !target.edit)
        return;
    // Without a date picker, today's date is passed.
    const QDate picked = m_datePicker ? m_datePicker->date() : QDate::currentDate();
    const core::SearchPlan plan = core::PlanQuickSearch(*target.variant, *target.table,
                                                        m_session.search.QuickSearchColumn, target.edit->text(),
                                                        picked);
    // Only a filter step that needs a full scan is deferred; every other plan finishes at once
    // with no keys.
    if (plan.step == core::SearchPlan::Step::Filter && db::KeyScan::needsScan(*target.table, plan.filter)) {
        // Shown at once; the rows follow after the pause and the scan.
        if (plan.outcome.editText) {
            // The blocker keeps setText from emitting textChanged, which would start the search
            // again.
            const QSignalBlocker block(target.edit);
            target.edit->setText(*plan.outcome.editText);
        }
        m_pending = target;
        m_pendingPlan = plan;
        m_delay.start();
        return;
    }
    finish(target, plan, nullptr);
}

void QuickSearchPanel::startScan()
{
    // The search may have been cancelled between the timer's start and its timeout.
    if (!m_pending.table)
        return;
    // Taken before the scan reads: a commit of another workstation after it
    // makes the next letter read again instead of narrowing the scan's keys.
    m_stampAtScan = m_pending.table->dataStamp();
    // The ticket identifies this scan's finished and failed signals.
    m_ticket = m_scan->start(*m_pending.table, m_pendingPlan.filter);
}

void QuickSearchPanel::finish(const Target& target, const core::SearchPlan& plan, const QVector<qint64>* keys)
{
    const core::SearchOutcome out = core::RunQuickSearch(m_session, *target.variant, *target.table, plan,
                                                         m_selectReport, keys,
                                                         keys ? &m_stampAtScan : nullptr);
    // Set only when different and under a blocker, so the outcome's text does not trigger the
    // search again.
    if (out.editText && target.edit && target.edit->text() != *out.editText) {
        const QSignalBlocker block(target.edit);
        target.edit->setText(*out.editText);
    }
    if (out.datePickerShown && m_datePicker)
        m_datePicker->setVisible(*out.datePickerShown);
    if (out.hideEdit && target.edit)
        target.edit->hide();
    if (out.hideLabel && target.label)
        target.label->hide();
    // The close button belongs to the main edit, so other edits leave it alone.
    if (out.hideCloseButton && target.edit == SuchEditFeld)
        BB_SuchEdit_Schalter->hide();
}

}  // namespace zav::app
