// A photo import or delete, or the removal of deleted photos' originals after
// the start, killed at one of the writes of its commits, and the look at what
// a kill left, for the tests that reach the base by another path or account
// afterwards:
//   photos_killedcommit <ga.mdb> import <report> <photo file> <n>
//   photos_killedcommit <ga.mdb> delete <report> <path> <n>
//   photos_killedcommit <ga.mdb> removal <report> <path> <n>
//     connects, prints "ready", waits for a line, then imports the file (or
//     deletes the photo of that path) for the report as the pages do (or lets
//     the start's background removal take the originals whose delete was
//     recorded, and waits for it), and is
//     killed (SIGKILL) just before its n-th change of a file: a write, a cut
//     or a removal; with "super" for <n>, at the removal of the super-journal
//     of a commit across files (its commit point: every file is written, and
//     the journals, which name it, take it back); with "list", not at all,
//     printing "change <n> write|cut|remove <file name>" for each change.
//     Prints "done <changes>" when it got through.
//   photos_killedcommit <ga.mdb> check
//     opens the base (SQLite rolls back what the kill left), attaches every
//     picture database, and prints a line per finding: "damaged <file>: …",
//     "original <key>|<path>", "record <key>|<path>", "copy <key>|<path>".
#include "core/backgroundwork.h"
#include "photos/photoimport.h"
#include "photos/photoset.h"
#include "photos/phototables.h"
#include "platform/db/backgroundwriter.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "support/helperprogram.h"

#include <QDir>

#include <csignal>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include <sqlite3.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

int gKillAt = 0;
int gChanges = 0;
bool gListing = false;
std::vector<std::string> gListed;

std::string fileOf(int fd)
{
    char name[4096];
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), name, sizeof name - 1);
    return n > 0 ? std::string(name, size_t(n)) : std::string("?");
}

std::string baseName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void change(const char* kind, const std::string& file)
{
    if (++gChanges == gKillAt)
        ::raise(SIGKILL);
    if (gListing)
        gListed.push_back("change " + std::to_string(gChanges) + ' ' + kind + ' ' + baseName(file));
}

using Write = ssize_t (*)(int, const void*, size_t);
using PositionedWrite = ssize_t (*)(int, const void*, size_t, off_t);
using Truncate = int (*)(int, off_t);
using Unlink = int (*)(const char*);
Write gWrite = nullptr;
PositionedWrite gPwrite = nullptr;
PositionedWrite gPwrite64 = nullptr;
Truncate gFtruncate = nullptr;
Unlink gUnlink = nullptr;

ssize_t countedWrite(int fd, const void* data, size_t size)
{
    change("write", fileOf(fd));
    return gWrite(fd, data, size);
}
ssize_t countedPwrite(int fd, const void* data, size_t size, off_t at)
{
    change("write", fileOf(fd));
    return gPwrite(fd, data, size, at);
}
ssize_t countedPwrite64(int fd, const void* data, size_t size, off_t at)
{
    change("write", fileOf(fd));
    return gPwrite64(fd, data, size, at);
}
int countedFtruncate(int fd, off_t size)
{
    change("cut", fileOf(fd));
    return gFtruncate(fd, size);
}
bool gKillAtSuperJournal = false;

int countedUnlink(const char* name)
{
    if (gKillAtSuperJournal && std::strstr(name, "-mj"))
        ::raise(SIGKILL);
    change("remove", name);
    return gUnlink(name);
}

// SQLite's unix file layer calls the system through a table it lets a
// program replace: every change of a file it makes passes through these.
template <typename Call>
void count(sqlite3_vfs* unix, const char* name, Call& original, Call counted)
{
    original = reinterpret_cast<Call>(unix->xGetSystemCall(unix, name));
    if (original)
        unix->xSetSystemCall(unix, name, reinterpret_cast<sqlite3_syscall_ptr>(counted));
}

void countChanges(int killAt)
{
    gKillAt = killAt;
    sqlite3_vfs* unix = sqlite3_vfs_find("unix");
    count(unix, "write", gWrite, &countedWrite);
    count(unix, "pwrite", gPwrite, &countedPwrite);
    count(unix, "pwrite64", gPwrite64, &countedPwrite64);
    count(unix, "ftruncate", gFtruncate, &countedFtruncate);
    count(unix, "unlink", gUnlink, &countedUnlink);
}

int check(const QString& mainDb)
{
    try {
        zav::db::Database db(mainDb);
        QStringList names{QStringLiteral("main")};
        for (const QString& file : QDir(db.folder()).entryList({QStringLiteral("gaPic[0-9]*.mdb")}, QDir::Files)) {
            const QString name = file.chopped(4);
            db.attach(name);
            names << name;
        }
        for (const QString& name : names) {
            QSqlQuery q = db.exec(QStringLiteral("PRAGMA %1.integrity_check").arg(zav::db::quoteIdentifier(name)));
            QStringList found;
            while (q.next())
                found << q.value(0).toString();
            if (found != QStringList{QStringLiteral("ok")})
                std::cout << "damaged " << name.toStdString() << ": " << found.join(u' ').toStdString() << '\n';
        }
        const auto list = [&](const char* what, const QString& table) {
            QSqlQuery q = db.exec(QStringLiteral("SELECT Ganummer, Bildbeschriftung1 FROM %1").arg(table));
            while (q.next())
                std::cout << what << ' ' << (q.value(0).toString() + u'|' + q.value(1).toString()).toStdString()
                          << '\n';
        };
        list("original", QStringLiteral("main.tblBilderUC"));
        list("record", QStringLiteral("main.tblBilderLoeschung"));
        for (const QString& name : names.mid(1)) {
            list("copy", name + QStringLiteral(".tblBilderBLOB2ktmp"));
            list("copy", name + QStringLiteral(".tblBilderReparatur"));
        }
    } catch (const std::exception& e) {
        std::cout << "failed: " << e.what() << '\n';
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[2]) == "check") {
        QCoreApplication app(argc, argv);
        return check(app.arguments()[1]);
    }
    return zav::test::RunHelperProgram(
        argc, argv, 5,
        "photos_killedcommit <ga.mdb> import|delete|removal <report> <file or path> <n> | <ga.mdb> check",
        [](zav::core::Session& session, zav::test::HelperDialogs&, const QStringList& args) {
            using zav::photos::PhotoKind;
            if (!session.table(zav::db::kReports).locate(QStringLiteral("GutachtenNr"), args[3]))
                throw std::runtime_error("no report " + args[3].toStdString());
            const QString key = zav::photos::PhotoKey(PhotoKind::Accident, args[3]);
            if (args[2] == u"delete")
                zav::photos::LoadPhotoSet(session, PhotoKind::Accident, false);
            gKillAtSuperJournal = args[5] == u"super";
            gListing = args[5] == u"list";
            countChanges(gKillAtSuperJournal ? 0 : args[5].toInt());
            if (args[2] == u"delete") {
                zav::photos::DeletePhoto(session, PhotoKind::Accident, key, args[4]);
            } else if (args[2] == u"removal") {
                // Its changes are made on the removal's own thread, the kill too.
                zav::photos::RemoveDeletedOriginalsInBackground(session);
                const zav::db::BackgroundWriter* removal = zav::core::BackgroundWork(session);
                if (!removal || !removal->waitUntilDone(60000) || !removal->failure().isEmpty())
                    throw std::runtime_error("the removal failed: "
                                             + (removal ? removal->failure().toStdString() : std::string("none")));
            } else {
                zav::photos::ImportPhotoFiles(session, PhotoKind::Accident, key, {args[4]});
            }
            for (const std::string& line : gListed)
                std::cout << line << '\n';
            std::cout << "done " << gChanges << std::endl;
        });
}
