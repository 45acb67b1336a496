#include "platform/base/sharedaccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zav {

namespace {

bool modelOf(const QString& model, struct stat* like)
{
    return ::stat(QFile::encodeName(model).constData(), like) == 0;
}

uid_t ownerFor(const struct stat& like) { return ::geteuid() == 0 ? like.st_uid : uid_t(-1); }

}  // namespace

// Owner and group first: a change of group may clear the set-id bits. A
// failed change is ignored (not a member of that group, a file system
// without owners or modes).
void TakeAccessOf(int fd, const QString& model, mode_t modes)
{
    struct stat like {};
    if (fd < 0 || !modelOf(model, &like))
        return;
    if (::fchown(fd, ownerFor(like), like.st_gid) != 0) {
    }
    if (::fchmod(fd, like.st_mode & modes) != 0) {
    }
}

// By its name, so that no readable descriptor of the file is opened and
// closed: the close would drop the locks SQLite of this process holds on it.
// Neither change follows a link: every account of the office may write the
// folder and rename a link onto the name meanwhile, which would hand its
// target (a private key of the running user) ga.mdb's modes. The C library
// refuses the mode of a link, or changes it through an O_PATH descriptor,
// whose close drops no lock.
void TakeAccessOf(const QString& path, const QString& model, mode_t modes)
{
    struct stat like {};
    if (!modelOf(model, &like))
        return;
    const QByteArray name = QFile::encodeName(path);
    if (::lchown(name.constData(), ownerFor(like), like.st_gid) != 0) {
    }
    struct stat now {};
    if (::lstat(name.constData(), &now) == 0 && S_ISREG(now.st_mode)
        && ::fchmodat(AT_FDCWD, name.constData(), like.st_mode & modes, AT_SYMLINK_NOFOLLOW) != 0) {
    }
}

// By name, as TakeAccessOf does: neither change follows a link another
// account renamed onto the name meanwhile.
void ShareWithFolderGroup(const QString& path, const QString& folder)
{
    struct stat dir {};
    if (::stat(QFile::encodeName(folder).constData(), &dir) != 0 || !S_ISDIR(dir.st_mode)
        || (dir.st_mode & S_IWGRP) == 0 || (dir.st_mode & S_ISVTX) != 0)
        return;
    const QByteArray name = QFile::encodeName(path);
    struct stat now {};
    if (::lstat(name.constData(), &now) != 0 || !(S_ISREG(now.st_mode) || S_ISDIR(now.st_mode)))
        return;
    if (now.st_gid != dir.st_gid && ::lchown(name.constData(), uid_t(-1), dir.st_gid) != 0) {
    }
    mode_t mode = now.st_mode & 07777;
    mode |= (mode & S_IRWXU) >> 3;
    if (S_ISDIR(now.st_mode))
        mode |= dir.st_mode & S_ISGID;
    else
        mode &= ~mode_t(S_ISUID | S_ISGID);  // a change of group clears them anyway
    if (::fchmodat(AT_FDCWD, name.constData(), mode, AT_SYMLINK_NOFOLLOW) != 0) {
    }
}

void ShareWithFolderGroup(const QString& path) { ShareWithFolderGroup(path, QFileInfo(path).absolutePath()); }

bool MakeSharedPath(const QString& path)
{
    const QString absolute = QDir::cleanPath(QDir(path).absolutePath());
    QStringList missing;
    QString at = absolute;
    while (!QFileInfo(at).exists() && !QFileInfo(at).isSymLink()) {
        missing.prepend(at);
        const QString up = QFileInfo(at).absolutePath();
        if (up == at)
            break;
        at = up;
    }
    for (const QString& folder : missing) {
        if (::mkdir(QFile::encodeName(folder).constData(), 0777) == 0)
            ShareWithFolderGroup(folder);
        else if (errno != EEXIST)  // made by another meanwhile: theirs
            return false;
    }
    return QFileInfo(absolute).isDir();
}

}  // namespace zav
