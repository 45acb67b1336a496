/*
 * Checks the schema version of every database file of a folder and upgrades the older ones. A
 * first pass reads each file's version, and one newer than the program throws before anything is
 * shown or changed. The user then sees one message that lists the older files. A second pass
 * upgrades those files in the order databaseFiles gives, main database first, so each later
 * upgrade can be passed the main file's path. DatabaseFile carries a file's path, its kind and the
 * version read in the first pass into the second.
 */
#include "databaseupgrade.h"

#include "core/baselayout.h"
#include "core/filehelpers.h"
#include "platform/db/database.h"
#include "platform/db/schemaupgrade.h"
#include "platform/ui/dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <vector>

namespace zav::core {

using db::DatabaseKind;

namespace {

// A database file found in the folder; `stored` stays 0 until the first pass reads it.
struct DatabaseFile {
    QString path;
    DatabaseKind kind;
    int stored = 0;
};

// The folder's database files in the order they are upgraded: the print
// database adopts the merge table of the upgraded main database.
std::vector<DatabaseFile> databaseFiles(const QString& dbDir)
{
    // The main file is listed without an existence check, because UpgradeDatabaseFolder returns
    // before this point when it is missing.
    std::vector<DatabaseFile> files{{MainDatabaseFile(dbDir), DatabaseKind::Main}};
    if (QFileInfo::exists(PrintDatabaseFile(dbDir)))
        files.push_back({PrintDatabaseFile(dbDir), DatabaseKind::Print});
    // Matches the numbered files, such as "gaPic12.mdb", and the template "gaPicDefault.mdb",
    // regardless of letter case; being static, the expression is built only once.
    static const QRegularExpression picture(QStringLiteral("^gaPic([0-9]+|Default)\\.mdb$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QDir dir(dbDir);
    for (const QString& name : ListDirEntries(dbDir, [](const QString& n) { return picture.match(n).hasMatch(); })) {
        // A folder whose name matches the pattern is left out.
        if (QFileInfo(dir.filePath(name)).isFile())
            files.push_back({dir.filePath(name), DatabaseKind::Picture});
    }
    return files;
}

}  // namespace

void UpgradeDatabaseFolder(const QString& dbDir, ui::Dialogs& dialogs, ui::Progress& progress)
{
    if (!QFileInfo::exists(MainDatabaseFile(dbDir)))
        return;
    std::vector<DatabaseFile> older;
    for (DatabaseFile& file : databaseFiles(dbDir)) {
        try {
            file.stored = db::storedSchemaVersion(file.path, file.kind);
        } catch (const db::DbFileError&) {
            // A picture or print database that cannot be read is reported
            // when it is first used, as before; the main one is needed now.
            if (file.kind == DatabaseKind::Main)
                throw;
            // An unreadable print or picture file is neither compared nor upgraded.
            continue;
        }
        const int program = db::programSchemaVersion(file.kind);
        // A newer file stops the whole folder before any file is upgraded.
        if (file.stored > program)
            throw db::DbError(db::newerSchemaText(file.path, file.stored, program));
        if (file.stored < program)
            older.push_back(file);
    }
    if (older.empty())
        return;

    QStringList lines;
    for (const DatabaseFile& file : older)
        lines << QStringLiteral("%1: Version %2 → %3")
                     .arg(QFileInfo(file.path).fileName())
                     .arg(file.stored)
                     .arg(db::programSchemaVersion(file.kind));
    // The example backup name uses the first older file, so a ga.mdb stored at version 5 shows up
    // as "ga.mdb.v5.bak".
    dialogs.message(QStringLiteral("Die Datenbanken im Ordner %1 stammen von einer älteren Programmversion und werden "
                                   "jetzt umgestellt:\n%2\nVorher wird von jeder Datei eine geprüfte Sicherung neben "
                                   "ihr angelegt, benannt mit der alten Version (zum Beispiel %3).")
                        .arg(QDir::toNativeSeparators(dbDir), lines.join(u'\n'),
                             QFileInfo(older.front().path).fileName() + QStringLiteral(".v%1.bak").arg(older.front().stored)),
                    kUpgradeCaption, ui::Buttons::Ok, ui::Icon::Information);

    ui::ProgressShown shown(progress);
    const QString mainFile = MainDatabaseFile(dbDir);
    for (const DatabaseFile& file : older) {
        progress.setStatus(QStringLiteral("Datenbank %1 wird umgestellt …").arg(QFileInfo(file.path).fileName()));
        // Each upgrade gets the main file's path. When ga.mdb is older, it comes first in `older`,
        // so the files after it see the main database already upgraded.
        db::upgradeDatabase(file.path, file.kind, [&progress](int position) { progress.setPosition(position); },
                            mainFile);
    }
    // Clears the status line after the last upgrade; this is not reached when an upgrade throws.
    progress.setStatus(QString());
}

}  // namespace zav::core
