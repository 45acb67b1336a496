/*
 * Reads the keys of a table's rows for a filter on a worker thread that has its own read-only
 * SQLite connection, so that a query which scans the whole table does not block the owner's
 * thread. start() prepares everything the worker needs on the owner's thread, hands out a ticket
 * number and starts the thread; the worker's keys or error text come back to the owner's thread as
 * a queued call, which emits finished() or failed() only while that ticket is still the latest.
 * cancel() sets the running worker's flag, which SQLite's progress handler polls, and moves the
 * ticket on. reap() joins finished threads, and the destructor joins every thread.
 */
#include "keyscan.h"

#include "platform/db/database.h"
#include "platform/db/sqlitehandle.h"
#include "platform/db/table.h"
#include "platform/db/unicodelike.h"

#include <QDir>
#include <QSqlQuery>

#include <sqlite3.h>

namespace zav::db {

namespace {

// What one worker reads, and where.
struct Request {
    // The database file to open; the worker cannot use the owner's connection.
    QString mainFile;
    QString schema;      // attached database of the table, empty for main
    QString schemaFile;  // its file
    QString sql;
    QVariantList values;
};

// Ends the read when its cancel flag is set: SQLite asks every 1000 steps.
int progress(void* flag)
{
    return static_cast<std::atomic<bool>*>(flag)->load() ? 1 : 0;
}

// A temporary table, which only the connection that made it sees.
bool ofThisConnectionOnly(const Table& table)
{
    return table.schemaName().compare(u"temp", Qt::CaseInsensitive) == 0;
}

// Throws on any SQLite failure; the caller turns the message into failed().
QVector<qint64> readKeys(const Request& r, std::atomic<bool>& cancel)
{
    sqlite3* h = nullptr;
    // Closes the handle on every exit, a throw included; sqlite3_close_v2 on a null handle does
    // nothing.
    struct Close {
        sqlite3*& h;
        ~Close() { sqlite3_close_v2(h); }
    } close{h};
    if (sqlite3_open_v2(r.mainFile.toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        throwSqlite(h);
    // Waits up to five seconds for another connection's lock before a step fails as busy.
    sqlite3_busy_timeout(h, 5000);
    // The query and the indexes it may use call the program's SQL functions, which a fresh
    // connection lacks.
    if (!installUnicodeLike(h))
        throwSqlite(h);
    // Attaches the file under the same schema name, so the table's schema-qualified SQL resolves
    // as it does on the owner's connection.
    if (!r.schema.isEmpty()) {
        Statement attach =
            RawStatement::prepare(h, QStringLiteral("ATTACH DATABASE ? AS ") + quoteIdentifier(r.schema));
        attach.bind(1, r.schemaFile);
        while (attach.step()) {
        }
    }
    // Installed after the attach, so cancelling can interrupt only the key query.
    sqlite3_progress_handler(h, 1000, progress, &cancel);
    Statement st = RawStatement::prepare(h, r.sql);
    st.bindAll(r.values);
    QVector<qint64> keys;
    // The key query gives the key in its first column, one row per key.
    while (st.step())
        keys.append(st.int64(0));
    return keys;
}

}  // namespace

KeyScan::KeyScan(QObject* parent) : QObject(parent) {}

KeyScan::~KeyScan()
{
    cancel();
    reap(true);
}

bool KeyScan::needsScan(const Table& table, const Filter& filter)
{
    // A worker's own connection cannot see this connection's temporary tables.
    if (ofThisConnectionOnly(table))
        return false;
    QVariantList values;
    const QString sql = table.keyQuery(filter, values);
    // Column 3 of EXPLAIN QUERY PLAN is the detail text; a "SCAN " step means a table or index is
    // read in full rather than searched.
    QSqlQuery plan = table.database().exec(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, values);
    while (plan.next()) {
        if (plan.value(3).toString().startsWith(QStringLiteral("SCAN ")))
            return true;
    }
    return false;
}

qint64 KeyScan::changesOf(Database& db)
{
    return sqlite3_total_changes64(handleOf(db));
}

quint64 KeyScan::start(const Table& table, const Filter& filter)
{
    if (ofThisConnectionOnly(table))
        throw DbError(QStringLiteral("Die Tabelle \"%1\" gehört der Verbindung des Fensters.").arg(table.tableName()));
    // Only one scan is current: the previous one is cancelled, and threads that have already
    // finished are joined first.
    cancel();
    reap(false);
    Request r;
    r.sql = table.keyQuery(filter, r.values);
    // The values are converted on the owner's thread, before the worker gets its copy.
    for (QVariant& v : r.values)
        v = storedValue(v);
    r.mainFile = table.database().mainFile();
    r.schema = table.schemaName();
    if (!r.schema.isEmpty()) {
        table.database().attach(r.schema);
        // For example schema "Bilder" gives "Bilder.mdb" in the database's folder.
        r.schemaFile = QDir(table.database().folder()).absoluteFilePath(r.schema + QStringLiteral(".mdb"));
    }
    // cancel() has already moved m_ticket on, so from 4 cancel() gives 5 and this ticket is 6.
    const quint64 ticket = ++m_ticket;
    m_running = true;
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread worker([this, r = std::move(r), cancel = m_cancel, done, ticket] {
        QVector<qint64> keys;
        QString error;
        try {
            keys = readKeys(r, *cancel);
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        if (!cancel->load()) {
            // Delivered on the owner's thread, and dropped when the owner is gone.
            QMetaObject::invokeMethod(
                this,
                [this, ticket, keys = std::move(keys), error] {
                    // A later start() or cancel() changed m_ticket, so this result belongs to
                    // nobody.
                    if (ticket != m_ticket)
                        return;
                    m_running = false;
                    if (error.isEmpty())
                        emit finished(ticket, keys);
                    else
                        emit failed(ticket, error);
                },
                Qt::QueuedConnection);
        }
        // Set last, after the result has been queued, so reap() joins only a thread that has
        // finished all its work.
        done->store(true);
    });
    m_threads.emplace_back(std::move(worker), done);
    return ticket;
}

// The worker keeps its own pointer to the flag, so resetting m_cancel here does not free the flag
// it polls.
void KeyScan::cancel()
{
    if (m_cancel)
        m_cancel->store(true);
    m_cancel.reset();
    ++m_ticket;  // whatever is still under way reports to nobody
    m_running = false;
}

// Joins the finished workers, or every worker.
void KeyScan::reap(bool all)
{
    for (auto it = m_threads.begin(); it != m_threads.end();) {
        if (all || it->second->load()) {
            // join() on a finished thread returns at once; with `all` it waits for each worker,
            // which cancel() has already told to stop.
            it->first.join();
            it = m_threads.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace zav::db
