#pragma once

// Writes of the program's own that nobody waits for (the removal of deleted
// photos' camera originals after the start), done on a thread of their own
// through a connection of their own to the base of the window's connection,
// between the window's writes:
//
// - The thread holds the base's shared lock while its connection is open, and
//   the connection goes through the program's file layer as every other one:
//   a commit of it cut off is rolled back by whoever opens the base next.
// - A write of the window never fails for a background write and waits for
//   the one under way at most. SQLite refuses at once, without its busy wait,
//   a connection that has read and then wants to write while another one holds
//   the write lock, and its busy wait sleeps in steps, which may miss the
//   moment between two background writes again and again. So each statement
//   of the window that may write (and BEGIN IMMEDIATE) passes a gate first,
//   unless the window holds the write lock already: it waits until the
//   background write under way has ended, and no background write begins
//   before the statement has ended. A statement that begins inside a read of
//   the window holds the lock the background's commit would wait for: that
//   write gives way at once (its statement under way is interrupted, its
//   commit gives up; rolled back, tried again later), and only a commit
//   already under way is waited for. Any other lets it end, and the
//   background write gives way instead of waiting for another program's lock
//   meanwhile. A statement of the window, read or write, that meets a lock in
//   its busy wait waits for the background write under way to end (woken by
//   its end, not by a step of its sleep), and no background write begins
//   until that statement has gone on.
// - Each write locks ga.mdb alone and commits it alone (a journal any client
//   rolls back, no super-journal), and a pause longer than the longest step
//   of another workstation's busy wait lies between two writes, so that its
//   waiting statement finds the lock free.
// - stop() (and the destructor) ends the work soon: the statement under way is
//   interrupted and its write rolled back (a commit already under way
//   completes), then the thread is waited for.
//
// Construct and destroy it on the window's thread; the window's connection must
// stay open meanwhile (the work is stopped before it closes).

#include "platform/db/database.h"

#include <QString>

#include <functional>
#include <memory>
#include <thread>

struct sqlite3;

namespace zav::db {

class BackgroundWriter {
public:
    class Work;
    using Job = std::function<void(Work& work)>;

    // Starts `job` on a thread of its own, with a connection to the main file of `window`.
    BackgroundWriter(Database& window, Job job);
    ~BackgroundWriter();
    BackgroundWriter(const BackgroundWriter&) = delete;
    BackgroundWriter& operator=(const BackgroundWriter&) = delete;

    void stop();
    bool isDone() const;
    // Waits until the job has ended; false when `ms` passed first (for tests and benchmarks).
    bool waitUntilDone(int ms) const;
    // The text of the failure that ended the job, empty when none did.
    QString failure() const;
    // True while a write of the window waits for a background write to end.
    bool windowWaiting() const;
    // The longest of its writes so far, from its begin to its commit or roll-back, in ms.
    qint64 longestWriteMs() const;

    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
    Database& m_window;
    sqlite3* m_windowHandle = nullptr;
    std::thread m_thread;
};

// The job's side, on the writer's thread.
class BackgroundWriter::Work {
public:
    Work(Shared& shared, Database& db) : m_shared(shared), m_db(db) {}
    // The writer's own connection.
    Database& database() { return m_db; }
    bool stopping() const;
    // True while a write of the window waits for the write under way.
    bool windowWaiting() const;
    // Runs `write` as one write transaction of ga.mdb alone (its write lock
    // taken at the begin, before anything is read), between the window's writes. True when it was
    // committed; false when it gave way to the window or to stop() (it is
    // rolled back; stopping() tells which). Throws what `write` throws, and
    // DbError for a lock another program held too long.
    bool write(const std::function<void()>& write);
    // Sleeps up to `ms`; stop() wakes it.
    void pause(int ms);

private:
    Shared& m_shared;
    Database& m_db;
};

}  // namespace zav::db
