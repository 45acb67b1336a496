#pragma once

// The lock on a base: every running program holds a shared lock on the file
// "ga.mdb.lock" beside its main database for as long as it has the base
// open; work that replaces the database file (the repair) takes it
// exclusively, which it gets only while no other program holds it. The locks
// are POSIX record locks, the kind SQLite itself relies on, so they hold
// across the workstations of a shared folder too.
//
// Record locks belong to the process, and closing any descriptor of the file
// drops all of them: one descriptor per lock file serves every holder of the
// process (and a second, writable one beside it where the first could only be
// opened for reading, kept as long as the first). A holder that wants the
// lock exclusively and already holds it shared (the repairing program)
// converts its own lock.
//
// The lock is tied to the database too: the same lock, shared or exclusive,
// is held as an open-file-description lock on one byte of the main database
// that SQLite never uses (in its lock-byte page), through a descriptor of the
// process's own. A lock file deleted while programs run (a user tidying the
// folder, a restore that empties it) and made anew then still keeps a repair
// out. The lock file is taken first, then the database. Where the kernel or
// file system refuses this process such locks, it asks the kernel whether
// another program's lock on the byte keeps it out (a classic F_GETLK, which
// takes nothing): a repair elsewhere keeps a start out, any program a
// repair; where nobody holds such locks, the lock file alone holds the base.
// The database's descriptor, whatever its lock, is closed only when the
// process holds the lock no more, after its connections are closed: closing
// it drops every record lock the process holds on the file, SQLite's included.
//
// The base folder is shared between user accounts: the lock file is opened
// read-write where allowed and read-only otherwise, and a new one takes the
// modes and group (and, made by root, the owner) of the main database.

#include <QString>

#include <functional>

namespace zav::db {

// The lock file of the base whose main database is `mainFile`.
QString BaseLockFile(const QString& mainFile);

// A shared lock for the life of the object. Throws DbError when another
// program holds the base exclusively (it is being repaired), and when the
// lock file cannot be made, opened or locked, naming it and the cause: a
// program without the lock would not stop a repair replacing the file under it.
class SharedBaseLock {
public:
    explicit SharedBaseLock(const QString& mainFile);
    ~SharedBaseLock();
    SharedBaseLock(const SharedBaseLock&) = delete;
    SharedBaseLock& operator=(const SharedBaseLock&) = delete;

private:
    QString m_file;
};

// The exclusive lock, taken without waiting. Throws DbError when another
// program has the base open (holds the lock) or the lock file cannot be made.
// Given back at the end, to the shared lock when this process holds one.
class ExclusiveBaseLock {
public:
    explicit ExclusiveBaseLock(const QString& mainFile);
    ~ExclusiveBaseLock();
    ExclusiveBaseLock(const ExclusiveBaseLock&) = delete;
    ExclusiveBaseLock& operator=(const ExclusiveBaseLock&) = delete;

    // For the work that puts a new main database in place (the repair):
    // `replacement` is locked exclusively before `rename` moves it onto the
    // main database, so that the file at the path is never without the
    // lock; then the lock leaves the old file. Call it while no connection of
    // this process has the main database open. Throws DbError when the
    // replacement cannot be locked (nothing is renamed), and what `rename` throws.
    void replaceDatabase(const QString& replacement, const std::function<void()>& rename);

private:
    QString m_file;
    QString m_mainFile;
};

// The refusal of the exclusive lock.
inline constexpr char16_t kBaseOpenElsewhereText[] =
    u"Die Datenbank ist noch an anderen Arbeitsplätzen geöffnet. Bitte beenden Sie das Programm an allen anderen "
    u"Arbeitsplätzen und versuchen Sie es dann erneut.";
// The refusal of the shared lock.
inline constexpr char16_t kBaseBeingRepairedText[] =
    u"Die Datenbank wird gerade an einem anderen Arbeitsplatz repariert. Bitte starten Sie das Programm danach erneut.";

}  // namespace zav::db
