#include "platform/base/ownfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QSet>
#include <QStringList>
#include <QSysInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace zav {

namespace {

constexpr qint64 kStaleSeconds = 24 * 60 * 60;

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

QString hostPart() { return harmless(QSysInfo::machineHostName()); }

// The start time of process `pid` (field 22 of /proc/<pid>/stat), which
// tells a process from a later one that got the same number; empty when
// there is no such process or it has ended (a zombie).
QString startTimeOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.readAll();
    // The program's name (field 2) is in parentheses and may hold blanks.
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0)
        return {};
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    // Field 3, the state, is the first after the name; field 22 is the 20th from there.
    if (fields.size() <= 19 || fields[0] == "Z")
        return {};
    return QString::fromLatin1(fields[19]);
}

QString processPart()
{
    static const QString part = [] {
        const qint64 pid = qint64(::getpid());
        return QString::number(pid) + u'-' + startTimeOf(pid);
    }();
    return part;
}

struct Owner {
    QString host;
    qint64 pid = 0;
    QString startTime;
};

std::optional<Owner> ownerOf(const QString& name)
{
    if (!IsOwnTempName(name))
        return std::nullopt;
    const QStringList parts = name.mid(QStringView(kOwnTempPrefix).size()).split(u'~');
    if (parts.size() < 3)
        return std::nullopt;
    const qsizetype dash = parts[1].indexOf(u'-');
    bool ok = false;
    Owner owner;
    owner.host = parts[0];
    owner.pid = parts[1].left(dash < 0 ? parts[1].size() : dash).toLongLong(&ok);
    if (!ok || owner.pid <= 0)
        return std::nullopt;
    owner.startTime = dash < 0 ? QString() : parts[1].mid(dash + 1);
    return owner;
}

bool removeEntry(const QFileInfo& entry)
{
    if (entry.isDir() && !entry.isSymLink())
        return QDir(entry.filePath()).removeRecursively();
    return QFile::remove(entry.filePath());
}

}  // namespace

QString OwnTempPath(const QString& folder, const QString& purpose)
{
    const QString random = QString::number(QRandomGenerator::global()->generate64(), 16);
    return QDir(folder).filePath(QString::fromUtf16(kOwnTempPrefix) + hostPart() + u'~' + processPart() + u'~'
                                 + random + u'~' + harmless(purpose) + QStringLiteral(".tmp"));
}

bool IsOwnTempName(const QString& name) { return name.startsWith(QStringView(kOwnTempPrefix)); }

bool OwnTempOwnerGone(const QString& name)
{
    const std::optional<Owner> owner = ownerOf(name);
    if (!owner || owner->host != hostPart())
        return false;
    const QString now = startTimeOf(owner->pid);
    if (now.isEmpty())
        return true;
    // The same number, but a later process: the owner is gone.
    return !owner->startTime.isEmpty() && now != owner->startTime;
}

int RemoveOwnLeftovers(const QString& folder, const QDateTime& now)
{
    if (folder.isEmpty())
        return 0;
    int removed = 0;
    const QString ownPrefix = QString::fromUtf16(kOwnTempPrefix) + hostPart() + u'~' + processPart() + u'~';
    const QStringList filter{QString::fromUtf16(kOwnTempPrefix) + u'*'};
    const QFileInfoList entries =
        QDir(folder).entryInfoList(filter, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (!IsOwnTempName(entry.fileName()))
            continue;
        if (entry.fileName().startsWith(ownPrefix))
            continue;  // this process's own work
        const bool stale = entry.lastModified().secsTo(now) > kStaleSeconds;
        if ((stale || OwnTempOwnerGone(entry.fileName())) && removeEntry(entry))
            ++removed;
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
    m_path = OwnTempPath(in, purpose);
    m_valid = QDir().mkdir(m_path);
}

OwnTempFolder::~OwnTempFolder()
{
    if (m_valid)
        QDir(m_path).removeRecursively();
}

int RenameIntoPlace(const QString& temp, const QString& path, bool replace)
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
    const int cause = result == 0 ? 0 : errno;
    QFile::remove(temp);  // gone after a rename; the link's other name, or what failed
    return cause;
}

bool CopyFileTo(const QString& from, const QString& temp, QString* error)
{
    const auto fail = [&](const QString& why) {
        QFile::remove(temp);
        if (error)
            *error = why;
        return false;
    };
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return fail(source.errorString());
    QFile copy(temp);
    if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly))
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
    const QString temp = OwnTempPath(target.absolutePath(), target.fileName());
    const auto fail = [&](const QString& why) {
        QFile::remove(temp);
        if (error)
            *error = why;
        return false;
    };
    if (target.isDir())
        return fail(QStringLiteral("An dieser Stelle liegt ein Verzeichnis."));
    QFile file(temp);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return fail(file.errorString());
    if (file.write(bytes) != bytes.size() || !file.flush())
        return fail(file.errorString());
    if (::fsync(file.handle()) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    // The permissions of the file it replaces, as an editor keeps them.
    if (target.exists())
        file.setPermissions(QFile::permissions(path));
    file.close();
    if (const int cause = RenameIntoPlace(temp, path, true); cause != 0)
        return fail(QString::fromLocal8Bit(std::strerror(cause)));
    return true;
}

}  // namespace zav
