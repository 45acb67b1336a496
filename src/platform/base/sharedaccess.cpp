#include "platform/base/sharedaccess.h"

#include <QFile>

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

}  // namespace zav
