#include "support/linkrace.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <mutex>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zav::test {

namespace {

std::mutex g_mutex;
QByteArray g_folder;   // absolute, empty when disarmed
QByteArray g_outside;
std::atomic<int> g_races{0};

// Puts a link to the outside file onto `path` when it is an entry of the watched folder.
void raceLinkOnto(const char* path)
{
    const std::lock_guard lock(g_mutex);
    if (g_folder.isEmpty() || !path)
        return;
    const QFileInfo entry(QFile::decodeName(path));
    if (QFile::encodeName(entry.absolutePath()) != g_folder)
        return;
    const QByteArray link = g_folder + "/.race-link";
    ::unlink(link.constData());
    if (::symlink(g_outside.constData(), link.constData()) == 0 && ::rename(link.constData(), path) == 0)
        ++g_races;
}

}  // namespace

void RaceLinkOnto(const QString& folder, const QString& outside)
{
    const std::lock_guard lock(g_mutex);
    g_folder = folder.isEmpty() ? QByteArray() : QFile::encodeName(QDir(folder).absolutePath());
    g_outside = QFile::encodeName(outside);
    g_races = 0;
}

int LinkRaces() { return g_races; }

}  // namespace zav::test

extern "C" {

int chmod(const char* path, mode_t mode) noexcept
{
    zav::test::raceLinkOnto(path);
    return int(::syscall(SYS_fchmodat, AT_FDCWD, path, mode, 0));
}

int fchmodat(int dirfd, const char* path, mode_t mode, int flags) noexcept
{
    using Fchmodat = int (*)(int, const char*, mode_t, int);
    static const auto real = reinterpret_cast<Fchmodat>(::dlsym(RTLD_NEXT, "fchmodat"));
    if (dirfd == AT_FDCWD)
        zav::test::raceLinkOnto(path);
    return real(dirfd, path, mode, flags);
}

}  // extern "C"
