#pragma once

// The table component's state, shared by table.cpp (cursor, edit buffer,
// posts) and tablekeys.cpp (its row keys: read, narrowed, watched). Only
// those two files include it.

#include "platform/db/database.h"
#include "platform/db/filter.h"
#include "platform/db/keywatch.h"
#include "platform/db/rowcache.h"
#include "platform/db/statement.h"
#include "platform/db/table.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <memory>
#include <utility>
#include <vector>

namespace zav::db {

struct Table::Impl {
    explicit Impl(Database& db) : rows(db), watches(db.keyWatches()) {}

    bool open = false;
    TableRef ref;
    QString fromSql;  // quoted table reference
    QVector<FieldInfo> fields;
    QHash<QString, int> fieldByName;  // as stored and lower-case
    QStringList quotedNames;
    QString rowidAlias;  // the quoted column that is the rowid by another name, if any
    QHash<int, QString> numberIndexes;  // by field: its quoted number index, where the database has one

    Filter filter;
    bool filtered = false;
    QString sort;
    QString indexFieldNames;

    RowCache rows;  // the row keys, and the rows read on demand
    // Reads one whole row by its key for edit(): prepared once per open, since
    // the column list of a wide table costs more to parse than to run.
    Statement rowStmt;
    Statement stampStmt;  // the database's data_version
    // The last writes of post(), most recent first: a wide row posted again
    // (a report per import, then its fee and defaults) is not parsed again.
    std::vector<std::pair<QString, Statement>> posts;
    // What the keys were read with, to narrow them when a prefix grows; not
    // known for keys read inside a transaction, which may yet be rolled back.
    bool keysKnown = false;
    Filter keysFilter;     // empty: unfiltered
    QString keysOrder;
    DataStamp keysStamp;
    // Every key of the table as last read whole, kept over close() and filters.
    std::shared_ptr<KeyWatches> watches;
    KeyWatch watch;
    int row = -1;
    bool eof = true;
    bool bof = true;

    State state = State::Inactive;
    QVector<QVariant> buffer;
    std::vector<bool> changed;
    bool refuseLongText = false;

    const QVector<qint64>& keys() const { return rows.keys(); }
};

}  // namespace zav::db
