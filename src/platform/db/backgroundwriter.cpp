#include "backgroundwriter.h"

#include "platform/db/baselock.h"
#include "platform/db/sqlitehandle.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include <sqlite3.h>

namespace zav::db {

namespace {

// How long a background statement waits for a lock another program holds
// before its write gives way (to be tried again later), and how long its
// commit waits for another's read: meanwhile nobody may begin a read of ga.mdb.
constexpr qint64 kBusyMs = 1000;
constexpr qint64 kCommitBusyMs = 250;
// The longest sleep of its busy wait; stop() and a waiting window wake it sooner.
constexpr auto kBusyStep = std::chrono::milliseconds(20);
// The least time between two background writes: longer than the longest step
// of another workstation's busy wait, so that its waiting statement finds the
// lock free between them.
constexpr auto kGapBetweenWrites = std::chrono::milliseconds(Database::kLongestBusyStepMs + 5);
// A statement of the window met the lock this long ago without meeting it
// again (its busy wait calls at least every 100 ms): it has gone on.
constexpr qint64 kWindowGoneOnMs = 250;

qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

struct BackgroundWriter::Shared {
    std::mutex mutex;
    std::condition_variable changed;
    // Under the mutex:
    bool stop = false;
    bool done = false;
    QString failure;
    bool writing = false;                   // a background write is under way
    std::vector<sqlite3_stmt*> beginning;   // window writes let past the gate, not yet ended
    sqlite3* handle = nullptr;              // the writer's connection while it is open
    // Read without the mutex too:
    std::atomic<bool> stopping{false};
    std::atomic<int> windowWaiting{0};     // window writes waiting for the background write
    std::atomic<int> windowInsideRead{0};  // ... of them those that began inside a read of ga.mdb
    std::atomic<size_t> beginningCount{0};
    std::atomic<qint64> longestWriteMs{0};
    // When a statement of the window last met a lock in its busy wait (steady
    // ms), 0 once the window has gone on: no background write begins meanwhile.
    std::atomic<qint64> windowMetLock{0};
    // The writer's thread only:
    bool gaveWay = false;   // the write under way yielded to the window or to stop()
    bool timedOut = false;  // ... or to another program's lock
    bool committing = false;
    bool inWrite = false;   // between enter() and leave()
    qint64 busySince = 0;
    std::chrono::steady_clock::time_point lastWriteEnded{};

    // A statement of the window that may write waits for the background write
    // under way. One that begins inside a read of ga.mdb holds the read lock
    // the background's commit would wait for: that write gives way at once.
    // Any other lets it end, unless the write would wait for another program's
    // lock meanwhile (its busy wait gives up while the window waits).
    void windowWriteBegins(sqlite3_stmt* st, bool insideRead)
    {
        std::unique_lock lock(mutex);
        if (std::find(beginning.cbegin(), beginning.cend(), st) != beginning.cend())
            return;
        if (writing) {
            ++windowWaiting;
            if (insideRead) {
                ++windowInsideRead;
                // A statement under way ends at once; one that begins later,
                // or the commit, sees the waiting window and gives up.
                if (handle)
                    sqlite3_interrupt(handle);
            }
            changed.wait(lock, [this] { return !writing; });
            if (insideRead)
                --windowInsideRead;
            --windowWaiting;
        }
        beginning.push_back(st);
        beginningCount = beginning.size();
    }

    void windowStatementEnded(sqlite3_stmt* st)
    {
        if (beginningCount.load() == 0)
            return;
        std::unique_lock lock(mutex);
        std::erase(beginning, st);
        beginningCount = beginning.size();
        changed.notify_all();
    }

    // True while a statement of the window waits for a lock, or has just met one.
    bool windowMeetsLock() const
    {
        const qint64 met = windowMetLock.load();
        return met != 0 && steadyMs() - met < kWindowGoneOnMs;
    }

    // A statement of the window meets a lock in its busy wait: no background
    // write begins until it has gone on, and one under way is waited for, up
    // to `maxMs`. True when one was under way.
    bool windowWaitsForLock(int maxMs)
    {
        std::unique_lock lock(mutex);
        windowMetLock = steadyMs();
        changed.notify_all();  // a background busy wait gives up
        if (!writing)
            return false;
        changed.wait_for(lock, std::chrono::milliseconds(maxMs), [this] { return !writing; });
        return true;
    }

    // The window's next statement, or the end of the one that met the lock.
    void windowGoesOn()
    {
        const std::lock_guard lock(mutex);
        windowMetLock = 0;
        changed.notify_all();
    }

    // The start of a background write: once no statement of the window is
    // beginning a write or waiting for a lock, and the gap after the last
    // write has passed. False on stop().
    bool enter()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            const bool free = beginning.empty() && windowWaiting.load() == 0 && !windowMeetsLock();
            const auto gapEnds = lastWriteEnded + kGapBetweenWrites;
            if (stop || (free && std::chrono::steady_clock::now() >= gapEnds))
                break;
            if (free)
                changed.wait_until(lock, gapEnds, [this] { return stop; });
            else
                changed.wait_for(lock, kBusyStep);
        }
        if (stop)
            return false;
        writing = true;
        inWrite = true;
        gaveWay = false;
        timedOut = false;
        return true;
    }

    void leave()
    {
        const std::lock_guard lock(mutex);
        writing = false;
        inWrite = false;
        lastWriteEnded = std::chrono::steady_clock::now();
        // A read between writes waits for another's lock again.
        gaveWay = false;
        timedOut = false;
        changed.notify_all();
    }

    // True when the background write under way must give way now.
    bool yields()
    {
        if (stopping.load() || windowInsideRead.load() > 0)
            gaveWay = true;
        return gaveWay;
    }
};

namespace {

using Shared = BackgroundWriter::Shared;

// True for "BEGIN IMMEDIATE" and "BEGIN EXCLUSIVE", which take the write lock
// without writing themselves.
bool beginsWrite(const char* sql)
{
    const auto skipSpace = [&sql] {
        while (*sql == ' ' || *sql == '\t' || *sql == '\n' || *sql == '\r')
            ++sql;
    };
    skipSpace();
    if (sqlite3_strnicmp(sql, "BEGIN", 5) != 0)
        return false;
    sql += 5;
    skipSpace();
    return sqlite3_strnicmp(sql, "IMMEDIATE", 9) == 0 || sqlite3_strnicmp(sql, "EXCLUSIVE", 9) == 0;
}

// The window's statements: every one that may write passes the gate first,
// unless the window holds ga.mdb's write lock already (no background write
// can be under way then). A write that begins inside a read would be refused
// by SQLite at once while a background write holds the lock; any other would
// wait in SQLite's busy wait, which sleeps in steps and so could miss the
// moment between two background writes again and again. The statement's end
// lets background writes begin again: the window holds the lock by then.
int traceWindow(unsigned type, void* context, void* p, void* x)
{
    auto& shared = *static_cast<Shared*>(context);
    auto* st = static_cast<sqlite3_stmt*>(p);
    // A statement that met the lock has its lock once the window goes on.
    if (shared.windowMetLock.load() != 0)
        shared.windowGoesOn();
    if (type == SQLITE_TRACE_STMT) {
        const char* sql = static_cast<const char*>(x);
        if (sql && sql[0] == '-' && sql[1] == '-')
            return 0;  // a trigger's program: its statement passed the gate as it began
        if (sqlite3_txn_state(sqlite3_db_handle(st), "main") == SQLITE_TXN_WRITE)
            return 0;
        if (sqlite3_stmt_readonly(st) && !(sql && beginsWrite(sql)))
            return 0;
        shared.windowWriteBegins(st, sqlite3_txn_state(sqlite3_db_handle(st), "main") == SQLITE_TXN_READ);
    } else if (type == SQLITE_TRACE_PROFILE) {
        shared.windowStatementEnded(st);
    }
    return 0;
}

// The writer's busy wait: it gives up at once when the window waits or the
// work stops, and after kBusyMs (kCommitBusyMs) for another program's lock.
int busyWait(void* context, int count)
{
    auto& shared = *static_cast<Shared*>(context);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (count == 0)
        shared.busySince = now;
    // Waited for by the window, it would make the window wait longer. A
    // read between writes keeps nothing from the window: it waits on.
    const bool windowMeetsWrite = shared.inWrite && shared.windowMeetsLock();
    if (shared.yields() || shared.windowWaiting.load() > 0 || windowMeetsWrite) {
        shared.gaveWay = true;
        return 0;
    }
    if (now - shared.busySince >= (shared.committing ? kCommitBusyMs : kBusyMs)) {
        shared.timedOut = true;
        return 0;
    }
    std::unique_lock lock(shared.mutex);
    shared.changed.wait_for(lock, kBusyStep,
                            [&] {
                                return shared.stop || shared.windowWaiting.load() > 0
                                       || (shared.inWrite && shared.windowMeetsLock());
                            });
    return 1;
}

void run(const std::shared_ptr<Shared>& shared, const QString& mainFile, const BackgroundWriter::Job& job)
{
    QString failure;
    try {
        const SharedBaseLock baseLock(mainFile);
        Database db(mainFile);
        sqlite3* h = handleOf(db);
        sqlite3_busy_handler(h, &busyWait, shared.get());
        // Known for interrupting only while the connection is open.
        struct Registered {
            Shared& shared;
            Registered(Shared& s, sqlite3* handle) : shared(s)
            {
                const std::lock_guard lock(shared.mutex);
                shared.handle = handle;
            }
            ~Registered()
            {
                const std::lock_guard lock(shared.mutex);
                shared.handle = nullptr;
            }
        } registered(*shared, h);
        BackgroundWriter::Work work(*shared, db);
        if (!shared->stopping.load())
            job(work);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("Unbekannter Fehler");
    }
    const std::lock_guard lock(shared->mutex);
    // What stop() interrupted is no failure.
    if (!shared->stop)
        shared->failure = failure;
    shared->done = true;
    shared->changed.notify_all();
}

}  // namespace

BackgroundWriter::BackgroundWriter(Database& window, Job job)
    : m_shared(std::make_shared<Shared>()), m_window(window), m_windowHandle(handleOf(window))
{
    sqlite3_trace_v2(m_windowHandle, SQLITE_TRACE_STMT | SQLITE_TRACE_PROFILE, &traceWindow, m_shared.get());
    m_window.setOwnWriterWait([shared = m_shared](int maxMs) { return shared->windowWaitsForLock(maxMs); });
    m_thread = std::thread(run, m_shared, window.mainFile(), std::move(job));
}

BackgroundWriter::~BackgroundWriter()
{
    stop();
    m_window.setOwnWriterWait({});
    // Only on the connection it was put on: a reopened one is another.
    if (m_window.isOpen() && handleOf(m_window) == m_windowHandle)
        sqlite3_trace_v2(m_windowHandle, 0, nullptr, nullptr);
}

void BackgroundWriter::stop()
{
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->stop = true;
        m_shared->stopping = true;
        if (m_shared->handle)
            sqlite3_interrupt(m_shared->handle);
        m_shared->changed.notify_all();
    }
    if (m_thread.joinable())
        m_thread.join();
}

bool BackgroundWriter::isDone() const
{
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->done;
}

bool BackgroundWriter::waitUntilDone(int ms) const
{
    std::unique_lock lock(m_shared->mutex);
    return m_shared->changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_shared->done; });
}

QString BackgroundWriter::failure() const
{
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->failure;
}

bool BackgroundWriter::windowWaiting() const
{
    return m_shared->windowWaiting.load() > 0;
}

qint64 BackgroundWriter::longestWriteMs() const
{
    return m_shared->longestWriteMs.load();
}

bool BackgroundWriter::Work::stopping() const
{
    return m_shared.stopping.load();
}

bool BackgroundWriter::Work::windowWaiting() const
{
    return m_shared.windowWaiting.load() > 0;
}

bool BackgroundWriter::Work::write(const std::function<void()>& write)
{
    if (!m_shared.enter())
        return false;
    struct Leave {
        Shared& shared;
        QElapsedTimer clock;
        ~Leave()
        {
            shared.leave();
            shared.longestWriteMs = std::max(shared.longestWriteMs.load(), clock.elapsed());
        }
    } leave{m_shared, {}};
    leave.clock.start();
    try {
        // Rolled back before the gate opens again (destroyed before `leave`).
        // It takes ga.mdb's write lock at once, and only ga.mdb's: a window
        // transaction may still hold it, and one that read first would be
        // refused the lock at once, without the busy wait; the picture files
        // it reads stay unlocked, so that its commit is one of ga.mdb alone.
        Transaction transaction(m_db, {}, Transaction::Lock::Immediate);
        write();
        if (m_shared.yields())
            return false;
        struct Committing {
            Shared& shared;
            explicit Committing(Shared& s) : shared(s) { shared.committing = true; }
            ~Committing() { shared.committing = false; }
        } committing(m_shared);
        transaction.commit();
        return true;
    } catch (const DbError&) {
        // An interrupted statement, a wait given up: the write is undone.
        if (m_shared.yields() || m_shared.timedOut)
            return false;
        throw;
    }
}

void BackgroundWriter::Work::pause(int ms)
{
    std::unique_lock lock(m_shared.mutex);
    m_shared.changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_shared.stop; });
}

}  // namespace zav::db
