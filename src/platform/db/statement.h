#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

// Named only as the pointers a statement keeps; what uses them is in sqlitehandle.h.
struct sqlite3;
struct sqlite3_stmt;

namespace zav::db {

class Database;

// A prepared statement on a Database's connection, finalized on destruction:
// for reads and writes run often enough that QSqlQuery's copies would cost
// (the table's row keys and rows, an import's inserts, the payment matching).
// Errors throw DbError.
//
// Order of use: bind()/bindAll(), step() until false, reset() before binding
// again. Columns are looked up by name once, after preparing (column()), and
// read by that number in the loop.
class Statement {
public:
    // How SQLite stores a column's value in the current row.
    enum class Type { Integer, Float, Text, Blob, Null };

    Statement() = default;
    // `persistent` tells SQLite the statement is kept and reused. Throws
    // DbError when the connection is not open or the SQL does not prepare.
    Statement(Database& db, const QString& sql, bool persistent = false);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement(Statement&& o) noexcept;
    Statement& operator=(Statement&& o) noexcept;

    explicit operator bool() const { return m_stmt != nullptr; }

    // Binds a value as it is: integers and booleans as integers, bytes as a blob,
    // anything else as its text.
    void bind(int i, const QVariant& v);
    void bindAll(const QVariantList& values);
    // Binds the value in column `col` of `row`'s current row as SQLite holds
    // it, its type and bytes: a copy of a row that no conversion changes.
    void bindColumn(int i, const Statement& row, int col);
    // True while there is a row; on an error the statement is reset before throwing.
    bool step();
    // Resets the statement and clears its bindings.
    void reset();

    // The number of the result column `name` (ignoring case), for the readers
    // below. Throws DbError naming the column when the statement has none by
    // that name.
    int column(const char* name) const;

    // The current row's value in column `col`, converted as SQLite converts it.
    Type type(int col) const;
    bool isNull(int col) const { return type(col) == Type::Null; }
    qint64 int64(int col) const;
    double real(int col) const;
    // The text read from its UTF-8; a null QString for NULL.
    QString text(int col) const;
    // The text as SQLite converts it to UTF-16; a null QString for NULL.
    QString text16(int col) const;

private:
    friend struct RawStatement;
    Statement(sqlite3* h, const QString& sql, bool persistent);

    sqlite3* m_h = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
};

}  // namespace zav::db
