/*
 * Adapts a shared db::Table to Qt item views. The constructor subscribes to the table's signals;
 * reset() rebuilds the shown columns and hands views the first batch of rows, and fetchUpTo()
 * grows that count a batch at a time as views scroll or the table's current row moves beyond it.
 * Bound views live in m_views, and after each change applyHiddenRows, the fit functions and
 * followCurrentRow bring every bound view up to date. Grid edits go through setData, which moves
 * the table, posts, and cancels its own edit on failure. m_syncing stops followCurrentRow and a
 * view's currentChanged handler from driving each other in a loop.
 */
#include "tablemodel.h"

#include "platform/db/database.h"
#include "platform/ui/fieldbinding.h"
#include "platform/ui/gridfit.h"
#include "platform/ui/guard.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QTableView>

namespace zav::ui {

namespace {
// Rows handed to a view at a time; the table reads their values only when painted.
constexpr int kFetchBatch = 256;

}  // namespace

TableModel::TableModel(db::Table& table, Dialogs& dialogs, QObject* parent)
    : QAbstractTableModel(parent), m_table(&table), m_dialogs(dialogs)
{
    connect(&table, &db::Table::rowsReset, this, &TableModel::reset);
    // A table that goes away (the run-time table is replaced) leaves an empty grid.
    connect(&table, &QObject::destroyed, this, &TableModel::reset);
    // A row beyond m_fetched needs no repaint: its values are read when it is fetched. The changed
    // value may now match or stop matching the hide rule, so that row's hiding is applied again.
    connect(&table, &db::Table::rowChanged, this, [this](int row) {
        if (row >= 0 && row < m_fetched && !m_shown.isEmpty()) {
            emit dataChanged(index(row, 0), index(row, int(m_shown.size()) - 1));
            applyHiddenRows(row, row + 1);
        }
    });
    connect(&table, &db::Table::currentRowChanged, this, [this](int row) {
        // Fetching first lets followCurrentRow reach a row past the batch: with 256 rows fetched,
        // recNo 600 fetches rows 256 to 767 before the views are moved.
        fetchUpTo(row);
        followCurrentRow();
    });
    // A cancelled edit shows the stored values again.
    connect(&table, &db::Table::stateChanged, this, [this](db::Table::State state) {
        // A cancel returns the table to Browse, so the current row is repainted with the stored
        // values in place of the edited ones.
        if (state == db::Table::State::Browse && m_table->recNo() >= 0 && m_table->recNo() < m_fetched
            && !m_shown.isEmpty())
            emit dataChanged(index(m_table->recNo(), 0), index(m_table->recNo(), int(m_shown.size()) - 1));
    });
    // Gives the model its columns and first batch before any view is bound.
    reset();
}

void TableModel::setColumns(const QList<Column>& columns)
{
    beginResetModel();
    m_columns = columns;
    resolveColumns();
    endResetModel();
    fitColumns();  // other columns: the old widths mean nothing for them
    // The reset clears each view's current index, so it is put back on the table's row.
    followCurrentRow();
}

QString TableModel::fieldName(int column) const
{
    const int i = fieldIndexOf(column);
    return i < 0 ? QString() : m_table->fields()[i].name;
}

void TableModel::resolveColumns()
{
    m_shown.clear();
    m_fieldIndexes.clear();
    // Recomputed on every reset because a reopened table may order its fields differently; -1
    // while the table is closed.
    m_hideIndex = !m_hideField.isEmpty() && m_table && m_table->isOpen() ? m_table->fieldIndex(m_hideField) : -1;
    // With no columns set, every field is shown, but only while the table is open; a closed table
    // gives no columns.
    if (m_columns.isEmpty()) {
        if (m_table && m_table->isOpen()) {
            const auto& fields = m_table->fields();
            for (int i = 0; i < fields.size(); ++i) {
                m_shown << Column{fields[i].name, fields[i].name};
                m_fieldIndexes << i;
            }
        }
        return;
    }
    for (const Column& c : m_columns) {
        m_shown << Column{c.field, c.title.isEmpty() ? c.field : c.title};
        // A field the table lacks gets -1, so data() paints it empty and flags() keeps it
        // read-only.
        m_fieldIndexes << (m_table && m_table->isOpen() ? m_table->fieldIndex(c.field) : -1);
    }
}

int TableModel::fieldIndexOf(int column) const
{
    return column >= 0 && column < m_fieldIndexes.size() ? m_fieldIndexes[column] : -1;
}

void TableModel::reset()
{
    beginResetModel();
    // Compared after resolving: a change in the column count picks fitColumns over fitNewViews
    // below.
    const qsizetype columnsBefore = m_shown.size();
    resolveColumns();
    const int count = m_table && m_table->isOpen() ? m_table->recordCount() : 0;
    // A table of 1000 records hands 256 rows now and the rest on fetchMore; a table of 10 hands
    // all 10.
    m_fetched = std::min(count, kFetchBatch);
    endResetModel();
    // Rows that arrive in an empty grid are new contents (another report's
    // events), measured once more when they come.
    if (m_fetched == 0) {
        for (BoundView& bound : m_views)
            bound.fittedToRows = false;
    }
    applyHiddenRows(0, m_fetched);
    // The table's current row may lie past the first batch, so it is fetched before
    // followCurrentRow selects it.
    if (m_table && m_table->isOpen())
        fetchUpTo(m_table->recNo());
    if (m_shown.size() != columnsBefore)
        fitColumns();  // the table opened or closed: the header has new sections
    else
        fitNewViews();
    followCurrentRow();
}

void TableModel::hideRowsWhere(const QString& field, const QString& value)
{
    m_hideField = field;
    m_hideValue = value;
    m_hideIndex = m_table && m_table->isOpen() ? m_table->fieldIndex(field) : -1;
    applyHiddenRows(0, m_fetched);
}

bool TableModel::isRowHidden(int row) const
{
    // Without a hide rule, with a closed table, or for a row outside the table, no row is hidden.
    if (m_hideIndex < 0 || !m_table || !m_table->isOpen() || row < 0 || row >= m_table->recordCount())
        return false;
    try {
        return m_table->valueAt(row, m_hideIndex).toString() == m_hideValue;
    } catch (const db::DbError&) {
        return false;
    }
}

void TableModel::applyHiddenRows(int from, int to)
{
    if (m_hideField.isEmpty())
        return;
    for (const BoundView& bound : std::as_const(m_views)) {
        auto* view = qobject_cast<QTableView*>(bound.view.data());
        // A view since given another model is passed over, though it stays in m_views.
        if (!view || view->model() != this)
            continue;
        for (int row = from; row < to; ++row)
            view->setRowHidden(row, isRowHidden(row));
    }
}

void TableModel::fitColumns()
{
    for (BoundView& bound : m_views) {
        auto* view = qobject_cast<QTableView*>(bound.view.data());
        if (!view || view->model() != this)
            continue;
        GridFit::of(view)->fit();
        // Fitting an empty grid measures only the header, so the view is left unmarked for
        // fitNewViews to measure again once rows arrive.
        bound.fittedToRows = m_fetched > 0;
    }
}

void TableModel::fitNewViews()
{
    if (m_fetched == 0)
        return;
    for (BoundView& bound : m_views) {
        auto* view = qobject_cast<QTableView*>(bound.view.data());
        if (!view || view->model() != this || bound.fittedToRows)
            continue;
        GridFit::of(view)->fit();
        bound.fittedToRows = true;
    }
}

// Makes the rows up to `row` available to the views, a whole batch at a time.
void TableModel::fetchUpTo(int row)
{
    if (!m_table || !m_table->isOpen() || row < m_fetched)
        return;
    // Rounds up to the end of row's batch and stops at the last record: row 600 gives (2 + 1) *
    // 256 - 1 = 767, or 699 when the table holds 700 records.
    const int last = std::min(m_table->recordCount(), (row / kFetchBatch + 1) * kFetchBatch) - 1;
    // A row at or past the record count can leave nothing new to hand over.
    if (last < m_fetched)
        return;
    const int first = m_fetched;
    beginInsertRows({}, first, last);
    m_fetched = last + 1;
    endInsertRows();
    applyHiddenRows(first, m_fetched);
}

int TableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_fetched;
}

int TableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

QVariant TableModel::data(const QModelIndex& index, int role) const
{
    const int field = fieldIndexOf(index.column());
    if (!index.isValid() || field < 0 || !m_table || !m_table->isOpen())
        return {};
    const db::FieldKind kind = m_table->fields()[field].kind;
    const bool isBoolean = kind == db::FieldKind::Boolean;
    // Boolean fields also answer CheckStateRole; every other role is empty.
    if (role != Qt::DisplayRole && role != Qt::EditRole && !(role == Qt::CheckStateRole && isBoolean))
        return {};
    QVariant value;
    try {
        // valueAt is read for each painted cell; the model keeps no copy of the values.
        value = m_table->valueAt(index.row(), field);
    } catch (const db::DbError&) {
        return {};  // a read that fails (file gone) paints empty; the next action reports it
    }
    if (role == Qt::CheckStateRole)
        return value.toBool() ? Qt::Checked : Qt::Unchecked;
    // Editors get the raw value; only the display text goes through ColumnText.
    if (role == Qt::EditRole)
        return value;
    // A boolean cell shows its check box and no text.
    if (isBoolean)
        return {};
    return ColumnText(kind, value);
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and other roles fall back to the base class.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_shown.size())
        return m_shown[section].title;
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    const int field = fieldIndexOf(index.column());
    // Hidden rows and columns without a field keep the base flags, so they can be neither edited
    // nor checked.
    if (field < 0 || !m_table || !m_table->isOpen() || isRowHidden(index.row()))
        return f;
    switch (m_table->fields()[field].kind) {
    // AutoInc and Blob fields stay read-only in the grid.
    case db::FieldKind::AutoInc:
    case db::FieldKind::Blob:
        return f;
    case db::FieldKind::Boolean:
        return f | Qt::ItemIsUserCheckable;
    default:
        return f | Qt::ItemIsEditable;
    }
}

bool TableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const int field = fieldIndexOf(index.column());
    // Hidden rows are refused here as well, so a caller that ignores flags() still cannot write
    // them.
    if (field < 0 || !m_table || (role != Qt::EditRole && role != Qt::CheckStateRole) || isRowHidden(index.row()))
        return false;
    db::Table& table = *m_table;
    // Records whether this call opened the edit, so a failure cancels only an edit it began, not
    // one another routine had in progress.
    bool started = false;
    const bool ok = guard(m_dialogs, [&] {
        table.moveTo(index.row());
        if (table.state() == db::Table::State::Browse) {
            table.edit();
            started = true;
        }
        // A check box sends Qt::Checked or Qt::Unchecked; it is stored as a bool, true only for
        // Checked.
        table.setValue(field, role == Qt::CheckStateRole ? QVariant(value.toInt() == Qt::Checked) : value);
        table.post();
    });
    // The cancel returns the table to Browse, and the stateChanged handler repaints the stored
    // values.
    if (!ok && started)
        table.cancel();
    return ok;
}

bool TableModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && m_table && m_table->isOpen() && m_fetched < m_table->recordCount();
}

void TableModel::fetchMore(const QModelIndex& parent)
{
    // Asking from m_fetched fetches exactly the next batch: with 256 rows fetched it hands over
    // rows 256 to 511.
    if (!parent.isValid())
        fetchUpTo(m_fetched);
}

void TableModel::bindSelection(QAbstractItemView* view)
{
    if (view->model() != this)
        view->setModel(this);
    // A view starts in column 0 and unmeasured; its column is updated by the handler below.
    m_views << BoundView{view, 0, false};
    connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this, view](const QModelIndex& current) {
                if (!current.isValid())
                    return;
                // The column is kept per view, so followCurrentRow can keep the user's column when
                // the row changes.
                for (BoundView& bound : m_views) {
                    if (bound.view == view)
                        bound.column = current.column();
                }
                // During followCurrentRow (m_syncing) the change came from the table itself;
                // moving it back would loop.
                if (m_syncing || !m_table || !m_table->isOpen() || current.row() == m_table->recNo())
                    return;
                guard(m_dialogs, [&] { m_table->moveTo(current.row()); });
                // When moveTo failed, the guard has shown the error and this puts the view back on
                // the table's row.
                followCurrentRow();  // back to the table's row when the move failed
            });
    applyHiddenRows(0, m_fetched);
    // Only table views are fitted; other views are bound without measuring.
    if (auto* table = qobject_cast<QTableView*>(view)) {
        GridFit::of(table)->fit();
        m_views.last().fittedToRows = m_fetched > 0;
    }
    followCurrentRow();
}

// Puts every bound view's current index on the table's current row.
void TableModel::followCurrentRow()
{
    if (m_syncing || !m_table)
        return;
    const int row = m_table->isOpen() ? m_table->recNo() : -1;
    m_syncing = true;
    for (const BoundView& bound : std::as_const(m_views)) {
        QAbstractItemView* view = bound.view;
        if (!view || view->model() != this)
            continue;
        // A closed table, a row not yet fetched or a grid without columns leaves the view with no
        // current index.
        if (row < 0 || row >= m_fetched || m_shown.isEmpty()) {
            view->selectionModel()->clearCurrentIndex();
            continue;
        }
        const QModelIndex current = view->currentIndex();
        // A view already on the row is left alone, so a column the user chose is kept.
        if (current.isValid() && current.row() == row)
            continue;
        // The remembered column is clamped to the shown columns: column 5 with three columns shown
        // becomes column 2.
        view->setCurrentIndex(index(row, std::min(bound.column, int(m_shown.size()) - 1)));
    }
    m_syncing = false;
}

}  // namespace zav::ui
