#include "backgroundwriter.h"

#include "platform/db/baselock.h"
#include "platform/db/sqlitehandle.h"

#include <QDateTime>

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
// before its write gives way (to be tried again later): while it waits in its
// commit, nobody else may begin a read of ga.mdb.
constexpr qint64 kBusyMs = 1000;
// The longest sleep of its busy wait; stop() and a waiting window wake it sooner.
constexpr auto kBusyStep = std::chrono::milliseconds(20);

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
    std::atomic<int> windowWaiting{0};
    std::atomic<size_t> beginningCount{0};
    // The writer's thread only:
    bool gaveWay = false;   // the write under way yielded to the window or to stop()
    bool timedOut = false;  // ... or to another program's lock
    qint64 busySince = 0;

    // A statement of the window that may turn its read of ga.mdb into a write:
    // it waits for the background write under way, which is told to give way.
    void windowWriteBegins(sqlite3_stmt* st)
    {
        std::unique_lock lock(mutex);
        if (std::find(beginning.cbegin(), beginning.cend(), st) != beginning.cend())
            return;
        if (writing) {
            ++windowWaiting;
            // A statement under way ends at once; one that begins later, or the
            // commit, sees the waiting window and gives up.
            if (handle)
                sqlite3_interrupt(handle);
            changed.wait(lock, [this] { return !writing; });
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

    // The start of a background write: once no write of the window is beginning. False on stop().
    bool enter()
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return stop || (beginning.empty() && windowWaiting.load() == 0); });
        if (stop)
            return false;
        writing = true;
        gaveWay = false;
        timedOut = false;
        return true;
    }

    void leave()
    {
        const std::lock_guard lock(mutex);
        writing = false;
        changed.notify_all();
    }

    // True when the background write under way must give way now.
    bool yields()
    {
        if (stopping.load() || windowWaiting.load() > 0)
            gaveWay = true;
        return gaveWay;
    }
};

namespace {

using Shared = BackgroundWriter::Shared;

// The window's statements: a write that begins inside a read of ga.mdb (the
// case in which SQLite would refuse it at once, were a background write
// holding the lock) passes the gate first; its end lets background writes begin again.
int traceWindow(unsigned type, void* context, void* p, void* x)
{
    auto& shared = *static_cast<Shared*>(context);
    auto* st = static_cast<sqlite3_stmt*>(p);
    if (type == SQLITE_TRACE_STMT) {
        const char* sql = static_cast<const char*>(x);
        if (sql && sql[0] == '-' && sql[1] == '-')
            return 0;  // a trigger's program: its statement passed the gate as it began
        if (sqlite3_stmt_readonly(st) || sqlite3_txn_state(sqlite3_db_handle(st), "main") != SQLITE_TXN_READ)
            return 0;
        shared.windowWriteBegins(st);
    } else if (type == SQLITE_TRACE_PROFILE) {
        shared.windowStatementEnded(st);
    }
    return 0;
}

// The writer's busy wait: it gives up at once when the window waits or the
// work stops, and after kBusyMs for another program's lock.
int busyWait(void* context, int count)
{
    auto& shared = *static_cast<Shared*>(context);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (count == 0)
        shared.busySince = now;
    if (shared.yields())
        return 0;
    if (now - shared.busySince >= kBusyMs) {
        shared.timedOut = true;
        return 0;
    }
    std::unique_lock lock(shared.mutex);
    shared.changed.wait_for(lock, kBusyStep,
                            [&] { return shared.stop || shared.windowWaiting.load() > 0; });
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
    m_thread = std::thread(run, m_shared, window.mainFile(), std::move(job));
}

BackgroundWriter::~BackgroundWriter()
{
    stop();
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
        ~Leave() { shared.leave(); }
    } leave{m_shared};
    try {
        // Rolled back before the gate opens again (destroyed before `leave`).
        Transaction transaction(m_db);
        write();
        if (m_shared.yields())
            return false;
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
