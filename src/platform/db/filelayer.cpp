#include "filelayer.h"

#include "platform/base/sharedaccess.h"

#include <QString>

#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>

namespace zav::db {

namespace {

sqlite3_vfs* lower(sqlite3_vfs* layer)
{
    return static_cast<sqlite3_vfs*>(layer->pAppData);
}

// "<main database>-mjXXXXXXXXX": nine hex digits after the main file's name.
constexpr std::string_view kSuperMark = "-mj";
constexpr std::size_t kSuperDigits = 9;

bool isSuperJournalName(std::string_view name)
{
    if (name.size() < kSuperMark.size() + kSuperDigits)
        return false;
    const std::string_view tail = name.substr(name.size() - kSuperDigits);
    if (name.substr(name.size() - kSuperDigits - kSuperMark.size(), kSuperMark.size()) != kSuperMark)
        return false;
    for (const char c : tail)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

bool isJournalName(std::string_view name)
{
    constexpr std::string_view journal = "-journal";
    return isSuperJournalName(name) || (name.size() > journal.size() && name.ends_with(journal));
}

// The folder of the journal this thread last opened: SQLite reads a hot
// journal's super-journal name right after opening the journal, and rolls
// back on the thread that opened it. And the folder the super-journal's name
// gave, when it was found elsewhere: the journals it names lie beside it.
// A journal of any other folder is never looked for elsewhere, so a check
// whether another database has a hot journal sees only its own.
thread_local std::string tJournalFolder;
thread_local std::string tStoredFolder;

std::string folderOf(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

// Names handed to SQLite's file layer must live as long as the file is open;
// the few looked-up names of a process are kept for its life.
const char* kept(const std::string& name)
{
    static std::mutex guard;
    static std::set<std::string> names;
    const std::lock_guard lock(guard);
    return names.insert(name).first->c_str();
}

// Where a super-journal, or a journal it names, named by a path that is not
// there lies in the folder of the journal being rolled back; null where the
// name is there, is no such name, or is not in that folder either.
const char* foundInFolder(const char* name)
{
    if (!name || tJournalFolder.empty())
        return nullptr;
    const std::string_view path(name);
    const bool super = isSuperJournalName(path);
    if (!super && !(isJournalName(path) && !tStoredFolder.empty() && folderOf(path) == tStoredFolder))
        return nullptr;
    if (::access(name, F_OK) == 0)
        return nullptr;
    const std::size_t slash = path.rfind('/');
    const std::string here = tJournalFolder + '/' + std::string(path.substr(slash == std::string_view::npos ? 0 : slash + 1));
    if (here == path)
        return nullptr;
    struct stat found {};
    if (::lstat(here.c_str(), &found) != 0 || !S_ISREG(found.st_mode))
        return nullptr;
    if (super)
        tStoredFolder = folderOf(path);
    return kept(here);
}

// The methods of a database file of the lower layer without shared memory
// (and without memory mapping, which the program never turns on): SQLite can
// then neither read nor write a file through WAL, nor switch one to it. One
// copy per set of methods, kept for the process's life.
const sqlite3_io_methods* withoutSharedMemory(const sqlite3_io_methods* methods)
{
    static std::mutex guard;
    static std::vector<std::pair<const sqlite3_io_methods*, std::unique_ptr<sqlite3_io_methods>>> copies;
    const std::lock_guard lock(guard);
    for (const auto& [original, copy] : copies)
        if (original == methods || copy.get() == methods)
            return copy.get();
    auto copy = std::make_unique<sqlite3_io_methods>(*methods);
    copy->iVersion = 1;
    copy->xShmMap = nullptr;
    copy->xShmLock = nullptr;
    copy->xShmBarrier = nullptr;
    copy->xShmUnmap = nullptr;
    copy->xFetch = nullptr;
    copy->xUnfetch = nullptr;
    return copies.emplace_back(methods, std::move(copy)).second.get();
}

int layerOpen(sqlite3_vfs* layer, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    sqlite3_vfs* unix = lower(layer);
    if (name && (flags & SQLITE_OPEN_MAIN_JOURNAL)) {
        tJournalFolder = folderOf(name);
        tStoredFolder.clear();
    }
    const bool superJournal = (flags & SQLITE_OPEN_SUPER_JOURNAL) != 0;
    const char* path = name;
    if (superJournal && !(flags & SQLITE_OPEN_CREATE))
        if (const char* here = foundInFolder(name))
            path = here;
    const int rc = unix->xOpen(unix, path, file, flags, outFlags);
    if (rc == SQLITE_OK && (flags & SQLITE_OPEN_MAIN_DB) && file->pMethods)
        file->pMethods = withoutSharedMemory(file->pMethods);
    if (rc == SQLITE_OK && superJournal && (flags & SQLITE_OPEN_CREATE) && name && isSuperJournalName(name)) {
        const std::string_view super(name);
        const std::string_view main = super.substr(0, super.size() - kSuperMark.size() - kSuperDigits);
        TakeAccessOf(QString::fromUtf8(super.data(), qsizetype(super.size())),
                     QString::fromUtf8(main.data(), qsizetype(main.size())), 0666);
    }
    return rc;
}

int layerDelete(sqlite3_vfs* layer, const char* name, int syncDir)
{
    sqlite3_vfs* unix = lower(layer);
    const char* here = foundInFolder(name);
    return unix->xDelete(unix, here ? here : name, syncDir);
}

int layerAccess(sqlite3_vfs* layer, const char* name, int flags, int* result)
{
    sqlite3_vfs* unix = lower(layer);
    const char* here = foundInFolder(name);
    return unix->xAccess(unix, here ? here : name, flags, result);
}

int layerFullPathname(sqlite3_vfs* layer, const char* name, int size, char* out)
{
    return lower(layer)->xFullPathname(lower(layer), name, size, out);
}

void* layerDlOpen(sqlite3_vfs* layer, const char* name)
{
    return lower(layer)->xDlOpen(lower(layer), name);
}

void layerDlError(sqlite3_vfs* layer, int size, char* out)
{
    lower(layer)->xDlError(lower(layer), size, out);
}

void (*layerDlSym(sqlite3_vfs* layer, void* library, const char* symbol))(void)
{
    return lower(layer)->xDlSym(lower(layer), library, symbol);
}

void layerDlClose(sqlite3_vfs* layer, void* library)
{
    lower(layer)->xDlClose(lower(layer), library);
}

int layerRandomness(sqlite3_vfs* layer, int size, char* out)
{
    return lower(layer)->xRandomness(lower(layer), size, out);
}

int layerSleep(sqlite3_vfs* layer, int microseconds)
{
    return lower(layer)->xSleep(lower(layer), microseconds);
}

int layerCurrentTime(sqlite3_vfs* layer, double* now)
{
    return lower(layer)->xCurrentTime(lower(layer), now);
}

int layerGetLastError(sqlite3_vfs* layer, int size, char* out)
{
    return lower(layer)->xGetLastError(lower(layer), size, out);
}

int layerCurrentTimeInt64(sqlite3_vfs* layer, sqlite3_int64* now)
{
    return lower(layer)->xCurrentTimeInt64(lower(layer), now);
}

int layerSetSystemCall(sqlite3_vfs* layer, const char* name, sqlite3_syscall_ptr call)
{
    return lower(layer)->xSetSystemCall(lower(layer), name, call);
}

sqlite3_syscall_ptr layerGetSystemCall(sqlite3_vfs* layer, const char* name)
{
    return lower(layer)->xGetSystemCall(lower(layer), name);
}

const char* layerNextSystemCall(sqlite3_vfs* layer, const char* name)
{
    return lower(layer)->xNextSystemCall(lower(layer), name);
}

}  // namespace

bool NeedsWal(sqlite3* connection, const char* schema)
{
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(connection, schema, SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file
        || !file->pMethods)
        return false;
    // Bytes 18 and 19 of a SQLite file: 1 for the rollback journal, 2 for WAL.
    unsigned char header[20] = {};
    if (file->pMethods->xRead(file, header, sizeof header, 0) == SQLITE_OK
        && std::memcmp(header, "SQLite format 3", 16) == 0 && (header[18] == 2 || header[19] == 2))
        return true;
    const char* database = sqlite3_db_filename(connection, schema);
    sqlite3_vfs* vfs = nullptr;
    if (!database || !*database || sqlite3_file_control(connection, schema, SQLITE_FCNTL_VFS_POINTER, &vfs) != SQLITE_OK
        || !vfs)
        return false;
    int exists = 0;
    return vfs->xAccess(vfs, sqlite3_filename_wal(database), SQLITE_ACCESS_EXISTS, &exists) == SQLITE_OK && exists;
}

void InstallFileLayer()
{
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_vfs* unix = sqlite3_vfs_find("unix");
        if (!unix || unix->iVersion < 3)
            return;
        static sqlite3_vfs layer{};
        layer.iVersion = 3;
        layer.szOsFile = unix->szOsFile;
        layer.mxPathname = unix->mxPathname;
        layer.zName = "zav";
        layer.pAppData = unix;
        layer.xOpen = layerOpen;
        layer.xDelete = layerDelete;
        layer.xAccess = layerAccess;
        layer.xFullPathname = layerFullPathname;
        layer.xDlOpen = layerDlOpen;
        layer.xDlError = layerDlError;
        layer.xDlSym = layerDlSym;
        layer.xDlClose = layerDlClose;
        layer.xRandomness = layerRandomness;
        layer.xSleep = layerSleep;
        layer.xCurrentTime = layerCurrentTime;
        layer.xGetLastError = layerGetLastError;
        layer.xCurrentTimeInt64 = layerCurrentTimeInt64;
        layer.xSetSystemCall = layerSetSystemCall;
        layer.xGetSystemCall = layerGetSystemCall;
        layer.xNextSystemCall = layerNextSystemCall;
        sqlite3_vfs_register(&layer, 1);
    });
}

}  // namespace zav::db
