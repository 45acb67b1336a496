#pragma once

#include "platform/base/error.h"
#include "platform/db/keywatch.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <stdexcept>

namespace zav::db {

// A database failure with a German text for the user; `what()` holds the same text.
class DbError : public zav::Error {
public:
    using Error::Error;
};

// What keeps a database file from being used.
enum class FileProblem {
    Missing,   // no such file
    NotAFile,  // a folder or other entry by that name
    Empty,     // zero bytes
    Damaged,   // a SQLite file whose contents are broken (truncated, overwritten)
    Foreign,   // not a SQLite file, or one without the program's tables
    ReadOnly,  // the file cannot be written
    FolderReadOnly,  // the file can, its folder (where SQLite makes its journal) cannot
    Locked,    // another program holds a lock on it
};

// A database file that cannot be used, with the message that names the file
// and the cause.
class DbFileError : public DbError {
public:
    DbFileError(FileProblem problem, const QString& file);
    FileProblem problem() const { return m_problem; }
    QString file() const { return m_file; }
    // The message for `problem` on `file`.
    static QString text(FileProblem problem, const QString& file);

private:
    FileProblem m_problem;
    QString m_file;
};

// Checks, without opening it, that `path` is a database file the program can
// work on: an existing file with content, which it may write, in a folder it
// may write (SQLite keeps its journal beside the file). Throws DbFileError.
void checkDatabaseFile(const QString& path);

class Statement;
class PreparedQuery;

// One connection to the main database of a database folder (`ga.mdb`).
//
// Opening never creates a file: the file is opened read-write and probed, so a
// missing, foreign, damaged, write-protected or locked file fails with its
// cause (DbFileError). An empty file opens as an empty database (the set-up
// fills new files that way); checkDatabaseFile refuses it.
// Sibling databases of the same folder (gaP, gaBak, gaPic<N>, gaPicDefault) are
// attached by absolute path under their base names when SQL first names them,
// so "gaP.gaFelderDruck" works whatever the process's current directory is.
class Database {
public:
    // SQLite's default limit of databases attached at once.
    static constexpr int kMaxAttached = 10;

    // How long a statement waits for a lock that another workstation holds
    // before it fails: 30 s. Writers keep their transactions short (a photo
    // import commits about every half second), so a wait this long means the
    // other workstation is stuck. The open probe waits 5 s only.
    static constexpr int kBusyWaitMs = 30'000;
    // A wait for the lock longer than this is told through the busy notice.
    static constexpr int kBusyNoticeMs = 300;
    // The failure of a statement that waited kBusyWaitMs in vain; its
    // transaction is rolled back whole.
    static QString busyText();

    enum class OpenMode {
        Normal,
        // For reading what is left of a damaged file: a file cut short is
        // read up to its end instead of being refused whole. Nothing may be
        // written through such a connection.
        Salvage,
    };

    // Throws DbFileError for the causes above and DbError for any other failure.
    explicit Database(const QString& mainFile, OpenMode mode = OpenMode::Normal);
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
    // Throws DbFileError for a file that checkDatabaseFile refuses or that is
    // foreign, damaged or locked; DbError for a name that is no sibling
    // database, and inside a transaction (SQLite cannot attach there). At SQLite's limit
    // of ten the least recently used are detached, except those in `keep`.
    void attach(const QString& baseName, const QStringList& keep = {});
    void detach(const QString& baseName);
    bool isAttached(const QString& baseName) const;
    QStringList attached() const { return m_attached; }

    // Runs one statement with bound values (in their stored form), after
    // attaching the sibling databases it names. Throws DbError with the
    // statement's error.
    QSqlQuery exec(const QString& sql, const QVariantList& values = {});

    // As exec(), for a statement run often (once per import, say): it is
    // parsed once per connection and kept. While the returned query lives, the
    // same text run again gets a statement of its own; its end resets the
    // statement, so no read is left open. A statement whose result columns
    // are "*" or "t.*" is refused (DbError): another workstation adding a
    // column would change their number under the kept statement.
    PreparedQuery execPrepared(const QString& sql, const QVariantList& values = {});

    // Runs a statement prepared on this connection to its end with `values`
    // bound in their stored form, for a write repeated often enough that
    // parsing it each time would cost more than running it. Fails as exec()
    // does; the statement is reset either way.
    void run(Statement& statement, const QVariantList& values);

    bool inTransaction() const { return m_transactionDepth > 0; }
    // True while the connection is inside a transaction, however it was begun
    // (a Transaction or a plain BEGIN): from its first statement on, it keeps
    // other workstations from writing or from committing until it ends.
    bool holdsTransaction() const;
    // The text of a statement of this connection that was stepped and is not
    // yet run to its end, reset or finished; nullopt when there is none. With
    // the rollback journal such a statement keeps its read lock, and another
    // workstation's commit waits for it. A kept statement that was reset is
    // not open.
    std::optional<QString> openRead() const;
    // What keeps other workstations waiting, for the dialog check: "a database
    // transaction", a read not yet ended (with its statement), or empty.
    QString heldLock() const;

    // True when SQLite's quick check finds the main file damaged (or cannot
    // read it for damage). It reads the whole file: for telling a failure's
    // cause, not for every start.
    bool mainFileIsDamaged();

    // Called with true once a statement has waited kBusyNoticeMs for a lock
    // another workstation holds, and with false when that statement is done.
    // It runs inside SQLite's wait: it may paint, but must not touch this
    // database nor run the event loop.
    void setBusyNotice(std::function<void(bool waiting)> notice) { m_busyNotice = std::move(notice); }
    // How long this connection waits for a lock; kBusyWaitMs unless set.
    void setBusyWaitMs(int ms) { m_busyWaitMs = ms; }
    // The longest sleep of the busy wait between two tries of a lock: another
    // workstation's writes may follow each other with gaps little longer.
    static constexpr int kLongestBusyStepMs = 10;
    // For the program's own background writer on another connection of the
    // base: called in this connection's busy wait, with the longest it may
    // take, before the wait sleeps. It keeps the writer from beginning
    // another write until this connection's statement has gone on, and
    // returns true once a write of the writer's under way has ended (the
    // lock is then tried again at once), false when none was under way.
    void setOwnWriterWait(std::function<bool(int maxMs)> wait) { m_ownWriterWait = std::move(wait); }

    // Whether a write transaction that would begin while a statement of its
    // connection still reads fails with DbError (true: a fault of the code,
    // which the tests must meet) or is logged and begins anyway (false). True
    // in sanitized builds; test programs switch it on in their main().
    static void setStrictWriteBegin(bool strict);
    static bool strictWriteBegin();

    // The row-key watches of the table components on this connection.
    const std::shared_ptr<KeyWatches>& keyWatches() const { return m_keyWatches; }

    // The sibling database names that a SQL text qualifies tables with, as written.
    static QStringList siblingNamesIn(const QString& sql);
    // True for the base names of the sibling files this layer may attach.
    static bool isSiblingName(const QString& name);

private:
    friend class Transaction;
    friend class PreparedQuery;
    struct KeptQuery {
        QSqlQuery query;
        bool inUse = false;
    };
    // Binds `values` to the prepared `q` and runs it, failing as exec() does.
    void runQuery(QSqlQuery& q, const QVariantList& values);
    // Opens m_mainFile under m_connectionName and probes it. Throws DbError.
    void open();
    void makeRoomForAttach(const QStringList& keep);
    // SQLite's busy handler: sleeps in growing steps of up to kLongestBusyStepMs
    // (or waits for the own background writer's write) until kBusyWaitMs.
    static int busyWait(void* self, int count);
    // Ends a wait told through the busy notice.
    void waitOver();
    // A statement's error: busyText() for a lock held too long, else `text`.
    DbError statementError(const QSqlError& error, const QString& text) const;

    QSqlDatabase m_db;
    QString m_connectionName;
    OpenMode m_mode = OpenMode::Normal;
    QString m_mainFile;
    QString m_folder;
    QStringList m_attached;  // least recently used first
    int m_transactionDepth = 0;
    std::function<void(bool)> m_busyNotice;
    std::function<bool(int)> m_ownWriterWait;
    int m_busyWaitMs = kBusyWaitMs;
    qint64 m_busySince = 0;  // when the current wait began (ms since the epoch)
    bool m_busyTold = false;
    std::shared_ptr<KeyWatches> m_keyWatches = std::make_shared<KeyWatches>();
    std::unordered_map<QString, std::unique_ptr<KeptQuery>> m_kept;
};

// A query of Database::execPrepared(): read it as a QSqlQuery through ->.
class PreparedQuery {
public:
    PreparedQuery(PreparedQuery&& o) noexcept;
    PreparedQuery(const PreparedQuery&) = delete;
    PreparedQuery& operator=(const PreparedQuery&) = delete;
    PreparedQuery& operator=(PreparedQuery&&) = delete;
    ~PreparedQuery();
    QSqlQuery* operator->() { return m_query; }
    QSqlQuery& operator*() { return *m_query; }

private:
    friend class Database;
    PreparedQuery() = default;
    bool* m_inUse = nullptr;          // the kept query's mark, or null
    std::optional<QSqlQuery> m_own;   // when the kept one is in use
    QSqlQuery* m_query = nullptr;
};

// All-or-nothing work on a Database: rolls back unless commit() was called.
// Attach the sibling databases the work needs before opening the transaction
// (pass those it writes here), since SQLite cannot attach inside one.
//
// A transaction that may write takes the write locks of the files it writes
// as it begins, before it reads anything, waiting for another workstation's
// write through the busy wait and its notice: SQLite refuses a read lock's
// upgrade at once, without the busy wait, while another connection writes.
// What it reads then stays true until it commits, so a check and the write
// that depends on it cannot interleave with another program's. Only the
// files it writes are locked: a commit of one file leaves a journal any
// client rolls back, while every further file locked would make the commit
// one across files, through a super-journal. A write transaction may not
// begin while a statement of the connection is still reading (DbError): its
// read lock would be the one SQLite refuses to upgrade.
//
// The outermost transaction decides: inside another one, either kind is a
// savepoint of it.
class Transaction {
public:
    enum class Lock {
        // No lock at the begin: for a transaction that only reads.
        Deferred,
        // ga.mdb's write lock, then those of the files in `attachFirst`.
        Immediate,
        // Only the write locks of the files in `attachFirst`: for a
        // transaction that writes sibling files and not ga.mdb.
        Attached,
    };
    explicit Transaction(Database& db, const QStringList& attachFirst = {}, Lock lock = Lock::Immediate);
    // A write into one file: a sibling's (`schema`) locks that file alone,
    // ga.mdb's (an empty schema) ga.mdb, as every write does.
    static Transaction writingFile(Database& db, const QString& schema);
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
