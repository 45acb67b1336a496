#include "database.h"

#include "platform/db/filelayer.h"
#include "platform/db/sqlitehandle.h"
#include "platform/db/unicodelike.h"

#include <QDate>
#include <QDateTime>
#include <QThread>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <optional>
#include <utility>
#include <vector>

#include <sqlite3.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zav::db {

namespace {

#ifdef ZAV_STRICT_WRITE_BEGIN
std::atomic<bool> strictWriteBeginCheck{true};
#else
std::atomic<bool> strictWriteBeginCheck{false};
#endif

QString newConnectionName()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("zav-db-%1").arg(++counter);
}

// A file URI that opens an existing file read-write and never creates it.
QString existingFileUri(const QString& absolutePath)
{
    return QStringLiteral("file:") + QString::fromLatin1(QUrl::toPercentEncoding(absolutePath, "/"))
           + QStringLiteral("?mode=rw");
}

// The spelling the set-up step gives a sibling file, whatever case the SQL used.
QString canonicalSiblingName(const QString& name)
{
    const QString lower = name.toLower();
    if (lower == u"gap")
        return QStringLiteral("gaP");
    if (lower == u"gabak")
        return QStringLiteral("gaBak");
    if (lower == u"gapicdefault")
        return QStringLiteral("gaPicDefault");
    return QStringLiteral("gaPic") + lower.mid(5);
}

// SQLite's primary result code of a failed call, -1 when it gave none.
int primaryCode(const QSqlError& error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xFF;
    return ok ? code : -1;
}

// The problem behind a failed SQLite call, when it is one the user can act on.
std::optional<FileProblem> problemOf(const QSqlError& error)
{
    switch (primaryCode(error)) {
    case SQLITE_CORRUPT:
        return FileProblem::Damaged;
    case SQLITE_NOTADB:
        return FileProblem::Foreign;
    case SQLITE_READONLY:
        return FileProblem::ReadOnly;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return FileProblem::Locked;
    default:
        return std::nullopt;
    }
}

QString accountName(uid_t uid)
{
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[1024];
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(uid);
}

QString groupName(gid_t gid)
{
    struct group entry {};
    struct group* found = nullptr;
    char buffer[4096];
    if (::getgrgid_r(gid, &entry, buffer, sizeof buffer, &found) == 0 && found)
        return QString::fromLocal8Bit(found->gr_name);
    return QString::number(gid);
}

// True for a name SQLite gives a rollback journal ("<file>-journal") or a
// super-journal ("<file>-mj" and nine hex digits) in a database folder.
bool isJournalFileName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^.+(-journal|-mj[0-9A-Fa-f]{9})$"));
    return pattern.match(name).hasMatch();
}

// The journals in the folder of `file` that this account may not read and write, the one
// of `file` first: a program killed while writing leaves its journals (those
// of every database of a commit across files, and its super-journal), and
// where the folder has no setgid bit they have its account's primary group.
// Any of them may keep `file` from being read: SQLite rolls back a commit
// across files through all of them.
struct BlockingJournal {
    QString path;
    struct stat st;
};
std::vector<BlockingJournal> blockingJournals(const QString& file)
{
    const QFileInfo info(file);
    const QString own = info.fileName() + QStringLiteral("-journal");
    QStringList names = QDir(info.absolutePath()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    names.erase(std::remove_if(names.begin(), names.end(), [](const QString& n) { return !isJournalFileName(n); }),
                names.end());
    std::stable_partition(names.begin(), names.end(), [&](const QString& n) { return n == own; });
    std::vector<BlockingJournal> blocking;
    for (const QString& n : names) {
        const QString journal = QDir::toNativeSeparators(QDir(info.absolutePath()).filePath(n));
        const QByteArray name = QFile::encodeName(journal);
        BlockingJournal found{journal, {}};
        if (::lstat(name.constData(), &found.st) == 0 && S_ISREG(found.st.st_mode)
            && ::faccessat(AT_FDCWD, name.constData(), R_OK | W_OK, AT_EACCESS) != 0)
            blocking.push_back(found);
    }
    return blocking;
}

// The journals beside `file` that this account may not use, when a failure
// with SQLite's primary `code` may come from them. SQLite then says no more
// than "unable to open database file"; the message names each journal, its
// owner and group, and what mends it: the group of the database, which every
// account of the office shares. `failedTo` is what could not be done to the
// database ("geöffnet").
std::optional<QString> refusedJournalText(const QString& file, int code,
                                          const QString& failedTo = QStringLiteral("geöffnet"))
{
    if (code != SQLITE_CANTOPEN && code != SQLITE_READONLY && code != SQLITE_IOERR && code != SQLITE_PERM)
        return std::nullopt;
    const std::vector<BlockingJournal> blocking = blockingJournals(file);
    if (blocking.empty())
        return std::nullopt;
    struct stat database {};
    const QString office = ::stat(QFile::encodeName(file).constData(), &database) == 0 ? groupName(database.st_gid)
                                                                                         : QStringLiteral("GRUPPE");
    const QString lead = QStringLiteral("Die Datenbank \"%1\" kann nicht %2 werden")
                             .arg(QDir::toNativeSeparators(file), failedTo);
    const QString mend = QStringLiteral(
        "Das ändert nichts an %1 Inhalt und ist auch sicher, während Programme laufen. Damit es nicht wieder "
        "vorkommt, erhält der Datenbankordner das setgid-Bit (chmod g+s).");
    const BlockingJournal& first = blocking.front();
    if (blocking.size() == 1 && first.path == QDir::toNativeSeparators(file + QStringLiteral("-journal")))
        return lead
               + QStringLiteral(": ihr Journal \"%1\" (Besitzer %2, Gruppe %3) darf dieses Benutzerkonto nicht lesen "
                                "und schreiben. Ein Programm wurde beim Schreiben beendet und hat es so "
                                "hinterlassen.\n\n"
                                "Der Besitzer des Journals oder ein Administrator gibt ihm die Gruppe der Datenbank "
                                "und Schreibrecht für die Gruppe:\n"
                                "chgrp %4 \"%1\"; chmod g+rw \"%1\"\n")
                     .arg(first.path, accountName(first.st.st_uid), groupName(first.st.st_gid), office)
               + mend.arg(QStringLiteral("seinem"));
    QString list;
    QString quoted;
    for (const BlockingJournal& j : blocking) {
        list += QStringLiteral("\"%1\" (Besitzer %2, Gruppe %3)\n")
                    .arg(j.path, accountName(j.st.st_uid), groupName(j.st.st_gid));
        quoted += QStringLiteral(" \"%1\"").arg(j.path);
    }
    const bool one = blocking.size() == 1;
    return lead
           + (one ? QStringLiteral(": dieses Journal im Datenbankordner darf dieses Benutzerkonto nicht lesen und "
                                   "schreiben:\n")
                  : QStringLiteral(": diese Journale im Datenbankordner darf dieses Benutzerkonto nicht lesen und "
                                   "schreiben:\n"))
           + list
           + (one ? QStringLiteral("Ein Programm wurde beim Schreiben beendet und hat es so hinterlassen.\n\n"
                                   "Der Besitzer des Journals oder ein Administrator gibt ihm die Gruppe der "
                                   "Datenbank und Schreibrecht für die Gruppe:\n")
                  : QStringLiteral("Ein Programm wurde beim Schreiben beendet und hat sie so hinterlassen.\n\n"
                                   "Der Besitzer der Journale oder ein Administrator gibt ihnen die Gruppe der "
                                   "Datenbank und Schreibrecht für die Gruppe:\n"))
           + QStringLiteral("chgrp %1%2; chmod g+rw%2\n").arg(office, quoted)
           + mend.arg(one ? QStringLiteral("seinem") : QStringLiteral("ihrem"));
}

// What a running program's failed read or write could not do.
const QString kReadWriteText = QStringLiteral("gelesen oder geschrieben");

QString walText(const QString& file)
{
    return QStringLiteral("Die Datenbank \"%1\" ist im WAL-Modus gespeichert. So kann das Programm Änderungen an "
                          "mehreren Dateien nicht sicher gemeinsam speichern, darum schreibt es nichts hinein. Es "
                          "stellt die Datei beim Öffnen selbst um, doch das geht nur, solange kein anderes Programm "
                          "sie geöffnet hat.\n\n"
                          "Beenden Sie das Programm an jedem anderen Arbeitsplatz einmal und starten Sie es hier "
                          "erneut.")
        .arg(QDir::toNativeSeparators(file));
}

}  // namespace

std::optional<QString> walRefusalText(sqlite3* h)
{
    for (int i = 0; const char* schema = sqlite3_db_name(h, i); ++i) {
        if (i != 1 && NeedsWal(h, schema))  // 1 is `temp`
            return walText(QString::fromUtf8(sqlite3_db_filename(h, schema)));
    }
    return std::nullopt;
}

namespace {

// Throws what a failed open, probe or attach of `file` means for the user: a
// journal this account may not use, a problem with the file itself, else
// SQLite's own text after "kann nicht <failedTo> werden".
[[noreturn]] void throwFileFailure(const QString& file, const QSqlError& error, const QString& failedTo)
{
    if (const std::optional<QString> journal = refusedJournalText(file, primaryCode(error)))
        throw DbError(*journal);
    if (const std::optional<FileProblem> problem = problemOf(error))
        throw DbFileError(*problem, file);
    throw DbError(QStringLiteral("Die Datenbank \"%1\" kann nicht %2 werden: %3").arg(file, failedTo, error.text()));
}

// The checks of checkDatabaseFile; a new file that is being filled may be empty.
void checkFile(const QString& path, bool allowEmpty)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw DbFileError(FileProblem::Missing, path);
    if (!info.isFile())
        throw DbFileError(FileProblem::NotAFile, path);
    if (!allowEmpty && info.size() == 0)
        throw DbFileError(FileProblem::Empty, path);
    if (!info.isWritable())
        throw DbFileError(FileProblem::ReadOnly, path);
    if (!QFileInfo(info.absolutePath()).isWritable())
        throw DbFileError(FileProblem::FolderReadOnly, path);
}

// The error of a failed call on a connection of SQLite's own, as Qt's driver gives it.
QSqlError sqliteError(sqlite3* h, int code)
{
    return QSqlError(QString(), QString::fromUtf8(h ? sqlite3_errmsg(h) : sqlite3_errstr(code)),
                     QSqlError::StatementError, QString::number(code));
}

// How long setting a file back from WAL mode waits to hold it alone.
constexpr int kLeaveWalWaitMs = 1'000;

// Sets the database `file` back to the rollback journal when SQLite would
// use it in WAL mode (NeedsWal); true when it did. A commit across files is
// atomic only with the rollback journal, and SQLite keeps the mode in the
// file, so a file in WAL mode (from another tool, an old backup, or switched
// while the program runs) would stay so and pass it on to copies. The file
// layer has no shared memory for WAL, so a connection of its own reads the
// file holding it alone (exclusive locking mode): its WAL is written into
// it and removed, the header says rollback journal again, and the close
// gives the file up. While another program has it open in WAL it cannot be
// held alone, and nothing may be read or written then (DbError).
bool setRollbackJournal(const QString& file)
{
    sqlite3* h = nullptr;
    struct Close {
        sqlite3*& h;
        ~Close() { sqlite3_close_v2(h); }
    } close{h};
    const int opened = sqlite3_open_v2(existingFileUri(file).toUtf8().constData(), &h,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI, nullptr);
    if (opened != SQLITE_OK)
        throwFileFailure(file, sqliteError(h, opened), QStringLiteral("geöffnet"));
    sqlite3_extended_result_codes(h, 1);
    if (!NeedsWal(h, "main"))
        return false;
    // Another workstation setting the file back holds it a moment; a program
    // that keeps it open in WAL is not waited for.
    sqlite3_busy_timeout(h, kLeaveWalWaitMs);
    sqlite3_exec(h, "PRAGMA main.locking_mode = EXCLUSIVE", nullptr, nullptr, nullptr);
    const int read = sqlite3_exec(h, "SELECT count(*) FROM main.sqlite_master", nullptr, nullptr, nullptr);
    if (read != SQLITE_OK) {
        const int code = read & 0xFF;
        if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
            throw DbError(walText(file));
        throwFileFailure(file, sqliteError(h, read), QStringLiteral("gelesen"));
    }
    QByteArray mode;
    sqlite3_exec(
        h, "PRAGMA main.journal_mode = DELETE",
        [](void* out, int, char** values, char**) {
            *static_cast<QByteArray*>(out) = QByteArray(values[0] ? values[0] : "").toLower();
            return 0;
        },
        &mode, nullptr);
    if (mode != "delete")
        throw DbError(walText(file));
    return true;
}

bool isIdentStart(QChar c) { return c.isLetter() || c == u'_'; }
bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

}  // namespace

bool LeaveWal(sqlite3* h)
{
    bool met = false;
    for (int i = 0; const char* schema = sqlite3_db_name(h, i); ++i) {
        if (i != 1 && NeedsWal(h, schema)) {  // 1 is `temp`
            met = true;
            setRollbackJournal(QString::fromUtf8(sqlite3_db_filename(h, schema)));
        }
    }
    return met;
}

DbFileError::DbFileError(FileProblem problem, const QString& file)
    : DbError(text(problem, file)), m_problem(problem), m_file(file)
{
}

QString DbFileError::text(FileProblem problem, const QString& file)
{
    const QString path = QDir::toNativeSeparators(file);
    switch (problem) {
    case FileProblem::Missing:
        return QStringLiteral("Die Datenbank \"%1\" wurde nicht gefunden.").arg(path);
    case FileProblem::NotAFile:
        return QStringLiteral("\"%1\" ist keine Datenbankdatei.").arg(path);
    case FileProblem::Empty:
        return QStringLiteral("Die Datei %1 ist leer.").arg(path);
    case FileProblem::Damaged:
        return QStringLiteral("Die Datei %1 ist beschädigt.").arg(path);
    case FileProblem::Foreign:
        return QStringLiteral("Die Datei %1 ist keine Datenbank dieses Programms.").arg(path);
    case FileProblem::ReadOnly:
        return QStringLiteral("Die Datei %1 ist schreibgeschützt.").arg(path);
    case FileProblem::FolderReadOnly:
        return QStringLiteral("Die Datei %1 kann nicht geändert werden: ihr Ordner %2 ist schreibgeschützt. Beim "
                              "Schreiben legt das Programm neben der Datei ein Journal an, darum muss der Ordner "
                              "beschreibbar sein.")
            .arg(path, QDir::toNativeSeparators(QFileInfo(file).absolutePath()));
    case FileProblem::Locked:
        return QStringLiteral("Die Datei %1 ist von einem anderen Programm gesperrt.").arg(path);
    }
    return path;
}

void checkDatabaseFile(const QString& path)
{
    checkFile(QFileInfo(path).absoluteFilePath(), /*allowEmpty=*/false);
}

Database::Database(const QString& mainFile, OpenMode mode) : m_mode(mode)
{
    const QFileInfo info(mainFile);
    m_mainFile = info.absoluteFilePath();
    m_folder = info.absolutePath();
    checkFile(m_mainFile, /*allowEmpty=*/true);

    m_connectionName = newConnectionName();
    open();
}

void Database::open()
{
    InstallFileLayer();
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    m_db.setDatabaseName(existingFileUri(m_mainFile));
    m_db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000"));
    auto dropConnection = [this] {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
    };
    if (!m_db.open()) {
        const QSqlError error = m_db.lastError();
        dropConnection();
        throwFileFailure(m_mainFile, error, QStringLiteral("geöffnet"));
    }
    // SQLite reads the header only on first use, so a foreign, damaged or
    // locked file shows up here.
    std::optional<QSqlError> failed;
    {
        QSqlQuery probe(m_db);
        // With the schema writable SQLite reads a file shorter than its header says.
        if (m_mode == OpenMode::Salvage && !probe.exec(QStringLiteral("PRAGMA writable_schema = ON")))
            failed = probe.lastError();
    }
    // A file in WAL mode cannot be read through the file layer: set back first.
    if (!failed) {
        try {
            if (NeedsWal(*static_cast<sqlite3**>(m_db.driver()->handle().data()), "main"))
                setRollbackJournal(m_mainFile);
        } catch (...) {
            dropConnection();
            throw;
        }
    }
    if (!failed) {
        QSqlQuery probe(m_db);
        if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
            failed = probe.lastError();
    }
    if (failed) {
        dropConnection();
        throwFileFailure(m_mainFile, *failed, QStringLiteral("gelesen"));
    }
    auto* handle = *static_cast<sqlite3**>(m_db.driver()->handle().data());
    if (!handle || !installUnicodeLike(handle)) {
        dropConnection();
        throw DbError(QStringLiteral("Die Datenbank \"%1\" kann nicht eingerichtet werden.").arg(m_mainFile));
    }
    // SQLite quietly opens a file it may not write read-only.
    if (sqlite3_db_readonly(handle, "main") == 1) {
        dropConnection();
        throw DbFileError(FileProblem::ReadOnly, m_mainFile);
    }
    sqlite3_busy_handler(handle, &Database::busyWait, this);
    m_keyWatches->install(handle);
    // SQLite's 2 MB page cache is smaller than what an import of a statement
    // touches in the bookings and their indexes; it then writes pages out in
    // the middle of the transaction. Memory only; other workstations' commits
    // still empty it.
    sqlite3_exec(handle, "PRAGMA main.cache_size = -32768", nullptr, nullptr, nullptr);
    // A row written with triggers keeps the prior state of every page it
    // touches for a possible abort; with the bookings' indexes that passes the
    // 64 KB SQLite keeps in memory and each row went through a file in /var/tmp.
    // The connection's own tables stay in memory too: a report click rewrites
    // the working photo table (megabytes), and a deleted photo's bytes would
    // lie in that file on disk. Set before any temp object exists, since a
    // change drops them all.
    sqlite3_exec(handle, "PRAGMA temp_store = MEMORY", nullptr, nullptr, nullptr);
}

void Database::setStrictWriteBegin(bool strict)
{
    strictWriteBeginCheck = strict;
}

bool Database::strictWriteBegin()
{
    return strictWriteBeginCheck;
}

QString Database::busyText()
{
    return QStringLiteral("Die Datenbank wird gerade von einem anderen Arbeitsplatz beschrieben. Der Vorgang wurde "
                          "abgebrochen, nichts davon wurde gespeichert. Bitte versuchen Sie es gleich noch einmal.");
}

int Database::busyWait(void* self, int count)
{
    auto* db = static_cast<Database*>(self);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (count == 0)
        db->m_busySince = now;
    const qint64 waited = now - db->m_busySince;
    if (waited >= db->m_busyWaitMs)
        return 0;
    if (waited >= kBusyNoticeMs && !db->m_busyTold && db->m_busyNotice) {
        db->m_busyTold = true;
        try {
            db->m_busyNotice(true);
        } catch (...) {
            // a notice that fails must not unwind through SQLite
        }
    }
    const qint64 left = db->m_busyWaitMs - waited;
    if (db->m_ownWriterWait) {
        try {
            if (db->m_ownWriterWait(int(std::min<qint64>(left, 100))))
                return 1;
        } catch (...) {
        }
    }
    // Short steps: a longer sleep would miss the gaps between another
    // workstation's writes again and again.
    static constexpr int kSteps[] = {1, 2, 5, kLongestBusyStepMs};
    const int step = kSteps[std::min<std::size_t>(std::size_t(count), std::size(kSteps) - 1)];
    QThread::msleep(ulong(std::min<qint64>(step, left)));
    return 1;
}

void Database::waitOver()
{
    if (!m_busyTold)
        return;
    m_busyTold = false;
    if (m_busyNotice) {
        try {
            m_busyNotice(false);
        } catch (...) {
        }
    }
}

namespace {

sqlite3* connectionHandle(const QSqlDatabase& db)
{
    if (!db.isOpen())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

// The file layer refuses a file that SQLite would use in WAL mode (another
// program may switch one at any time); the program sets it back to the
// rollback journal, or refuses it with the same message as at the open.

// The path of the database `schema` of `db`'s connection.
QString fileOf(const Database& db, const QString& schema)
{
    return schema == u"main" ? db.mainFile() : QDir(db.folder()).absoluteFilePath(schema + QStringLiteral(".mdb"));
}

// The databases of the connection that SQLite would use in WAL mode.
QStringList walSchemas(const QSqlDatabase& connection)
{
    QStringList schemas;
    sqlite3* h = connectionHandle(connection);
    for (int i = 0; const char* schema = h ? sqlite3_db_name(h, i) : nullptr; ++i) {
        if (i != 1 && NeedsWal(h, schema))  // 1 is `temp`
            schemas << QString::fromUtf8(schema);
    }
    return schemas;
}

// Sets every database of the connection that is in WAL mode back (DbError
// while another program keeps one so); true when there was one.
bool leaveWalWhereNeeded(Database& db)
{
    const QStringList schemas = walSchemas(db.sql());
    for (const QString& schema : schemas)
        setRollbackJournal(fileOf(db, schema));
    return !schemas.isEmpty();
}

// After a statement failed with SQLite's `code`: true when it met a file in
// WAL mode and has set it back, so the statement may run again. Inside a
// transaction, which cannot set a file back, the file is refused.
bool metWal(Database& db, int code)
{
    if ((code & 0xFF) != SQLITE_CANTOPEN)
        return false;
    const QStringList schemas = walSchemas(db.sql());
    if (schemas.isEmpty())
        return false;
    if (db.holdsTransaction())
        throw DbError(walText(fileOf(db, schemas.front())));
    return leaveWalWhereNeeded(db);
}

}  // namespace

DbError Database::statementError(const QSqlError& error, const QString& text) const
{
    if (problemOf(error) == FileProblem::Locked)
        return DbError(busyText());
    if (primaryCode(error) == SQLITE_CANTOPEN)
        if (const QStringList schemas = walSchemas(m_db); !schemas.isEmpty())
            return DbError(walText(fileOf(*this, schemas.front())));
    if (const std::optional<QString> journal = refusedJournalText(m_mainFile, primaryCode(error), kReadWriteText))
        return DbError(*journal);
    return DbError(text);
}

void Database::close()
{
    if (m_transactionDepth > 0)
        throw DbError(QStringLiteral("Die Datenbank \"%1\" kann während einer Transaktion nicht geschlossen werden.")
                          .arg(m_mainFile));
    m_kept.clear();
    if (m_db.isOpen())
        m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
    m_attached.clear();
    m_keyWatches->newGeneration();
}

void Database::reopen()
{
    if (isOpen())
        return;
    if (!QFileInfo(m_mainFile).isFile())
        throw DbError(QStringLiteral("Die Datenbank \"%1\" wurde nicht gefunden.").arg(m_mainFile));
    open();
}

bool Database::isOpen() const
{
    return m_db.isOpen();
}

Database::~Database()
{
    m_kept.clear();
    if (m_db.isOpen()) {
        if (m_transactionDepth > 0)
            m_db.rollback();
        m_db.close();
    }
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

bool Database::isSiblingName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^ga(p|bak|picdefault|pic[0-9]+)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(name).hasMatch();
}

QStringList Database::siblingNamesIn(const QString& sql)
{
    QStringList names;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c == u'\'') {  // string literal, '' inside
            ++i;
            while (i < n) {
                if (sql[i] == u'\'') {
                    if (i + 1 < n && sql[i + 1] == u'\'') {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            ++i;
            continue;
        }
        QString ident;
        if (c == u'"' || c == u'[') {
            const QChar close = c == u'"' ? u'"' : u']';
            const qsizetype end = sql.indexOf(close, i + 1);
            if (end < 0)
                break;
            ident = sql.mid(i + 1, end - i - 1);
            i = end + 1;
        } else if (isIdentStart(c) && (i == 0 || !isIdentChar(sql[i - 1]))) {
            const qsizetype start = i;
            while (i < n && isIdentChar(sql[i]))
                ++i;
            ident = sql.mid(start, i - start);
        } else {
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < n && sql[j].isSpace())
            ++j;
        if (j < n && sql[j] == u'.' && isSiblingName(ident) && !names.contains(ident, Qt::CaseInsensitive))
            names << ident;
    }
    return names;
}

bool Database::isAttached(const QString& baseName) const
{
    return m_attached.contains(baseName, Qt::CaseInsensitive);
}

void Database::makeRoomForAttach(const QStringList& keep)
{
    while (m_attached.size() >= kMaxAttached) {
        const auto victim = std::find_if(m_attached.cbegin(), m_attached.cend(), [&](const QString& name) {
            return !keep.contains(name, Qt::CaseInsensitive);
        });
        if (victim == m_attached.cend())
            throw DbError(QStringLiteral("Zu viele Datenbanken gleichzeitig angebunden."));
        detach(*victim);
    }
}

void Database::attach(const QString& baseName, const QStringList& keep)
{
    // `temp`, the connection's own database of temporary tables, is always there.
    if (baseName.compare(u"temp", Qt::CaseInsensitive) == 0)
        return;
    if (!isSiblingName(baseName))
        throw DbError(QStringLiteral("\"%1\" ist keine Datenbank dieses Ordners.").arg(baseName));
    const QString name = canonicalSiblingName(baseName);
    if (isAttached(name)) {
        m_attached.removeAll(name);
        m_attached.append(name);  // most recently used last
        return;
    }
    const QString path = QDir(m_folder).absoluteFilePath(name + QStringLiteral(".mdb"));
    checkFile(path, /*allowEmpty=*/false);
    if (m_transactionDepth > 0)
        throw DbError(QStringLiteral("Die Datenbank \"%1\" kann während einer Transaktion nicht angebunden werden.")
                          .arg(path));
    makeRoomForAttach(keep);

    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("ATTACH DATABASE ? AS ") + quoteIdentifier(name));
    q.addBindValue(existingFileUri(path));
    // SQLite reads the schema of a file it attaches: one in WAL mode fails
    // through the file layer, and is set back first.
    if (!q.exec() && !(primaryCode(q.lastError()) == SQLITE_CANTOPEN && setRollbackJournal(path) && q.exec()))
        throwFileFailure(path, q.lastError(), QStringLiteral("angebunden"));
    // A foreign, damaged or locked file attaches fine and fails on first read.
    std::optional<QSqlError> failed;
    {
        QSqlQuery probe(m_db);
        if (!probe.exec(QStringLiteral("SELECT count(*) FROM ") + quoteIdentifier(name)
                        + QStringLiteral(".sqlite_master")))
            failed = probe.lastError();
    }
    auto* handle = *static_cast<sqlite3**>(m_db.driver()->handle().data());
    const bool readOnly = !failed && sqlite3_db_readonly(handle, name.toUtf8().constData()) == 1;
    if (failed || readOnly) {
        QSqlQuery(m_db).exec(QStringLiteral("DETACH DATABASE ") + quoteIdentifier(name));
        if (readOnly)
            throw DbFileError(FileProblem::ReadOnly, path);
        throwFileFailure(path, *failed, QStringLiteral("gelesen"));
    }
    m_attached.append(name);
    m_keyWatches->newAttachments();
}

void Database::detach(const QString& baseName)
{
    if (!isAttached(baseName))
        return;
    const QString name = canonicalSiblingName(baseName);
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("DETACH DATABASE ") + quoteIdentifier(name)))
        throw DbError(QStringLiteral("Die Datenbank \"%1\" kann nicht gelöst werden: %2")
                          .arg(name, q.lastError().text()));
    m_attached.removeAll(name);
    m_keyWatches->newAttachments();
}

bool Database::holdsTransaction() const
{
    if (m_transactionDepth > 0)
        return true;
    sqlite3* h = connectionHandle(m_db);
    return h && sqlite3_get_autocommit(h) == 0;
}

std::optional<QString> Database::openRead() const
{
    sqlite3* h = connectionHandle(m_db);
    if (!h)
        return std::nullopt;
    for (sqlite3_stmt* st = sqlite3_next_stmt(h, nullptr); st; st = sqlite3_next_stmt(h, st)) {
        if (sqlite3_stmt_busy(st))
            return QString::fromUtf8(sqlite3_sql(st));
    }
    return std::nullopt;
}

QString Database::heldLock() const
{
    if (holdsTransaction())
        return QStringLiteral("a database transaction");
    if (const std::optional<QString> sql = openRead())
        return QStringLiteral("a read not yet ended (\"%1\")").arg(sql->simplified());
    return {};
}

bool Database::mainFileIsDamaged()
{
    QSqlQuery check(m_db);
    if (!check.exec(QStringLiteral("PRAGMA main.quick_check(1)"))) {
        const std::optional<FileProblem> problem = problemOf(check.lastError());
        return problem == FileProblem::Damaged || problem == FileProblem::Foreign;
    }
    return !check.next() || check.value(0).toString() != u"ok";
}

QSqlQuery Database::exec(const QString& sql, const QVariantList& values)
{
    const QStringList names = siblingNamesIn(sql);
    for (const QString& name : names)
        attach(name, names);
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw statementError(q.lastError(), QStringLiteral("Datenbankfehler: %1").arg(q.lastError().text()));
    runQuery(q, values);
    return q;
}

void Database::runQuery(QSqlQuery& q, const QVariantList& values)
{
    for (int i = 0; i < values.size(); ++i) {
        QVariant value = storedValue(values[i]);
        // Qt's driver binds a text as UTF-16, from which SQLite takes a
        // leading U+FEFF off as a byte-order mark: given a mark of its own
        // for SQLite to take, the text is stored as it is, as the UTF-8 that
        // the tables' own writes bind. A null text stays NULL, as the driver
        // binds it.
        if (value.typeId() == QMetaType::QString && !value.toString().isNull())
            value = QString(QChar(0xFEFF)) + value.toString();
        q.bindValue(i, value);
    }
    bool done = q.exec();
    waitOver();
    // A file switched to WAL since: set back, then the statement again.
    if (!done && metWal(*this, primaryCode(q.lastError()))) {
        done = q.exec();
        waitOver();
    }
    if (!done)
        throw statementError(q.lastError(), QStringLiteral("Datenbankfehler: %1").arg(q.lastError().text()));
}

namespace {

// True when the statement's own result columns (those outside parentheses)
// hold "*" or "t.*": their number is then the table's, which another
// workstation's ALTER TABLE ... ADD COLUMN changes under a kept statement, and
// Qt's driver keeps reading as many as it found when it prepared it.
// "count(*)" and "a * b" are no such columns.
bool resultColumnsByStar(const QString& sql)
{
    const qsizetype n = sql.size();
    QString previous;  // the last token, upper-case; a quoted name or literal is "?"
    int depth = 0;
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        const QChar next = i + 1 < n ? sql[i + 1] : QChar();
        if (c.isSpace()) {
            ++i;
        } else if (c == u'-' && next == u'-') {
            while (i < n && sql[i] != u'\n')
                ++i;
        } else if (c == u'/' && next == u'*') {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
            const QChar close = c == u'[' ? QChar(u']') : c;
            ++i;
            while (i < n) {
                if (sql[i] != close) {
                    ++i;
                } else if (close != u']' && i + 1 < n && sql[i + 1] == close) {
                    i += 2;  // a doubled quote stands for itself
                } else {
                    ++i;
                    break;
                }
            }
            previous = QStringLiteral("?");
        } else if (c.isLetterOrNumber() || c == u'_' || c == u'$') {
            // A number takes its decimal point: "2.*3" multiplies.
            const bool number = c.isDigit();
            const qsizetype start = i;
            const auto inWord = [&](QChar w) {
                return w.isLetterOrNumber() || w == u'_' || w == u'$' || (number && w == u'.');
            };
            while (i < n && inWord(sql[i]))
                ++i;
            previous = sql.mid(start, i - start).toUpper();
        } else {
            if (c == u'(') {
                ++depth;
            } else if (c == u')') {
                --depth;
            } else if (c == u'*' && depth == 0) {
                static const QStringList before{QStringLiteral("SELECT"), QStringLiteral("DISTINCT"),
                                                QStringLiteral("ALL"), QStringLiteral("RETURNING"),
                                                QStringLiteral(","), QStringLiteral(".")};
                if (before.contains(previous))
                    return true;
            }
            previous = QString(c);
            ++i;
        }
    }
    return false;
}

}  // namespace

PreparedQuery Database::execPrepared(const QString& sql, const QVariantList& values)
{
    // Beyond this many texts the kept queries are dropped and kept anew.
    constexpr size_t kKept = 64;
    if (!m_kept.contains(sql) && resultColumnsByStar(sql))
        throw DbError(QStringLiteral("Datenbankfehler: Eine wiederholt ausgeführte Abfrage muss ihre Spalten einzeln "
                                     "nennen, nicht mit \"*\": %1")
                          .arg(sql));
    const QStringList names = siblingNamesIn(sql);
    for (const QString& name : names)
        attach(name, names);
    PreparedQuery prepared;
    auto it = m_kept.find(sql);
    if (it == m_kept.end() || it->second->inUse) {
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        if (!q.prepare(sql))
            throw statementError(q.lastError(), QStringLiteral("Datenbankfehler: %1").arg(q.lastError().text()));
        if (it == m_kept.end()) {
            if (m_kept.size() >= kKept)
                std::erase_if(m_kept, [](const auto& kept) { return !kept.second->inUse; });
            it = m_kept.emplace(sql, std::make_unique<KeptQuery>(KeptQuery{std::move(q), false})).first;
        } else {
            prepared.m_own.emplace(std::move(q));
        }
    }
    if (prepared.m_own) {
        prepared.m_query = &*prepared.m_own;
    } else {
        it->second->inUse = true;
        prepared.m_inUse = &it->second->inUse;
        prepared.m_query = &it->second->query;
    }
    runQuery(*prepared.m_query, values);
    return prepared;
}

PreparedQuery::PreparedQuery(PreparedQuery&& o) noexcept
    : m_inUse(std::exchange(o.m_inUse, nullptr)), m_own(std::move(o.m_own)),
      m_query(m_own ? &*m_own : std::exchange(o.m_query, nullptr))
{
    o.m_own.reset();
    o.m_query = nullptr;
}

PreparedQuery::~PreparedQuery()
{
    if (m_query)
        m_query->finish();
    if (m_inUse)
        *m_inUse = false;
}

void Database::run(Statement& statement, const QVariantList& values)
{
    sqlite3_stmt* st = RawStatement::of(statement);
    sqlite3_reset(st);
    for (int i = 0; i < values.size(); ++i)
        statement.bind(i + 1, storedValue(values[i]));
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    waitOver();
    if (rc != SQLITE_DONE) {
        // A file switched to WAL since: set back, then the statement again.
        bool again = false;
        try {
            again = metWal(*this, rc);
        } catch (...) {
            sqlite3_reset(st);
            throw;
        }
        if (again) {
            sqlite3_reset(st);
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            }
            waitOver();
        }
    }
    if (rc == SQLITE_DONE) {
        sqlite3_reset(st);
        return;
    }
    const QString text = QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(st)));
    sqlite3_reset(st);
    const int code = rc & 0xFF;
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
        throw DbError(busyText());
    if (code == SQLITE_CANTOPEN)
        if (const QStringList schemas = walSchemas(m_db); !schemas.isEmpty())
            throw DbError(walText(fileOf(*this, schemas.front())));
    if (const std::optional<QString> journal = refusedJournalText(m_mainFile, code, kReadWriteText))
        throw DbError(*journal);
    throw DbError(QStringLiteral("Datenbankfehler: %1").arg(text));
}

Transaction::Transaction(Database& db, const QStringList& attachFirst, Lock lock) : m_db(db)
{
    for (const QString& name : attachFirst)
        m_db.attach(name, attachFirst);
    if (m_db.m_transactionDepth == 0) {
        QStringList written;
        if (lock == Lock::Immediate)
            written << QStringLiteral("main");
        if (lock != Lock::Deferred)
            for (const QString& name : attachFirst)
                if (name.compare(u"temp", Qt::CaseInsensitive) != 0)
                    written << name;
        // A statement still reading holds the read lock that SQLite would
        // refuse to upgrade, at once, while another workstation writes.
        if (!written.isEmpty()) {
            if (const std::optional<QString> reading = m_db.openRead()) {
                const QString text = QStringLiteral("Datenbankfehler: Eine Änderung wurde begonnen, während die "
                                                    "Abfrage \"%1\" noch las. Es wurde nichts gespeichert.")
                                         .arg(reading->simplified());
                if (strictWriteBeginCheck)
                    throw DbError(text);
                qWarning("%s", text.toUtf8().constData());
            }
        }
        // Where a write begins: a file switched to WAL since the open is set
        // back, or the transaction refused, before anything is read.
        if (!m_db.holdsTransaction())
            leaveWalWhereNeeded(m_db);
        if (!m_db.m_db.transaction())
            throw DbError(QStringLiteral("Die Transaktion kann nicht begonnen werden: %1")
                              .arg(m_db.m_db.lastError().text()));
        // Each file's write lock through a write that changes nothing (with
        // auto-vacuum off, as the program's files are, the vacuum has no free
        // page to give back): it waits in the busy wait like any first write,
        // and takes that file alone. BEGIN IMMEDIATE would take every attached
        // file, and a commit of more than one file goes through a super-journal.
        for (const QString& schema : written) {
            std::optional<QSqlError> failed;
            {
                QSqlQuery take(m_db.m_db);
                if (!take.exec(QStringLiteral("PRAGMA %1.incremental_vacuum(1)").arg(quoteIdentifier(schema))))
                    failed = take.lastError();
            }
            m_db.waitOver();
            if (failed) {
                m_db.m_db.rollback();
                throw m_db.statementError(*failed, QStringLiteral("Die Transaktion kann nicht begonnen werden: %1")
                                                       .arg(failed->text()));
            }
        }
    } else {
        m_db.exec(QStringLiteral("SAVEPOINT zav_%1").arg(m_db.m_transactionDepth));
    }
    ++m_db.m_transactionDepth;
}

Transaction Transaction::writingFile(Database& db, const QString& schema)
{
    if (schema.isEmpty())
        return Transaction(db);
    return Transaction(db, {schema}, Lock::Attached);
}

Transaction::~Transaction()
{
    if (m_done)
        return;
    --m_db.m_transactionDepth;
    if (m_db.m_transactionDepth == 0) {
        m_db.m_db.rollback();
    } else {
        QSqlQuery q(m_db.m_db);
        q.exec(QStringLiteral("ROLLBACK TO SAVEPOINT zav_%1").arg(m_db.m_transactionDepth));
        q.exec(QStringLiteral("RELEASE SAVEPOINT zav_%1").arg(m_db.m_transactionDepth));
    }
}

void Transaction::commit()
{
    if (m_done)
        return;
    const int depth = m_db.m_transactionDepth - 1;
    if (depth == 0) {
        // A plain statement, since Qt's commit() drops SQLite's error code,
        // which tells a lock held by another workstation apart.
        QSqlQuery commit(m_db.m_db);
        const bool committed = commit.exec(QStringLiteral("COMMIT"));
        m_db.waitOver();
        if (!committed)
            throw m_db.statementError(commit.lastError(), QStringLiteral("Die Änderungen können nicht "
                                                                         "gespeichert werden: %1")
                                                              .arg(commit.lastError().text()));
    } else {
        m_db.exec(QStringLiteral("RELEASE SAVEPOINT zav_%1").arg(depth));
    }
    m_db.m_transactionDepth = depth;
    m_done = true;
}

TableRef TableRef::parse(const QString& qualified)
{
    const qsizetype dot = qualified.indexOf(u'.');
    if (dot < 0)
        return {QString(), qualified};
    TableRef ref{qualified.left(dot), qualified.mid(dot + 1)};
    if (ref.schema.compare(u"main", Qt::CaseInsensitive) == 0)
        ref.schema.clear();
    return ref;
}

QString TableRef::sql() const
{
    return schema.isEmpty() ? quoteIdentifier(table) : quoteIdentifier(schema) + u'.' + quoteIdentifier(table);
}

QString quoteIdentifier(const QString& name)
{
    QString quoted = name;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QVariant storedValue(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QDate: {
        const QDate date = value.toDate();
        return date.isValid() ? QVariant(date.toString(QStringLiteral("yyyy-MM-dd"))) : QVariant();
    }
    case QMetaType::QDateTime: {
        const QDateTime dateTime = value.toDateTime();
        return dateTime.isValid() ? QVariant(dateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))) : QVariant();
    }
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    default:
        return value;
    }
}

QStringList columnNames(Database& db, const QString& qualifiedTable)
{
    const TableRef ref = TableRef::parse(qualifiedTable);
    if (!ref.schema.isEmpty())
        db.attach(ref.schema);
    QSqlQuery q = db.exec(QStringLiteral("SELECT name FROM pragma_table_info(?, ?)"),
                          {ref.table, ref.schema.isEmpty() ? QStringLiteral("main") : ref.schema});
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    if (names.isEmpty())
        throw DbError(QStringLiteral("Die Tabelle \"%1\" gibt es nicht.").arg(qualifiedTable));
    return names;
}

namespace {

// The columns two tables share, matched by name ignoring case, in `to`'s order
// and spelling; `except` names columns to leave out (ignoring case).
QStringList sharedColumns(Database& db, const QString& from, const QString& to, const QStringList& except)
{
    const QStringList source = columnNames(db, from);
    QStringList shared;
    for (const QString& column : columnNames(db, to)) {
        if (source.contains(column, Qt::CaseInsensitive) && !except.contains(column, Qt::CaseInsensitive))
            shared << column;
    }
    return shared;
}

}  // namespace

QString insertSelectSql(Database& db, const QString& from, const QString& to, const QString& where,
                        const QStringList& except)
{
    const QStringList columns = sharedColumns(db, from, to, except);
    if (columns.isEmpty())
        throw DbError(QStringLiteral("Die Tabellen \"%1\" und \"%2\" haben keine gemeinsamen Spalten.").arg(from, to));
    QStringList quoted;
    for (const QString& c : columns)
        quoted << quoteIdentifier(c);
    const QString list = quoted.join(u", ");
    QString sql = QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3")
                      .arg(TableRef::parse(to).sql(), list, TableRef::parse(from).sql());
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    return sql;
}

}  // namespace zav::db
