// The table component's row keys: read in one read with the data version
// they belong to, narrowed for a longer prefix, and watched, so the whole
// table read again reads only the rows added since.

#include "table.h"

#include "platform/db/sqlitehandle.h"
#include "platform/db/tableimpl.h"
#include "platform/db/unicodelike.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <utility>

namespace zav::db {

void Table::setFilterWithKeys(const Filter& filter, QVector<qint64> keys, const DataStamp& readAt)
{
    requireOpen();
    checkBrowseMode();
    d->filter = filter;
    d->filtered = true;
    d->rows.setKeys(std::move(keys));
    // The stamp of the read, not of now: a commit of another workstation
    // since the read began (the keys may miss it) makes the next letter read again.
    d->keysKnown = !readAt.inTransaction && !dataStamp().inTransaction;
    d->keysFilter = filter;
    d->keysOrder = orderSql(d->sort.isEmpty() ? d->indexFieldNames : d->sort);
    d->keysStamp = readAt;
    resetRows(d->keys().isEmpty() ? -1 : 0);
}

void Table::loadKeys()
{
    ensureAttached();  // not inside the read below
    sqlite3* h = handleOf(m_db);
    // The keys and the data version they belong to come from one read.
    if (sqlite3_get_autocommit(h) == 0) {
        readKeys(false);
        return;
    }
    // A file switched to WAL since refuses the read with SQLITE_CANTOPEN, and
    // inside it cannot be set back: then set back, and read once more. Only
    // then, since looking at every attached file's header costs each read.
    for (bool again = false;; again = true) {
        std::exception_ptr failure;
        bool metWal = false;
        {
            if (sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
                throwSqlite(h);
            struct EndRead {
                sqlite3* h;
                ~EndRead()
                {
                    if (sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
                        sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
                }
            } endRead{h};
            try {
                readKeys(true);
            } catch (const DbError&) {
                failure = std::current_exception();
                metWal = !again && (sqlite3_errcode(h) & 0xFF) == SQLITE_CANTOPEN;
            }
        }
        if (!failure)
            return;
        if (!metWal || !LeaveWal(h))
            std::rethrow_exception(failure);
    }
}

void Table::readKeys(bool ownRead)
{
    QVariantList values;
    const Filter* filter = d->filtered && !d->filter.isEmpty() ? &d->filter : nullptr;
    const QString sql = keySql(filter, values);
    const QString order = orderSql(d->sort.isEmpty() ? d->indexFieldNames : d->sort);
    const QString alias = rowidAliasSql();
    const bool wholeInKeyOrder = !filter && (order.isEmpty() || order == alias);
    const DataStamp stamp = dataStamp();
    if (wholeInKeyOrder) {
        // Every row in key order: without ORDER BY SQLite reads the keys from
        // the smallest index instead of every page of the table (100,000
        // reports: a few MB instead of 430 MB); sorting them here is cheap.
        if (alias.isEmpty() || !readAddedKeys(stamp.version)) {
            d->keysKnown = false;
            d->rows.loadKeys(QStringLiteral("SELECT rowid FROM ") + d->fromSql, values, true);
        }
    } else if (!filter || !narrowKeys(*filter, order)) {
        d->keysKnown = false;
        d->rows.loadKeys(sql, values);
    }
    // Keys read inside a transaction may yet be rolled back without a trace:
    // neither narrowed nor watched.
    d->keysKnown = ownRead;
    d->keysFilter = filter ? *filter : Filter();
    d->keysOrder = order;
    d->keysStamp = stamp;
    if (!filter && !alias.isEmpty() && ownRead)
        watchKeys(wholeInKeyOrder, stamp.version);
}

// Remembers every key of the table, just read, for readAddedKeys().
void Table::watchKeys(bool ascending, qint64 dataVersion)
{
    KeyWatch& w = d->watch;
    w.table = d->ref.table.toUtf8();
    w.keys = d->keys();
    w.sorted = ascending;
    if (w.keys.isEmpty())
        w.highest = std::numeric_limits<qint64>::min();
    else
        w.highest = ascending ? w.keys.last() : *std::max_element(w.keys.cbegin(), w.keys.cend());
    w.dataVersion = dataVersion;
    w.generation = d->watches->generation();
    w.attachments = d->watches->attachments();
    w.disturbed = false;
    w.armed = true;
    d->watches->add(&w);
}

// The whole table in key order, when no row among the keys last read whole
// has been inserted, deleted or renumbered since, by this connection (the
// watch) or another (the data version): those keys and the rows above them.
bool Table::readAddedKeys(qint64 dataVersion)
{
    const KeyWatch& w = d->watch;
    const KeyWatches& all = *d->watches;
    if (!w.armed || w.disturbed || w.dataVersion != dataVersion || w.generation != all.generation()
        || (!d->ref.schema.isEmpty() && w.attachments != all.attachments()))
        return false;
    QVector<qint64> keys = w.keys;
    if (!w.sorted)
        std::sort(keys.begin(), keys.end());
    Statement added(m_db, QStringLiteral("SELECT rowid FROM %1 WHERE rowid > ? ORDER BY rowid").arg(d->fromSql));
    added.bind(1, w.highest);
    while (added.step())
        keys.append(added.int64(0));
    // Rows removed wholesale (all at once, by a REPLACE, with their table) leave
    // no trace in the watch, but in the count.
    Statement count(m_db, QStringLiteral("SELECT count(*) FROM ") + d->fromSql);
    if (!count.step() || count.int64(0) != keys.size())
        return false;
    d->rows.setKeys(std::move(keys));
    return true;
}

// Changes by this connection, and commits by others, to the table's database.
DataStamp Table::dataStamp() const
{
    requireOpen();
    sqlite3* h = handleOf(m_db);
    if (!d->stampStmt) {
        const QString schema = d->ref.schema.isEmpty() ? QStringLiteral("main") : d->ref.schema;
        d->stampStmt = Statement(m_db, QStringLiteral("PRAGMA %1.data_version").arg(quoteIdentifier(schema)), true);
    }
    Statement& st = d->stampStmt;
    const qint64 version = st.step() ? st.int64(0) : -1;
    st.reset();
    return {sqlite3_total_changes64(h), version, sqlite3_get_autocommit(h) == 0};
}

// Typing one more letter of a prefix search: the rows are those of the
// shorter prefix whose folded value starts with the longer one, and in the
// order of the folded column they stand together, so two binary searches over
// the keys find them instead of a new read. Only when nothing has changed
// since the keys were read, and the table is ordered by that column alone.
bool Table::narrowKeys(const Filter& filter, const QString& order)
{
    QString column;
    QString text;
    if (!d->keysKnown || !filter.prefixMatch(column, text))
        return false;
    const int field = fieldIndex(column);
    if (field < 0 || !isTextKind(d->fields[field].kind))
        return false;
    const QString folded = QLatin1String(kFoldFunction) + u'(' + d->quotedNames[field] + u')';
    if (order != folded || d->keysOrder != order)
        return false;
    const QString prefix = foldCase(text);
    if (prefix.isEmpty())
        return false;
    if (!d->keysFilter.isEmpty()) {
        QString oldColumn;
        QString oldText;
        if (!d->keysFilter.prefixMatch(oldColumn, oldText) || fieldIndex(oldColumn) != field
            || !prefix.startsWith(foldCase(oldText)))
            return false;
    }
    if (!sameData(d->keysStamp, dataStamp()))
        return false;

    ensureAttached();
    Statement st(m_db, QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(folded, d->fromSql));
    sqlite3_stmt* raw = RawStatement::of(st);
    const QByteArray want = prefix.toUtf8();
    const QVector<qint64>& keys = d->keys();
    // <0: sorts before the prefix's rows, 0: one of them, >0: after them.
    auto side = [&](int i) {
        st.bind(1, keys[i]);
        int result = -1;  // NULL (or a row gone) sorts first
        if (st.step() && sqlite3_column_type(raw, 0) != SQLITE_NULL) {
            const auto* v = static_cast<const char*>(sqlite3_column_blob(raw, 0));
            const int n = sqlite3_column_bytes(raw, 0);
            const QByteArrayView value(v, n);
            if (value.startsWith(want))
                result = 0;
            else
                result = value.compare(want) < 0 ? -1 : 1;
        }
        st.reset();
        return result;
    };
    auto firstWhere = [&](int from, auto&& holds) {
        int lo = from;
        int hi = int(keys.size());
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (holds(mid))
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    };
    const int begin = firstWhere(0, [&](int i) { return side(i) >= 0; });
    const int end = firstWhere(begin, [&](int i) { return side(i) > 0; });
    d->rows.setKeys(keys.mid(begin, end - begin));
    return true;
}

}  // namespace zav::db
