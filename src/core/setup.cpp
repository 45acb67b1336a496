#include "setup.h"

#include "core/baselayout.h"
#include "platform/base/plainname.h"
#include "platform/db/database.h"
#include "platform/db/schema.h"
#include "platform/db/table.h"

#include <QDir>
#include <QFileInfo>

namespace zav::core {

using db::DatabaseKind;
using db::DbError;

namespace {

// A branch or year name becomes one folder.
void checkFolderName(const QString& name, const QString& what)
{
    if (!zav::IsPlainFolderName(name))
        throw DbError(QStringLiteral("Ungültiger Name für %1: \"%2\"").arg(what, name));
}

void refuseExisting(const QString& file)
{
    if (QFileInfo::exists(file))
        throw DbError(QStringLiteral("Die Datenbank \"%1\" existiert bereits und wird nicht überschrieben.").arg(file));
}

}  // namespace

QString CreateDatabaseFolder(const QString& baseDir, const QString& branch, const QString& year)
{
    checkFolderName(branch, QStringLiteral("die Filiale"));
    if (!year.isEmpty())
        checkFolderName(year, QStringLiteral("das Jahr"));

    const QString absoluteBase = QDir(baseDir).absolutePath();
    const BaseLayout layout(absoluteBase, absoluteBase);
    const QString dbDir = layout.databaseFolder(branch, year);

    const QString mainFile = MainDatabaseFile(dbDir);
    const QString printFile = PrintDatabaseFile(dbDir);
    const QString templateFile = PictureTemplateFile(dbDir);
    for (const QString& f : {mainFile, printFile, templateFile})
        refuseExisting(f);
    if (!QDir().mkpath(dbDir))
        throw DbError(QStringLiteral("Der Ordner \"%1\" kann nicht angelegt werden.").arg(dbDir));

    db::createDatabase(mainFile, DatabaseKind::Main);
    db::createDatabase(printFile, DatabaseKind::Print, mainFile);

    // The first picture database carries the name and number the seed configures.
    QString pictureFile;
    {
        db::Database main(mainFile);
        db::Table system(main, QStringLiteral("System"));
        system.open();
        const PictureSeries series = ReadPictureSeries(system);
        if (!series.valid())
            throw DbError(QStringLiteral("Der Eintrag \"DBPIC\" fehlt in der Konfiguration oder nennt keinen "
                                         "gültigen Dateinamen."));
        pictureFile = QDir(dbDir).filePath(series.newestFileName());
    }
    refuseExisting(pictureFile);
    db::createDatabase(pictureFile, DatabaseKind::Picture);
    db::createDatabase(templateFile, DatabaseKind::Picture);

    const QDir base(absoluteBase);
    for (const QString& folder : BaseLayout::dataFolders()) {
        if (!base.mkpath(folder))
            throw DbError(QStringLiteral("Der Ordner \"%1\" kann nicht angelegt werden.").arg(base.filePath(folder)));
    }
    return dbDir;
}

}  // namespace zav::core
