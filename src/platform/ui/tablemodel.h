#pragma once

#include "platform/db/table.h"
#include "platform/ui/gridfit.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>

class QAbstractItemView;

namespace zav::ui {

class Dialogs;

// A grid's view of a shared Table: one row per row of the table's row set,
// one column per chosen field. Rows are handed to the view in batches as it
// scrolls (canFetchMore/fetchMore); their values are read from the table on
// demand. The model follows the table's signals, so filters, sorts, posts and
// reopens by any routine show at once.
//
// An edit in the grid moves the table to that row and posts the value there;
// a failure is shown through `dialogs` and leaves the table's row unchanged.
class TableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString field;  // a field of the table, any letter case
        QString title;  // the column title; the field name when empty
    };

    TableModel(db::Table& table, Dialogs& dialogs, QObject* parent = nullptr);

    db::Table& table() const { return *m_table; }

    // The columns shown, in this order; by default every field under its name.
    // A name the table lacks shows an empty column.
    void setColumns(const QList<Column>& columns);
    const QList<Column>& columns() const { return m_columns; }
    // The field a grid column shows; empty for none.
    QString fieldName(int column) const;

    // Makes `view` show this model and keeps its current row and the table's
    // current row in step, in both directions. A table view's columns are
    // fitted (GridFit) when bound and once more when rows arrive in it while it
    // was empty; a later filter, sort or reopen that leaves rows shown keeps the
    // widths (measuring every column again on each typed letter is what made
    // typing slow).
    void bindSelection(QAbstractItemView* view);
    // Fits the columns of every bound table view to what they show now (the
    // user's request; the header's double click fits one column).
    void fitColumns();

    // Rows whose `field` holds the text `value` are hidden in the bound table
    // views and cannot be edited through the grid (a row no one may see, such
    // as a password hash).
    void hideRowsWhere(const QString& field, const QString& value);
    bool isRowHidden(int row) const;

    static constexpr int kMaxColumnWidth = GridFit::kMaxColumnWidth;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    void reset();
    void resolveColumns();
    void fetchUpTo(int row);
    void followCurrentRow();
    int fieldIndexOf(int column) const;
    // Hides or shows the rows [from, to) in the bound table views.
    void applyHiddenRows(int from, int to);
    // Fits the views not yet fitted to the rows they show, when there are rows to fit to.
    void fitNewViews();

    QPointer<db::Table> m_table;
    Dialogs& m_dialogs;
    QList<Column> m_columns;     // as set; empty for every field
    QList<Column> m_shown;       // the columns shown now
    QList<int> m_fieldIndexes;   // table field index per shown column, -1 for none
    QString m_hideField;         // hideRowsWhere
    QString m_hideValue;
    int m_hideIndex = -1;        // table field index of m_hideField, -1 for none
    int m_fetched = 0;           // rows handed to the views so far
    struct BoundView {
        QPointer<QAbstractItemView> view;
        int column = 0;  // the view's current column, kept across resets
        bool fittedToRows = false;  // its widths were measured on the rows it shows
    };
    QList<BoundView> m_views;
    bool m_syncing = false;
};

}  // namespace zav::ui
