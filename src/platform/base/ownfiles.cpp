#include "platform/base/ownfiles.h"
#include "platform/base/sharedaccess.h"

#include "platform/base/recordlock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QSet>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zav {

namespace {

// The byte the owner locks: far from the bytes SQLite locks in a database
// file (from 1 GiB on), and a lock may lie past a file's end.
constexpr off_t kHoldByte = 0x7FFFFFF0;
// The file inside a work folder that holds the folder.
const QString kFolderLockName = QString::fromUtf16(kOwnTempPrefix) + QStringLiteral("lock");
const QString kJournalSuffix = QStringLiteral("-journal");
constexpr int kAttempts = 20;

// Keeps letters, digits, ".", "-" and "_"; everything else becomes "_", so
// that "~" separates the parts and no "/" reaches the name.
QString harmless(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const bool keep = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')
                          || c == u'.' || c == u'-' || c == u'_';
        out += keep ? c : QChar(u'_');
    }
    return out.left(80);
}

// The mark of a file its owner could not hold (see holdEntry): no remover
// can tell whether it lives, so none removes it. A purpose never holds a "~".
const QString kUnheldMark = QStringLiteral("~unheld~");

QString tempName(const QString& folder, const QString& purpose, bool unheld = false)
{
    const QString random = QString::number(QRandomGenerator::global()->generate64(), 16);
    return QDir(folder).filePath(QString::fromUtf16(kOwnTempPrefix) + random + (unheld ? kUnheldMark : QStringLiteral("~"))
                                 + harmless(purpose) + QStringLiteral(".tmp"));
}

QString systemError(int cause) { return QString::fromLocal8Bit(std::strerror(cause)); }

enum class Lock { Taken, Refused, Unsupported };

Lock lockOutcome(int cause)
{
    if (cause == 0)
        return Lock::Taken;
    // A file system that keeps no such locks: nobody there can take them either.
    return cause == EAGAIN || cause == EACCES ? Lock::Refused : Lock::Unsupported;
}

// A lock on the hold byte for the open file description of `fd`: it ends
// only when the last descriptor of that description closes, whatever else
// the process opens and closes on the file (SQLite does both).
Lock lockHoldByte(int fd, short type)
{
    return lockOutcome(TrySetRecordLock(fd, F_OFD_SETLK, type, kHoldByte, 1));
}

// The classic record lock on the hold byte: it sees the others' locks on
// the byte of either kind, but belongs to the process, and any close of a
// descriptor of the file ends it. For a remover where the kind above is
// refused, on a file no connection of this process has open.
Lock lockHoldByteClassic(int fd, short type)
{
    return lockOutcome(TrySetRecordLock(fd, F_SETLK, type, kHoldByte, 1));
}

// A whole-file lock (flock) of the open file description of `fd`, without waiting.
Lock lockWholeFile(int fd, int operation)
{
    int result = 0;
    do {
        result = ::flock(fd, operation | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0)
        return Lock::Taken;
    return errno == EWOULDBLOCK ? Lock::Refused : Lock::Unsupported;
}

// How an owner holds its entry: the lock on the hold byte; where the kernel
// or file system refuses that kind (old kernels, some sandboxes) a whole-file
// lock instead, but never on a file SQLite opens (`mayLockWhole` false): on
// a network file system that lock is a record lock over the whole file,
// which SQLite's own locks would cut up and its closes drop. Unsupported:
// the entry is not held.
Lock holdEntry(int fd, bool mayLockWhole)
{
    const Lock byte = lockHoldByte(fd, F_WRLCK);
    if (byte != Lock::Unsupported || !mayLockWhole)
        return byte;
    return lockWholeFile(fd, LOCK_EX);
}

// True when no owner holds the entry open on `fd` in either way, whatever
// its kernel gave it: the remover's own locks, kept until `fd` closes, then
// keep an owner just making it from taking its lock.
bool ownerGone(int fd)
{
    Lock byte = lockHoldByte(fd, F_RDLCK);
    if (byte == Lock::Unsupported)
        byte = lockHoldByteClassic(fd, F_RDLCK);
    // A file system without whole-file locks: nobody there holds one either.
    return byte == Lock::Taken && lockWholeFile(fd, LOCK_SH) != Lock::Refused;
}

// True when `path` (not followed if a link) names the file open on `fd`.
bool sameFile(int fd, const QByteArray& path)
{
    struct stat open {};
    struct stat named {};
    return ::fstat(fd, &open) == 0 && ::lstat(path.constData(), &named) == 0 && open.st_dev == named.st_dev
           && open.st_ino == named.st_ino;
}

// The files this process holds. SQLite in this process may have one of them
// open with its own locks, which any close of another descriptor of the file
// would drop: a removal here never opens them.
using FileId = std::pair<dev_t, ino_t>;

QMutex& heldMutex()
{
    static QMutex mutex;
    return mutex;
}

std::set<FileId>& heldFiles()
{
    static std::set<FileId> held;
    return held;
}

std::optional<FileId> idOf(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

bool heldHere(const FileId& id)
{
    QMutexLocker lock(&heldMutex());
    return heldFiles().count(id) > 0;
}

void unlinkIfExists(const QString& path) { ::unlink(QFile::encodeName(path).constData()); }

// Removes the file at `path` with its journal when its owner has gone: the
// read lock is taken and kept while the file is checked and unlinked, so an
// owner that is just making it either fails to take its lock or finds its
// name gone.
bool removeFileIfLeft(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    bool removed = false;
    if (ownerGone(fd) && sameFile(fd, name)) {
        unlinkIfExists(path + kJournalSuffix);
        removed = ::unlink(name.constData()) == 0;
    }
    ::close(fd);
    return removed;
}

// The same for a work folder, held through its lock file, which the removal
// makes where a killed owner had not made it yet. Everything else goes
// first and the lock file last: an owner making its folder meanwhile either
// fails to take the lock or makes a new lock file, which keeps the folder.
bool removeFolderIfLeft(const QString& path)
{
    const QString lockPath = QDir(path).filePath(kFolderLockName);
    const QByteArray lockName = QFile::encodeName(lockPath);
    const int fd = ::open(lockName.constData(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
    if (fd < 0)
        return false;
    bool removed = false;
    if (ownerGone(fd) && sameFile(fd, lockName)) {
        const QFileInfoList entries =
            QDir(path).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo& entry : entries) {
            if (entry.fileName() == kFolderLockName)
                continue;
            if (entry.isDir() && !entry.isSymLink())
                QDir(entry.filePath()).removeRecursively();
            else
                QFile::remove(entry.filePath());
        }
        if (sameFile(fd, lockName))
            ::unlink(lockName.constData());
        removed = ::rmdir(QFile::encodeName(path).constData()) == 0;
    }
    ::close(fd);
    return removed;
}

}  // namespace

bool IsOwnTempName(const QString& name) { return name.startsWith(QStringView(kOwnTempPrefix)); }

OwnTempFile::OwnTempFile(const QString& folder, const QString& purpose, TempUse use)
{
    // Made unnamed and locked, then named: nobody sees the file unheld.
    const QByteArray folderName = QFile::encodeName(QDir(folder).absolutePath());
    int unnamed = ::open(folderName.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (unnamed >= 0 && lockHoldByte(unnamed, F_WRLCK) != Lock::Taken) {
        ::close(unnamed);
        unnamed = -1;
    }
    bool unheld = false;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        m_path = tempName(folder, purpose, unheld);
        const QByteArray name = QFile::encodeName(m_path);
        int fd = -1;
        if (unnamed >= 0) {
            const QByteArray self = "/proc/self/fd/" + QByteArray::number(unnamed);
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0) {
                fd = unnamed;
            } else if (errno != EEXIST) {
                // A file system that cannot name it (or no /proc): made the other way.
                ::close(unnamed);
                unnamed = -1;
            }
            if (fd < 0)
                continue;
        } else {
            fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0) {
                if (errno == EEXIST)
                    continue;
                m_error = systemError(errno);
                return;
            }
            // The lock first, then the name: a removal that found the new
            // file unlocked holds its own lock until the name is gone.
            const Lock held = unheld ? Lock::Unsupported : holdEntry(fd, use == TempUse::Plain);
            if (held == Lock::Refused || !sameFile(fd, name)) {
                ::close(fd);  // the removal that took it removes it
                continue;
            }
            if (held == Lock::Unsupported && !unheld) {
                // Nothing holds it: made again under a name every remover leaves.
                ::unlink(name.constData());
                ::close(fd);
                unheld = true;
                continue;
            }
        }
        if (const std::optional<FileId> id = idOf(fd)) {
            QMutexLocker lock(&heldMutex());
            heldFiles().insert(*id);
        }
        m_lock = fd;
        return;
    }
    if (unnamed >= 0)
        ::close(unnamed);
    m_error = QStringLiteral("Es wurde kein freier Name für eine temporäre Datei gefunden.");
}

OwnTempFile::~OwnTempFile() { remove(); }

void OwnTempFile::remove()
{
    if (m_lock < 0)
        return;
    const QByteArray name = QFile::encodeName(m_path);
    unlinkIfExists(m_path + kJournalSuffix);
    // Only while the name is still this file's: after a rename it names another.
    if (sameFile(m_lock, name))
        ::unlink(name.constData());
    letGo();
}

void OwnTempFile::letGo()
{
    if (m_lock < 0)
        return;
    if (const std::optional<FileId> id = idOf(m_lock)) {
        QMutexLocker lock(&heldMutex());
        heldFiles().erase(*id);
    }
    ::close(m_lock);
    m_lock = -1;
}

int RemoveOwnLeftovers(const QString& folder)
{
    if (folder.isEmpty())
        return 0;
    int removed = 0;
    const QStringList filter{QString::fromUtf16(kOwnTempPrefix) + u'*'};
    const QFileInfoList entries =
        QDir(folder).entryInfoList(filter, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (!IsOwnTempName(entry.fileName()) || entry.fileName().contains(kUnheldMark))
            continue;
        const QString path = entry.absoluteFilePath();
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || heldHere({st.st_dev, st.st_ino}))
            continue;
        if (path.endsWith(kJournalSuffix)) {
            // A journal goes with its file; without one it is what a removal left.
            struct stat file {};
            if (::lstat(QFile::encodeName(path.chopped(kJournalSuffix.size())).constData(), &file) != 0
                && ::unlink(QFile::encodeName(path).constData()) == 0)
                ++removed;
        } else if (S_ISDIR(st.st_mode)) {
            removed += removeFolderIfLeft(path) ? 1 : 0;
        } else if (S_ISREG(st.st_mode)) {
            removed += removeFileIfLeft(path) ? 1 : 0;
        }
    }
    return removed;
}

void RemoveOwnLeftoversOnce(const QString& folder)
{
    static QMutex mutex;
    static QSet<QString> done;
    const QString key = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    {
        QMutexLocker lock(&mutex);
        if (done.contains(key))
            return;
        done.insert(key);
    }
    RemoveOwnLeftovers(key);
}

OwnTempFolder::OwnTempFolder(const QString& purpose, const QString& parent)
{
    const QString in = parent.isEmpty() ? QDir::tempPath() : parent;
    RemoveOwnLeftovers(in);
    bool unheld = false;
    for (int attempt = 0; attempt < kAttempts && !m_valid; ++attempt) {
        m_path = tempName(in, purpose, unheld);
        if (::mkdir(QFile::encodeName(m_path).constData(), 0777) != 0) {
            if (errno == EEXIST)
                continue;
            return;
        }
        // Another account of the office removes it when this program is killed.
        ShareWithFolderGroup(m_path, in);
        // A removal may have made the lock file already; then one of the two
        // fails to take its lock, or this one finds its file gone.
        const QByteArray lockName = QFile::encodeName(QDir(m_path).filePath(kFolderLockName));
        const int fd = ::open(lockName.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0) {
            if (errno == ENOENT)
                continue;  // removed meanwhile
            QDir().rmdir(m_path);
            return;
        }
        // Never opened by SQLite: a whole-file lock may stand in.
        const Lock held = unheld ? Lock::Unsupported : holdEntry(fd, true);
        if (held != Lock::Refused && sameFile(fd, lockName)) {
            if (held == Lock::Unsupported && !unheld) {
                // Nothing holds it: made again under a name every remover leaves.
                ::close(fd);
                ::unlink(lockName.constData());
                QDir().rmdir(m_path);
                unheld = true;
                continue;
            }
            m_lock = fd;
            m_valid = true;
        } else {
            ::close(fd);
        }
    }
}

OwnTempFolder::~OwnTempFolder()
{
    if (m_valid)
        QDir(m_path).removeRecursively();
    if (m_lock >= 0)
        ::close(m_lock);
}

namespace {

// Renames or links `temp` onto `path`; the errno of a failure, or 0.
int moveOnto(const QString& temp, const QString& path, bool replace)
{
    const QByteArray from = QFile::encodeName(temp);
    const QByteArray to = QFile::encodeName(path);
    int result = 0;
    if (replace) {
        result = std::rename(from.constData(), to.constData());
    } else {
        result = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
        if (result != 0 && (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP)) {
            // A file system without that rename: a hard link fails just as well on an existing name.
            result = ::link(from.constData(), to.constData());
        }
    }
    return result == 0 ? 0 : errno;
}

}  // namespace

int RenameIntoPlace(OwnTempFile& temp, const QString& path, bool replace)
{
    if (!temp.isValid())
        return ENOENT;
    ShareWithFolderGroup(temp.m_path, QFileInfo(path).absolutePath());
    const int cause = moveOnto(temp.m_path, path, replace);
    // Renamed while still held; what the name still names (a link's other
    // name, or what failed) goes, and then the lock.
    temp.remove();
    return cause;
}

int RenameIntoPlace(const QString& temp, const QString& path, bool replace)
{
    ShareWithFolderGroup(temp, QFileInfo(path).absolutePath());
    const int cause = moveOnto(temp, path, replace);
    QFile::remove(temp);  // gone after a rename; the link's other name, or what failed
    return cause;
}

bool CopyFileTo(const QString& from, const QString& temp, QString* error)
{
    const auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return fail(source.errorString());
    QFile copy(temp);
    if (!copy.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(copy.errorString());
    constexpr qint64 kChunk = 1 << 20;
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(kChunk);
        if (chunk.isEmpty() && source.error() != QFile::NoError)
            return fail(source.errorString());
        if (copy.write(chunk) != chunk.size())
            return fail(copy.errorString());
    }
    if (!copy.flush() || ::fsync(copy.handle()) != 0)
        return fail(copy.errorString());
    // A copy keeps the permissions of its source, as a copy by the desktop does.
    copy.setPermissions(source.permissions());
    return true;
}

bool WriteFileWhole(const QString& path, const QByteArray& bytes, QString* error)
{
    const QFileInfo target(path);
    RemoveOwnLeftoversOnce(target.absolutePath());
    const auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (target.isDir())
        return fail(QStringLiteral("An dieser Stelle liegt ein Verzeichnis."));
    OwnTempFile temp(target.absolutePath(), target.fileName());
    if (!temp.isValid())
        return fail(temp.errorString());
    QFile file(temp.path());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(file.errorString());
    if (file.write(bytes) != bytes.size() || !file.flush())
        return fail(file.errorString());
    if (::fsync(file.handle()) != 0)
        return fail(systemError(errno));
    // The permissions of the file it replaces, as an editor keeps them.
    if (target.exists())
        file.setPermissions(QFile::permissions(path));
    file.close();
    if (const int cause = RenameIntoPlace(temp, path, true); cause != 0)
        return fail(systemError(cause));
    return true;
}

}  // namespace zav
