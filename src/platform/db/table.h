#pragma once

#include "platform/db/fieldvalue.h"
#include "platform/db/filter.h"

#include <QObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>

namespace zav::db {

class Database;

// What one connection saw of a table's database at a moment: the rows it had
// changed so far, and the database's data_version, which moves with every
// commit of another connection (of this program or another workstation).
// Only stamps of the same connection can be compared (sameData()).
struct DataStamp {
    qint64 changes = -1;
    qint64 version = -1;
    // Taken inside a transaction, which may yet be rolled back without a trace.
    bool inTransaction = true;
};
// Nothing was changed or committed between the two stamps.
inline bool sameData(const DataStamp& a, const DataStamp& b)
{
    return a.changes == b.changes && a.version == b.version;
}

// The shared table component: one table of the main database (or of an
// attached one, "gaP.gaFelderDruck") with a filter and its on/off switch, a
// sort, a current row and an edit buffer, seen alike by every routine and
// grid that uses it.
//
// Order of use: construct, open(); move with first()/next()/...; read with
// value(); change with edit()/append(), setValue(), post() or cancel().
// The table keeps only the row keys of its current row set and fetches rows
// on demand, so 100,000 rows open without loading every column.
//
// Semantics as the original's table components had them:
// - setFiltered(true) applies the stored filter; the filter survives close(),
//   open() and reopen(), and so does the on/off switch;
// - setSort() is lost on reopen(); the index order (setIndexFieldNames) is
//   applied on every open and stands until setSort() replaces it;
// - switching filtering, changing a filter in force or the sort ends a pending
//   edit first: a modified row is posted, an unmodified one cancelled;
// - reopen() and every filter change stand on the first row;
// - field names are looked up ignoring case.
// Errors (unknown column, failed post, closed table) throw DbError.
// The Database must outlive every Table on it.
class Table : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };

    // `name` may be qualified by an attached database ("gaP.gaFelderDruck").
    Table(Database& db, const QString& name, QObject* parent = nullptr);
    ~Table() override;

    Database& database() const { return m_db; }
    QString tableName() const { return m_name; }
    // Changes the table a closed component opens (the connect step names its tables).
    void setTableName(const QString& name);

    void open();
    void close();
    bool isOpen() const;
    // Close and open: the rows SQL changed behind the table become visible.
    void reopen();
    // reopen() for rows SQL changed behind an open table whose columns stay:
    // the columns read at its open() are kept, not read again. A closed table opens.
    void refresh();

    // The open table reads whole rows from now on, not a column at a time: for
    // a caller that reads every field of a wide table (the merge row).
    void readWholeRows();

    const QVector<FieldInfo>& fields() const;
    int fieldIndex(const QString& name) const;  // ignoring case; -1 when unknown
    const FieldInfo& field(const QString& name) const;  // throws for an unknown name
    bool hasField(const QString& name) const { return fieldIndex(name) >= 0; }

    void setFilter(const Filter& filter);
    Filter filter() const;
    void setFiltered(bool on);
    bool isFiltered() const;

    // "Belegdatum", "GAZuordnung;ZTyp" or "Name DESC"; names checked against the fields.
    void setSort(const QString& columns);
    QString sort() const;
    void setIndexFieldNames(const QString& columns);

    int recordCount() const;
    int recNo() const;  // 0-based position of the current row, -1 when there is none
    bool isEmpty() const { return recordCount() == 0; }
    // Open, not empty and standing on a row.
    bool hasCurrentRow() const { return isOpen() && recNo() >= 0 && !isEmpty(); }
    bool eof() const;   // past the last row (or empty)
    bool bof() const;
    void first();
    void next();
    void prior();
    void last();
    void moveTo(int row);
    // Moves to the first row whose column equals the value (text compared
    // ignoring case when asked); true when found, else the position stays.
    bool locate(const QString& column, const QVariant& value, bool ignoreCase = false);
    // Moves to the row of `key` (a currentKey()) when it is in the current row
    // set and the database still has it passing the filter in force; false
    // otherwise, and the position stays. A pending edit is settled first, as
    // by every move.
    bool moveToKey(qint64 key);

    // Hands `visit` the values of `columns` (in that order) of every row of
    // the current row set, each row once with its 0-based position in the
    // list, in no particular order: one scan without sorting, for a caller
    // that reads a long list whole (an export) and puts the rows in place
    // itself, where valueAt() would read it block by block. Each row comes
    // with the values valueAt() would give. The current row, filter and sort
    // stay. Throws DbError for an unknown column.
    void forEachRow(const QStringList& columns,
                    const std::function<void(int row, const QVector<QVariant>& values)>& visit) const;

    // Tells the open table that value() is about to be asked for these columns
    // (unknown names are skipped): they are read together at the next read of
    // the rows, not one read per column.
    void prefetch(const QStringList& columns);

    // The current row's value (the edit buffer while editing). Null for no row.
    QVariant value(const QString& column) const;
    QVariant value(int fieldIndex) const;
    // The value of a row of the current row set, for grids.
    QVariant valueAt(int row, int fieldIndex) const;

    State state() const;
    void edit();
    void append();
    void setValue(const QString& column, const QVariant& value);
    void setValue(int fieldIndex, const QVariant& value);
    bool isModified() const;
    void post();
    void cancel();
    // Ends a pending edit as a move would: the bound editors hand over what
    // they hold, a modified row is posted, an unmodified one cancelled.
    void checkBrowseMode();
    void remove();  // deletes the current row; the next row becomes current

    // Column and value pairs, written in their order.
    using Values = QList<QPair<QString, QVariant>>;
    // Appends a row holding `values` and posts it; a failure cancels the
    // append, so no half-set row stays in the buffer, and is thrown on.
    void appendRecord(const Values& values);
    // The same for the current row.
    void editRecord(const Values& values);

    // Refuse texts longer than their column's width in setValue() (requireTextFits
    // in fieldvalue.h), for the tables whose rows another program imports.
    void setRefuseLongText(bool on);
    bool refusesLongText() const;
    // Checks every text of `values` against its column's width, so a caller can
    // refuse a whole row before it writes any. Throws DbError for the first one
    // too long and for an unknown column.
    void requireTextsFit(const Values& values) const;

    // The statement that reads the row keys of `filter` in the table's order,
    // with its values in `values`: for a read on another connection of the same
    // database (a long scan off the window's thread). Throws for an unknown column.
    QString keyQuery(const Filter& filter, QVariantList& values) const;
    // The attached database the table lives in ("gaP"); empty for the main one.
    QString schemaName() const;
    // The stamp of the open table's database as its connection sees it now.
    DataStamp dataStamp() const;
    // setFilter() and setFiltered(true) with the row keys that keyQuery() read
    // elsewhere, so the scan is not run twice; `readAt` is the stamp this
    // table gave (dataStamp()) before that read began. A longer prefix typed
    // next narrows the keys only when nothing has been changed or committed
    // since `readAt`, and neither it nor this call fell inside a transaction.
    void setFilterWithKeys(const Filter& filter, QVector<qint64> keys, const DataStamp& readAt);

    // The row key (rowid) of the current row, 0 when there is none; after an
    // append has been posted it is the new row's key.
    qint64 currentKey() const;

signals:
    // The row set changed (open, close, filter, sort, post of an append, delete).
    void rowsReset();
    // One row's values changed (post of an edit).
    void rowChanged(int row);
    void currentRowChanged(int row);
    void stateChanged(zav::db::Table::State state);
    // Before the table posts a pending edit or leaves its current row (a move,
    // a filter or sort change, an append): bound editors hand over what the
    // user typed and has not finished.
    void updatingRecord();

private:
    void requireOpen() const;
    void ensureAttached() const;
    QString quotedColumn(const QString& name) const;
    // The quoted number index of a column (numberindex.h), empty for none.
    QString numberIndexSql(const QString& column) const;
    // The SQL of `filter` on this table, its values appended to `values`.
    QString filterSql(const Filter& filter, QVariantList& values) const;
    void moveToRow(int row);
    void resetRows(int row);
    QString orderSql(const QString& columns) const;
    QString keySql(const Filter* filter, QVariantList& values) const;
    void loadKeys();
    void readKeys(bool ownRead);
    void openWithFields(bool readColumns);
    QString rowidAliasSql() const;
    void watchKeys(bool ascending, qint64 dataVersion);
    bool readAddedKeys(qint64 dataVersion);
    bool narrowKeys(const Filter& filter, const QString& order);
    void requery(bool keepCurrent);
    QVector<QVariant> readRow(qint64 key) const;
    void runPost(const QString& sql, const QVariantList& values);

    struct Impl;
    Database& m_db;
    QString m_name;
    Impl* d;
};

}  // namespace zav::db
