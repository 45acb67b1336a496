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
#include <unistd.h>

namespace zav::db {

namespace {

struct Held {
    int fd = -1;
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

int openLockFile(const QString& file)
{
    return ::open(QFile::encodeName(file).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
}

// Drops the entry when nobody holds it any more (the descriptor's close ends the lock).
void release(const QString& file)
{
    Held& h = registry()[file];
    if (h.shared == 0 && h.exclusive == 0) {
        if (h.fd >= 0)
            ::close(h.fd);
        registry().remove(file);
    }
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
    if (h.fd < 0 && h.exclusive == 0 && h.shared == 0) {
        h.fd = openLockFile(m_file);
        if (h.fd >= 0 && !setLock(h.fd, F_RDLCK)) {
            const int cause = errno;
            ::close(h.fd);
            registry().remove(m_file);
            if (cause == EAGAIN || cause == EACCES)
                throw DbError(QString::fromUtf16(kBaseBeingRepairedText));
            throw DbError(QStringLiteral("Die Sperrdatei \"%1\" kann nicht gesperrt werden: %2")
                              .arg(QDir::toNativeSeparators(m_file), QString::fromLocal8Bit(std::strerror(cause))));
        }
    }
    ++registry()[m_file].shared;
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
        h.fd = openLockFile(m_file);
    if (h.fd < 0) {
        const int cause = errno;
        release(m_file);
        throw DbError(QStringLiteral("Die Sperrdatei \"%1\" kann nicht angelegt werden: %2")
                          .arg(QDir::toNativeSeparators(m_file), QString::fromLocal8Bit(std::strerror(cause))));
    }
    if (h.exclusive == 0 && !setLock(h.fd, F_WRLCK)) {
        const int cause = errno;
        release(m_file);
        if (cause == EAGAIN || cause == EACCES)
            throw DbError(QString::fromUtf16(kBaseOpenElsewhereText));
        throw DbError(QStringLiteral("Die Sperrdatei \"%1\" kann nicht gesperrt werden: %2")
                          .arg(QDir::toNativeSeparators(m_file), QString::fromLocal8Bit(std::strerror(cause))));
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
