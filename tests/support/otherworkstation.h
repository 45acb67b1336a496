#pragma once

#include <QString>

#include <chrono>
#include <future>
#include <thread>

#include <sqlite3.h>

namespace zav::test {

// Another workstation: a connection of its own on another thread that holds
// the write lock of ga.mdb for `holdMs`.
class OtherWorkstation {
public:
    OtherWorkstation(const QString& file, int holdMs)
    {
        std::promise<void> locked;
        std::future<void> isLocked = locked.get_future();
        m_thread = std::thread([file, holdMs, locked = std::move(locked)]() mutable {
            sqlite3* db = nullptr;
            sqlite3_open(file.toUtf8().constData(), &db);
            sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            locked.set_value();
            std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(db);
        });
        isLocked.wait();
    }
    ~OtherWorkstation() { m_thread.join(); }

private:
    std::thread m_thread;
};

}  // namespace zav::test
