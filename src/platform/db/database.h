#pragma once

#include "platform/base/error.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <stdexcept>

namespace zav::db {

// A database failure with a German text for the user; `what()` holds the same text.
class DbError : public zav::Error {
public:
    using Error::Error;
};

// One connection to the main database of a database folder (`ga.mdb`).
//
// Opening never creates a file: the file is opened read-write and probed, so a
// missing file or one that is not a SQLite database fails with its cause.
// Sibling databases of the same folder (gaP, gaBak, gaPic<N>, gaPicDefault) are
// attached by absolute path under their base names when SQL first names them,
// so "gaP.gaFelderDruck" works whatever the process's current directory is.
class Database {
public:
    // Throws DbError when the file is missing, unreadable or not a SQLite database.
    explicit Database(const QString& mainFile);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    QSqlDatabase& sql() { return m_db; }

    // Closes the connection and forgets what was attached; every query and
    // table component on it must be done with. Throws DbError inside a
    // transaction. reopen() opens the same file again, checked as the
    // constructor checks it (throws DbError as it does); a no-op when open.
    void close();
    void reopen();
    bool isOpen() const;
    QString mainFile() const { return m_mainFile; }
    // The database folder, the main file's folder.
    QString folder() const { return m_folder; }

    // Attaches `<folder>/<baseName>.mdb` under `baseName`. A no-op when attached.
    // Throws DbError for a name that is no sibling database or a missing file,
    // and inside a transaction (SQLite cannot attach there). At SQLite's limit
    // of ten the least recently used are detached, except those in `keep`.
    void attach(const QString& baseName, const QStringList& keep = {});
    void detach(const QString& baseName);
    bool isAttached(const QString& baseName) const;
    QStringList attached() const { return m_attached; }

    // Runs one statement with bound values (in their stored form), after
    // attaching the sibling databases it names. Throws DbError with the
    // statement's error.
    QSqlQuery exec(const QString& sql, const QVariantList& values = {});

    bool inTransaction() const { return m_transactionDepth > 0; }

    // The sibling database names that a SQL text qualifies tables with, as written.
    static QStringList siblingNamesIn(const QString& sql);

private:
    friend class Transaction;
    // Opens m_mainFile under m_connectionName and probes it. Throws DbError.
    void open();
    // True for the base names of the sibling files this layer may attach.
    static bool isSiblingName(const QString& name);
    void makeRoomForAttach(const QStringList& keep);

    QSqlDatabase m_db;
    QString m_connectionName;
    QString m_mainFile;
    QString m_folder;
    QStringList m_attached;  // least recently used first
    int m_transactionDepth = 0;
};

// All-or-nothing work on a Database: rolls back unless commit() was called.
// Attach the sibling databases the work needs before opening the transaction
// (pass their names here), since SQLite cannot attach inside one.
class Transaction {
public:
    explicit Transaction(Database& db, const QStringList& attachFirst = {});
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Database& m_db;
    bool m_done = false;
};

// A table name, optionally qualified by its database ("gaP.gaFelderDruck").
struct TableRef {
    QString schema;  // empty for the main database
    QString table;
    static TableRef parse(const QString& qualified);
    QString sql() const;  // quoted, ready for SQL text
};

// Column names of a table in their stored order. Throws DbError for an unknown table.
QStringList columnNames(Database& db, const QString& qualifiedTable);

// "INSERT INTO to (cols) SELECT cols FROM from [WHERE where]" over the shared
// columns, so rows are copied by column name and not by position. `where` is
// SQL with placeholders only; its values are bound by the caller.
QString insertSelectSql(Database& db, const QString& from, const QString& to,
                        const QString& where = {}, const QStringList& except = {});

// Double-quotes an identifier for SQL text (embedded quotes doubled).
QString quoteIdentifier(const QString& name);

// A value in the form the databases store it: a date as "yyyy-MM-dd", a date
// and time as "yyyy-MM-dd HH:mm:ss" (an invalid one as NULL), a boolean as 1
// or 0; any other value as it is. Every bound value passes through it, so
// that SQL compares like with like.
QVariant storedValue(const QVariant& value);

}  // namespace zav::db
