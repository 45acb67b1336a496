#include "platform/db/baselock.h"

#include "platform/base/recordlock.h"
#include "platform/base/sharedaccess.h"
#include "platform/db/database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zav::db {

namespace {

// The byte of the main database the lock holds: in SQLite's lock-byte page
// (from 1 GiB on, never read or written), past the bytes SQLite locks there.
constexpr off_t kDatabaseByte = 0x40000800;
constexpr int kAttempts = 20;

struct Held {
    int fd = -1;          // read-write where the file allows it, else read-only
    bool writable = false;
    // The writable descriptor the exclusive lock needs beside a read-only
    // one. Kept while this process holds any lock on the file: closing a
    // descriptor of the file would drop them all.
    int writeFd = -1;
    // The main database itself, opened for writing, with the same lock on
    // kDatabaseByte for its open file description: a lock file deleted and
    // made anew does not let a repair in while this program runs. Kept where
    // such locks are refused too, and closed only once nobody here holds the
    // lock, after the connections: closing it drops the record locks SQLite
    // of this process holds on the file.
    int databaseFd = -1;
    int shared = 0;
    int exclusive = 0;
};

QMutex& registryMutex()
{
    static QMutex mutex;
    return mutex;
}

QHash<QString, Held>& registry()
{
    static QHash<QString, Held> held;
    return held;
}

bool setLock(int fd, short type)
{
    return TrySetRecordLock(fd, F_SETLK, type, 0, 0) == 0;  // the whole file
}

QString systemError(int cause) { return QString::fromLocal8Bit(std::strerror(cause)); }

enum class Lock { Taken, Refused, Failed, Unsupported };

// The lock on the database byte, for the open file description of `fd`.
Lock lockDatabaseByte(int fd, short type)
{
    const int cause = TrySetRecordLock(fd, F_OFD_SETLK, type, kDatabaseByte, 1);
    if (cause == 0)
        return Lock::Taken;
    if (cause == EAGAIN || cause == EACCES)
        return Lock::Refused;
    // A kernel or file system without such locks: the lock file alone holds the base.
    return cause == EINVAL || cause == ENOSYS || cause == EOPNOTSUPP ? Lock::Unsupported : Lock::Failed;
}

// True when `path` names the file open on `fd`.
bool isFileAt(int fd, const QByteArray& path)
{
    struct stat open {};
    struct stat named {};
    return ::fstat(fd, &open) == 0 && ::stat(path.constData(), &named) == 0 && open.st_dev == named.st_dev
           && open.st_ino == named.st_ino;
}

// Opens the lock file, made where it is missing: read-write where allowed,
// read-only otherwise (a shared lock needs no more). A new file takes the
// modes and group of the main database rather than its maker's umask and
// primary group, so that every user account that works on the base can lock
// it. -1 with errno set on failure.
int openLockFile(const QString& file, const QString& mainFile, bool* writable)
{
    const QByteArray name = QFile::encodeName(file);
    *writable = true;
    int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
        TakeAccessOf(fd, mainFile, 0666);
        return fd;
    }
    if (errno != EEXIST)
        return -1;
    fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
    if (fd >= 0 || (errno != EACCES && errno != EPERM && errno != EROFS))
        return fd;
    *writable = false;
    return ::open(name.constData(), O_RDONLY | O_CLOEXEC);
}

// Drops the entry when nobody holds it any more (the descriptors' close ends the lock).
void release(const QString& file)
{
    Held& h = registry()[file];
    if (h.shared == 0 && h.exclusive == 0) {
        if (h.fd >= 0)
            ::close(h.fd);
        if (h.writeFd >= 0)
            ::close(h.writeFd);
        if (h.databaseFd >= 0)
            ::close(h.databaseFd);
        registry().remove(file);
    }
}

DbError cannotLock(const QString& file, int cause)
{
    return DbError(QStringLiteral("Die Sperrdatei \"%1\" kann nicht gesperrt werden: %2")
                       .arg(QDir::toNativeSeparators(file), systemError(cause)));
}

DbError cannotLockDatabase(const QString& mainFile, int cause)
{
    return DbError(QStringLiteral("Die Datenbank \"%1\" kann nicht gesperrt werden: %2")
                       .arg(QDir::toNativeSeparators(mainFile), systemError(cause)));
}

DbError cannotOpen(const QString& file, int cause)
{
    const QString text = QFileInfo::exists(file) ? QStringLiteral("Die Sperrdatei \"%1\" kann nicht geöffnet werden: %2")
                                                 : QStringLiteral("Die Sperrdatei \"%1\" kann nicht angelegt werden: %2");
    return DbError(text.arg(QDir::toNativeSeparators(file), systemError(cause)));
}

// Opens the lock file into `h` and locks it (`type`), again where the file
// was deleted or replaced before it was locked. Throws as the constructors say.
void holdLockFile(Held& h, const QString& file, const QString& mainFile, short type)
{
    const QByteArray name = QFile::encodeName(file);
    for (int attempt = 0;; ++attempt) {
        h.fd = openLockFile(file, mainFile, &h.writable);
        if (h.fd < 0) {
            const int cause = errno;
            release(file);
            throw cannotOpen(file, cause);
        }
        if (type == F_WRLCK && !h.writable) {
            h.writeFd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
            if (h.writeFd < 0) {
                const int cause = errno;
                release(file);
                throw DbError(QStringLiteral("Die Sperrdatei \"%1\" kann nicht zum Schreiben geöffnet werden: %2")
                                  .arg(QDir::toNativeSeparators(file), systemError(cause)));
            }
        }
        if (!setLock(type == F_WRLCK && !h.writable ? h.writeFd : h.fd, type)) {
            const int cause = errno;
            release(file);
            if (cause == EAGAIN || cause == EACCES)
                throw DbError(QString::fromUtf16(type == F_WRLCK ? kBaseOpenElsewhereText : kBaseBeingRepairedText));
            throw cannotLock(file, cause);
        }
        if (isFileAt(h.fd, name) || attempt + 1 == kAttempts)
            return;
        // Deleted meanwhile: its lock would keep nobody out.
        ::close(h.fd);
        h.fd = -1;
        if (h.writeFd >= 0)
            ::close(h.writeFd);
        h.writeFd = -1;
    }
}

// Where this process may take no lock on the database byte, the locks of
// the others on it still keep it out: a classic F_GETLK takes nothing (a
// classic lock would drop at any close of a descriptor of the file) and
// reports other processes' open-file-description locks. Refused while one
// would keep a lock of `type` out, else Unsupported; Failed with errno set.
Lock testDatabaseByte(int fd, short type)
{
    const short held = HeldRecordLock(fd, type, kDatabaseByte, 1);
    if (held < 0)
        return Lock::Failed;
    return held == F_UNLCK ? Lock::Unsupported : Lock::Refused;
}

// Takes the lock on the database byte of the file now at `mainFile`
// (`type`), through the descriptor held already where it still names that
// file, else through a new one, which then replaces it; where such locks are
// refused, tests the byte instead. The descriptor is kept whatever the
// outcome, closed by release() only: closing it drops every record lock
// this process holds on the file, SQLite's included. One closed here is of a
// file no longer at the path. Taken, Refused, Unsupported, or Failed with
// errno set.
Lock holdDatabaseByte(Held& h, const QString& mainFile, short type)
{
    const QByteArray name = QFile::encodeName(mainFile);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (h.databaseFd < 0 || !isFileAt(h.databaseFd, name)) {
            const int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
            if (fd < 0)
                return Lock::Failed;
            if (h.databaseFd >= 0)
                ::close(h.databaseFd);
            h.databaseFd = fd;
        }
        Lock lock = lockDatabaseByte(h.databaseFd, type);
        if (lock == Lock::Unsupported)
            lock = testDatabaseByte(h.databaseFd, type);
        if (lock != Lock::Taken || isFileAt(h.databaseFd, name))
            return lock;
        // Replaced meanwhile: its lock keeps nobody out.
    }
    errno = EAGAIN;
    return Lock::Failed;
}

}  // namespace

QString BaseLockFile(const QString& mainFile)
{
    return QFileInfo(mainFile).absoluteFilePath() + QStringLiteral(".lock");
}

SharedBaseLock::SharedBaseLock(const QString& mainFile) : m_file(BaseLockFile(mainFile))
{
    const QString database = QFileInfo(mainFile).absoluteFilePath();
    QMutexLocker lock(&registryMutex());
    Held& h = registry()[m_file];
    // Held exclusively already, the process has what a shared lock gives.
    if (h.shared == 0 && h.exclusive == 0) {
        holdLockFile(h, m_file, database, F_RDLCK);
        // Then the database itself: the lock file may have been made anew.
        switch (holdDatabaseByte(h, database, F_RDLCK)) {
        case Lock::Taken:
        case Lock::Unsupported:
            break;
        case Lock::Refused:
            release(m_file);
            throw DbError(QString::fromUtf16(kBaseBeingRepairedText));
        case Lock::Failed: {
            const int cause = errno;
            release(m_file);
            throw cannotLockDatabase(database, cause);
        }
        }
    }
    ++h.shared;
}

SharedBaseLock::~SharedBaseLock()
{
    QMutexLocker lock(&registryMutex());
    --registry()[m_file].shared;
    release(m_file);
}

ExclusiveBaseLock::ExclusiveBaseLock(const QString& mainFile)
    : m_file(BaseLockFile(mainFile)), m_mainFile(QFileInfo(mainFile).absoluteFilePath())
{
    QMutexLocker lock(&registryMutex());
    Held& h = registry()[m_file];
    if (h.exclusive == 0) {
        if (h.fd < 0) {
            holdLockFile(h, m_file, m_mainFile, F_WRLCK);
        } else {
            // Held shared: converted, which lets no other program in between.
            if (!h.writable && h.writeFd < 0) {
                h.writeFd = ::open(QFile::encodeName(m_file).constData(), O_RDWR | O_CLOEXEC);
                if (h.writeFd < 0) {
                    const int cause = errno;
                    release(m_file);
                    throw DbError(QStringLiteral("Die Sperrdatei \"%1\" kann nicht zum Schreiben geöffnet werden: %2")
                                      .arg(QDir::toNativeSeparators(m_file), systemError(cause)));
                }
            }
            if (!setLock(h.writable ? h.fd : h.writeFd, F_WRLCK)) {
                const int cause = errno;
                release(m_file);
                if (cause == EAGAIN || cause == EACCES)
                    throw DbError(QString::fromUtf16(kBaseOpenElsewhereText));
                throw cannotLock(m_file, cause);
            }
        }
        // The database's own lock, converted where this process holds it
        // shared: a second descriptor's exclusive lock would be refused by it.
        const Lock database = holdDatabaseByte(h, m_mainFile, F_WRLCK);
        if (database == Lock::Refused || database == Lock::Failed) {
            const int cause = errno;
            if (h.shared > 0)
                setLock(h.fd, F_RDLCK);
            release(m_file);
            if (database == Lock::Refused)
                throw DbError(QString::fromUtf16(kBaseOpenElsewhereText));
            throw cannotLockDatabase(m_mainFile, cause);
        }
    }
    ++h.exclusive;
}

ExclusiveBaseLock::~ExclusiveBaseLock()
{
    QMutexLocker lock(&registryMutex());
    Held& h = registry()[m_file];
    --h.exclusive;
    // Back to what the rest of the process holds: converting never lets
    // another program's exclusive lock in between.
    if (h.exclusive == 0 && h.shared > 0) {
        setLock(h.fd, F_RDLCK);
        if (h.databaseFd >= 0)
            lockDatabaseByte(h.databaseFd, F_RDLCK);
    }
    release(m_file);
}

void ExclusiveBaseLock::replaceDatabase(const QString& replacement, const std::function<void()>& rename)
{
    QMutexLocker lock(&registryMutex());
    Held& h = registry()[m_file];
    const int fd = ::open(QFile::encodeName(replacement).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        throw cannotLockDatabase(replacement, errno);
    switch (lockDatabaseByte(fd, F_WRLCK)) {
    case Lock::Taken:
    case Lock::Unsupported:  // its descriptor is kept all the same, as for the file it replaces
        break;
    case Lock::Refused:
    case Lock::Failed: {
        const int cause = errno;
        ::close(fd);
        throw cannotLockDatabase(replacement, cause);
    }
    }
    try {
        rename();
    } catch (...) {
        ::close(fd);
        throw;
    }
    // The old file is gone from the path, and no connection has it open now.
    if (h.databaseFd >= 0)
        ::close(h.databaseFd);
    h.databaseFd = fd;
}

}  // namespace zav::db
