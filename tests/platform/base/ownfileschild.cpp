// A second program that owns a temporary entry of the program's own:
//   ownfiles_child <folder> [file|samehost|pidnamespace|oldclock|journal|folder]
// Makes one in <folder>, prints its path and waits for a line on standard
// input, then removes it and ends. A test kills it instead to leave a
// leftover of a program that is gone.
//   file:         a file, written, closed and opened again (the owner's own
//                 closes must not give it up)
//   samehost:     the same, renamed as an older version named the files of a
//                 program of this host name whose process has ended (another
//                 workstation with the same host name)
//   pidnamespace: renamed to name a running, unrelated process (a program in
//                 a pid namespace of its own)
//   oldclock:     last changed two days ago (a file server whose clock is behind)
//   journal:      a database file with a journal beside it
//   folder:       a work folder with a page in a sub-folder
//   database:     a file that SQLite opens (the repair's new ga.mdb)
//   ownfiles_child <folder> remove
// Removes the leftovers in <folder>, prints how many, and ends.
#include "platform/base/ownfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <iostream>
#include <memory>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A number no process has here now.
qint64 unusedPid()
{
    for (qint64 pid = 4194000; pid > 1000; --pid)
        if (!QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)))
            return pid;
    return 0;
}

// The name an older version gave a temporary file of process `pid`, started at `start`, on this host.
QString olderName(const QString& path, qint64 pid, const QString& start)
{
    QString host = QSysInfo::machineHostName();
    for (QChar& c : host)
        if (!c.isLetterOrNumber() && c != u'.' && c != u'-' && c != u'_')
            c = u'_';
    return QFileInfo(path).dir().filePath(QStringLiteral(".zav-temp~%1~%2-%3~4f2a~GA000123.docx.tmp")
                                              .arg(host)
                                              .arg(pid)
                                              .arg(start));
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: ownfiles_child <folder> [file|samehost|pidnamespace|oldclock|journal|folder|database|remove]\n";
        return 2;
    }
    const QString folder = QFile::decodeName(argv[1]);
    const std::string kind = argc > 2 ? argv[2] : "file";
    if (kind == "remove") {
        std::cout << zav::RemoveOwnLeftovers(folder) << std::endl;
        return 0;
    }
    std::unique_ptr<zav::OwnTempFile> file;
    std::unique_ptr<zav::OwnTempFolder> work;
    QString path;
    if (kind == "folder") {
        work = std::make_unique<zav::OwnTempFolder>(QStringLiteral("Umwandlung-"), folder);
        if (!work->isValid() || !QDir().mkpath(work->path() + QStringLiteral("/Seiten"))
            || !write(work->path() + QStringLiteral("/Seiten/Kalk-001.jpg"), "page"))
            return 1;
        path = work->path();
    } else {
        const bool database = kind == "journal" || kind == "database";
        file = std::make_unique<zav::OwnTempFile>(
            folder, database ? QStringLiteral("ga.mdb.neu") : QStringLiteral("GA000123.docx"),
            kind == "database" ? zav::TempUse::Database : zav::TempUse::Plain);
        if (!file->isValid() || !write(file->path(), "half a document") || !write(file->path(), "half a document"))
            return 1;
        path = file->path();
        if (kind == "journal" && !write(path + QStringLiteral("-journal"), "journal"))
            return 1;
        QString renamed;
        if (kind == "samehost")
            renamed = olderName(path, unusedPid(), QStringLiteral("1"));
        else if (kind == "pidnamespace")
            renamed = olderName(path, qint64(::getppid()), QStringLiteral("1"));
        if (!renamed.isEmpty()) {
            if (!QFile::rename(path, renamed))
                return 1;
            path = renamed;
        }
        if (kind == "oldclock") {
            struct timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 2 * 24 * 3600, 0}};
            if (::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) != 0)
                return 1;
        }
    }
    std::cout << path.toStdString() << std::endl;
    std::string line;
    std::getline(std::cin, line);
    if (file)
        QFile::remove(path);
    return 0;
}
