#pragma once

#include "platform/db/filter.h"

#include <QObject>
#include <QString>
#include <QVector>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace zav::db {

class Database;
class Table;

// Reads the row keys of a filter on a table with a connection of its own, on a
// worker thread, so that a filter no index serves (a scan of every row) does
// not hold up the window. A newer start() or cancel() ends the running read at
// once; only the newest read reports, through finished() or failed() on the
// thread that owns the KeyScan. Apply the keys with Table::setFilterWithKeys(),
// with the table's dataStamp() taken just before start().
//
// The read sees the database as committed when it starts: a change made on the
// window's connection meanwhile (changesOf() differs) makes its keys stale.
class KeyScan : public QObject {
    Q_OBJECT
public:
    explicit KeyScan(QObject* parent = nullptr);
    ~KeyScan() override;  // cancels and waits for the worker

    // True when the table's database must read every row for `filter` (no index
    // serves its condition), as SQLite's query plan says.
    static bool needsScan(const Table& table, const Filter& filter);
    // Rows changed on the connection so far; compare before applying keys.
    static qint64 changesOf(Database& db);

    // Starts reading; a running read is cancelled. Returns the read's ticket.
    // Throws DbError for a column the table does not have.
    quint64 start(const Table& table, const Filter& filter);
    void cancel();
    bool isRunning() const { return m_running; }

signals:
    void finished(quint64 ticket, const QVector<qint64>& keys);
    void failed(quint64 ticket, const QString& message);

private:
    struct Job;
    void reap(bool all);

    quint64 m_ticket = 0;
    bool m_running = false;
    std::shared_ptr<std::atomic<bool>> m_cancel;
    std::vector<std::pair<std::thread, std::shared_ptr<std::atomic<bool>>>> m_threads;  // with their done flags
};

}  // namespace zav::db
