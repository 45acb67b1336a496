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
//   the write lock; so a write of the window that begins inside a read (its
//   transaction read first, or a read of it is still open) waits until the
//   background write under way has ended, and no background write begins
//   while such a write of the window is beginning. The background write the
//   window waits for gives way: its statement under way is interrupted, and
//   a commit that would wait for the window's read gives up; it is rolled back
//   and tried again later. Any other write of the window meets a background
//   write as it meets another workstation's, in SQLite's busy wait, which the
//   background write never makes longer than itself.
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
    // Runs `write` as one write transaction (deferred: its first statement
    // should write ga.mdb, so that ga.mdb is taken first, as every write
    // across files takes it), between the window's writes. True when it was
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
