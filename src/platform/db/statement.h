#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <sqlite3.h>

namespace zav::db {

class Database;

// The SQLite handle under Qt's connection; throws DbError when the connection is not open.
sqlite3* handleOf(Database& db);

// Throws DbError with the connection's last SQLite error.
[[noreturn]] void throwSqlite(sqlite3* h);

// A prepared SQLite statement on Qt's connection, finalized on destruction.
// The table reads its row keys and rows through it: that is the hot path, and
// the C API reads there without QSqlQuery's copies. Errors throw DbError.
//
// Order of use: bind()/bindAll(), step() until false, reset() before binding again.
class Statement {
public:
    Statement() = default;
    // `persistent` tells SQLite the statement is kept and reused.
    Statement(sqlite3* h, const QString& sql, bool persistent = false);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement(Statement&& o) noexcept;
    Statement& operator=(Statement&& o) noexcept;

    sqlite3_stmt* get() const { return m_stmt; }
    explicit operator bool() const { return m_stmt != nullptr; }

    // Binds a value as it is: integers and booleans as integers, bytes as a blob,
    // anything else as its text.
    void bind(int i, const QVariant& v);
    void bindAll(const QVariantList& values);
    // True while there is a row; on an error the statement is reset before throwing.
    bool step();
    // Resets the statement and clears its bindings.
    void reset();

private:
    sqlite3* m_h = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
};

}  // namespace zav::db
