#include "platform/db/baselock.h"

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

struct Held {
    int fd = -1;          // read-write where the file allows it, else read-only
    bool writable = false;
    // The writable descriptor the exclusive lock needs beside a read-only
    // one. Kept while this process holds any lock on the file: closing a
    // descriptor of the file would drop them all.
    int writeFd = -1;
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
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;  // the whole file
    int result = 0;
    do {
        result = ::fcntl(fd, F_SETLK, &lock);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

QString systemError(int cause) { return QString::fromLocal8Bit(std::strerror(cause)); }

// Opens the lock file, made where it is missing: read-write where allowed,
// read-only otherwise (a shared lock needs no more). A new file takes the
// modes of the main database rather than its maker's umask, so that every
// user account that works on the base can lock it; made by root, it takes
// the main database's owner too. -1 with errno set on failure.
int openLockFile(const QString& file, const QString& mainFile, bool* writable)
{
    const QByteArray name = QFile::encodeName(file);
    *writable = true;
    int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
        struct stat main {};
        if (::stat(QFile::encodeName(mainFile).constData(), &main) == 0) {
            if (::fchmod(fd, main.st_mode & 0666) != 0) {
                // A file system without modes: the file is as its folder makes it.
            }
            if (::geteuid() == 0 && ::fchown(fd, main.st_uid, main.st_gid) != 0) {
                // The same for owners.
            }
        }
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
        registry().remove(file);
    }
}

DbError cannotLock(const QString& file, int cause)
{
    return DbError(QStringLiteral("Die Sperrdatei \"%1\" kann nicht gesperrt werden: %2")
                       .arg(QDir::toNativeSeparators(file), systemError(cause)));
}

DbError cannotOpen(const QString& file, int cause)
{
    const QString text = QFileInfo::exists(file) ? QStringLiteral("Die Sperrdatei \"%1\" kann nicht geöffnet werden: %2")
                                                 : QStringLiteral("Die Sperrdatei \"%1\" kann nicht angelegt werden: %2");
    return DbError(text.arg(QDir::toNativeSeparators(file), systemError(cause)));
}

}  // namespace

QString BaseLockFile(const QString& mainFile)
{
    return QFileInfo(mainFile).absoluteFilePath() + QStringLiteral(".lock");
}

SharedBaseLock::SharedBaseLock(const QString& mainFile) : m_file(BaseLockFile(mainFile))
{
    QMutexLocker lock(&registryMutex());
    Held& h = registry()[m_file];
    // Held exclusively already, the process has what a shared lock gives.
    if (h.shared == 0 && h.exclusive == 0) {
        if (h.fd < 0)
            h.fd = openLockFile(m_file, mainFile, &h.writable);
        if (h.fd < 0) {
            const int cause = errno;
            release(m_file);
            throw cannotOpen(m_file, cause);
        }
        if (!setLock(h.fd, F_RDLCK)) {
            const int cause = errno;
            release(m_file);
            if (cause == EAGAIN || cause == EACCES)
                throw DbError(QString::fromUtf16(kBaseBeingRepairedText));
            throw cannotLock(m_file, cause);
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

ExclusiveBaseLock::ExclusiveBaseLock(const QString& mainFile) : m_file(BaseLockFile(mainFile))
{
    QMutexLocker lock(&registryMutex());
    Held& h = registry()[m_file];
    if (h.fd < 0)
        h.fd = openLockFile(m_file, mainFile, &h.writable);
    if (h.fd < 0) {
        const int cause = errno;
        release(m_file);
        throw cannotOpen(m_file, cause);
    }
    if (!h.writable && h.writeFd < 0) {
        h.writeFd = ::open(QFile::encodeName(m_file).constData(), O_RDWR | O_CLOEXEC);
        if (h.writeFd < 0) {
            const int cause = errno;
            release(m_file);
            throw DbError(QStringLiteral("Die Sperrdatei \"%1\" kann nicht zum Schreiben geöffnet werden: %2")
                              .arg(QDir::toNativeSeparators(m_file), systemError(cause)));
        }
    }
    if (h.exclusive == 0 && !setLock(h.writable ? h.fd : h.writeFd, F_WRLCK)) {
        const int cause = errno;
        release(m_file);
        if (cause == EAGAIN || cause == EACCES)
            throw DbError(QString::fromUtf16(kBaseOpenElsewhereText));
        throw cannotLock(m_file, cause);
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
    if (h.exclusive == 0 && h.shared > 0)
        setLock(h.fd, F_RDLCK);
    release(m_file);
}

}  // namespace zav::db
