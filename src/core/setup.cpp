#include "setup.h"

#include "core/baselayout.h"
#include "core/filehelpers.h"
#include "platform/base/ownfiles.h"
#include "platform/base/plainname.h"
#include "platform/db/database.h"
#include "platform/db/schema.h"
#include "platform/db/table.h"
#include "platform/db/tablenames.h"
#include "platform/shell/shell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <vector>

namespace zav::core {

using db::DatabaseKind;
using db::DbError;

namespace {

// A branch or year name becomes one folder; blanks around it would make a
// folder that looks like another.
void checkFolderName(const QString& name, const QString& what)
{
    if (!zav::IsPlainFolderName(name) || name.trimmed() != name)
        throw DbError(QStringLiteral("Ungültiger Name für %1: \"%2\"").arg(what, name));
}

void refuseExisting(const QString& file)
{
    if (QFileInfo::exists(file))
        throw DbError(QStringLiteral("Die Datenbank \"%1\" existiert bereits und wird nicht überschrieben.").arg(file));
}

// A folder the set-up will make, or use when it is there.
void refuseBlockedFolder(const QString& folder)
{
    for (QString path = QDir::cleanPath(folder); !QFileInfo(path).isRoot(); path = QFileInfo(path).path()) {
        const QFileInfo entry(path);
        if (entry.exists() && !entry.isDir())
            throw DbError(QStringLiteral("Der Ordner \"%1\" kann nicht angelegt werden: dort liegt eine Datei.")
                              .arg(path));
        if (entry.isDir())
            return;
    }
}

// The year folders of a branch folder, as the chooser lists them.
QStringList subfolders(const QString& folder)
{
    const QDir dir(folder);
    return ListDirEntries(folder, [&dir](const QString& name) { return IsDirectory(dir.filePath(name)); });
}

// What the set-up has made so far, undone in reverse unless it is kept.
class Made {
public:
    ~Made()
    {
        if (m_keep)
            return;
        for (auto file = m_files.rbegin(); file != m_files.rend(); ++file)
            QFile::remove(*file);
        for (auto folder = m_folders.rbegin(); folder != m_folders.rend(); ++folder)
            QDir().rmdir(*folder);
    }

    // Makes `folder` and every missing folder above it, each noted.
    void folder(const QString& folder)
    {
        std::vector<QString> missing;
        for (QString path = QDir::cleanPath(folder); !QFileInfo(path).isDir(); path = QFileInfo(path).path()) {
            if (QFileInfo(path).isRoot())
                break;
            missing.push_back(path);
        }
        for (auto path = missing.rbegin(); path != missing.rend(); ++path) {
            if (!QDir().mkdir(*path))
                throw DbError(QStringLiteral("Der Ordner \"%1\" kann nicht angelegt werden.").arg(*path));
            m_folders.push_back(*path);
        }
    }

    // Copies a finished database into place; an existing file is never replaced.
    void file(const QString& from, const QString& to)
    {
        refuseExisting(to);
        // Under a temporary name of the program's own until complete: a copy
        // that breaks off leaves nothing under the database's name.
        if (shell::copyToNewFile(from, to).outcome != shell::NewFile::Made)
            throw DbError(QStringLiteral("Die Datenbank \"%1\" kann nicht angelegt werden.").arg(to));
        m_files.push_back(to);
    }

    void keep() { m_keep = true; }

private:
    std::vector<QString> m_files;
    std::vector<QString> m_folders;
    bool m_keep = false;
};

}  // namespace

QString CreateDatabaseFolder(const QString& baseDir, const QString& branch, const QString& year, SeedRows rows)
{
    if (baseDir.trimmed().isEmpty())
        throw DbError(QStringLiteral("Es wurde kein Basisordner angegeben."));
    checkFolderName(branch, QStringLiteral("die Filiale"));
    if (!year.isEmpty())
        checkFolderName(year, QStringLiteral("das Jahr"));

    const QString absoluteBase = QDir(baseDir).absolutePath();
    const BaseLayout layout(absoluteBase, absoluteBase);
    const QString branchDir = layout.branchFolder(branch);
    const QString dbDir = layout.databaseFolder(branch, year);

    // A branch keeps its database itself or in year folders, never both: the
    // chooser would never reach the other.
    if (!year.isEmpty() && QFileInfo::exists(MainDatabaseFile(branchDir)))
        throw DbError(QStringLiteral("Die Filiale \"%1\" hat eine eigene Datenbank (%2). Ein Jahresordner darunter "
                                     "würde sie unerreichbar machen und wird nicht angelegt.")
                          .arg(branch, MainDatabaseFile(branchDir)));
    if (year.isEmpty() && !subfolders(branchDir).isEmpty())
        throw DbError(QStringLiteral("Die Filiale \"%1\" hat bereits Jahresordner (%2). Eine Datenbank direkt in "
                                     "der Filiale wäre nicht zu erreichen und wird nicht angelegt.")
                          .arg(branch, subfolders(branchDir).join(QStringLiteral(", "))));

    // The databases are made aside first: the name of the first picture
    // database comes from the new configuration, and every file is checked
    // before anything is made in the base folder.
    const OwnTempFolder staging(QStringLiteral("setup"));
    if (!staging.isValid())
        throw DbError(QStringLiteral("Der Arbeitsordner für die neuen Datenbanken kann nicht angelegt werden: %1")
                          .arg(QDir::toNativeSeparators(staging.path())));
    const QString stagedMain = MainDatabaseFile(staging.path());
    db::createDatabase(stagedMain, DatabaseKind::Main);
    db::createDatabase(PrintDatabaseFile(staging.path()), DatabaseKind::Print, stagedMain);
    QString pictureName;
    {
        db::Database main(stagedMain);
        if (rows == SeedRows::Demo)
            db::seedDemoRows(main);
        db::Table system(main, db::kSystem.sql());
        system.open();
        const PictureSeries series = ReadPictureSeries(system);
        if (!series.valid())
            throw DbError(QStringLiteral("Der Eintrag \"DBPIC\" fehlt in der Konfiguration oder nennt keinen "
                                         "gültigen Dateinamen."));
        pictureName = series.newestFileName();
    }
    db::createDatabase(QDir(staging.path()).filePath(pictureName), DatabaseKind::Picture);
    db::createDatabase(PictureTemplateFile(staging.path()), DatabaseKind::Picture);

    const QStringList files = {QFileInfo(stagedMain).fileName(), QFileInfo(PrintDatabaseFile(dbDir)).fileName(),
                               pictureName, QFileInfo(PictureTemplateFile(dbDir)).fileName()};
    for (const QString& name : files)
        refuseExisting(QDir(dbDir).filePath(name));
    refuseBlockedFolder(dbDir);
    const QDir base(absoluteBase);
    for (const QString& folder : BaseLayout::dataFolders())
        refuseBlockedFolder(base.filePath(folder));

    Made made;
    made.folder(dbDir);
    for (const QString& name : files)
        made.file(QDir(staging.path()).filePath(name), QDir(dbDir).filePath(name));
    for (const QString& folder : BaseLayout::dataFolders())
        made.folder(base.filePath(folder));
    made.keep();
    return dbDir;
}

}  // namespace zav::core
