#pragma once

// SQLite's own API under this folder's connections and statements: for the
// files of platform/db and for tests and benchmarks that drive SQLite
// directly. Logic reaches the database through Database, Table and Statement.

#include "platform/db/fieldvalue.h"
#include "platform/db/statement.h"

#include <QString>
#include <QVariant>

#include <optional>

#include <sqlite3.h>

namespace zav::db {

class Database;

// The SQLite handle under Qt's connection; throws DbError when the connection is not open.
sqlite3* handleOf(Database& db);

// Throws DbError with the connection's last SQLite error; where it met a
// file in WAL mode, which the file layer refuses, the message that names it.
[[noreturn]] void throwSqlite(sqlite3* h);

// The message refusing the first database of `h` that SQLite would use in
// WAL mode; nullopt when none is.
std::optional<QString> walRefusalText(sqlite3* h);

// Sets every database of `h` that SQLite would use in WAL mode back to the
// rollback journal (DbError while another program keeps one so); true when
// there was one, so that a statement that met it may run again. Only outside
// a transaction of `h`.
bool LeaveWal(sqlite3* h);

// A statement's SQLite side.
struct RawStatement {
    static sqlite3_stmt* of(const Statement& st) { return st.m_stmt; }
    // A statement on a connection of SQLite's own, not a Database's (a worker's read).
    static Statement prepare(sqlite3* h, const QString& sql, bool persistent = false)
    {
        return Statement(h, sql, persistent);
    }
};

// A stored value as routines see it, by the field's kind: dates and times as
// QDate/QDateTime (text that is no date as stored), numbers as numbers, bytes
// stored in a text column as QByteArray. Null for NULL.
QVariant readColumn(sqlite3_stmt* st, int col, FieldKind kind);

}  // namespace zav::db
