#include "picturedb.h"

#include "core/baselayout.h"
#include "core/filehelpers.h"
#include "core/session.h"
#include "core/systemstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zav::photos {

using core::Session;

QString GetPicDBName(Session& session, bool withNumber)
{
    const core::PictureSeries series = core::ReadPictureSeries(session.system());
    return withNumber ? series.newestName() : series.baseName;
}

void RollOverPicDB(Session& session)
{
    auto& uni = session.system();
    const core::PictureSeries series = core::ReadPictureSeries(uni);
    const QDir dbDir(session.DbDir);

    const QFileInfo current(dbDir.filePath(series.newestFileName()));
    // The name comes from the configuration: with a folder part it could lead
    // out of the database folder.
    if (!series.valid() || !current.isFile()) {
        session.dialogs().message(QStringLiteral("Bilder - Datenbank nicht gefunden !"),
                                  QStringLiteral("Fehler bei der Initialisierung"), ui::Buttons::Ok);
        session.exit(1);
    }
    if (current.size() <= kPicDbRollOverSize)
        return;

    const QString templatePath = core::PictureTemplateFile(session.DbDir);
    if (!QFileInfo(templatePath).isFile()) {
        session.dialogs().message(QStringLiteral("Bilder - Default-Datenbank nicht gefunden !"),
                                  QStringLiteral("Bilder können nicht gespeichert werden"), ui::Buttons::Ok);
        return;
    }
    const int next = series.newest + 1;
    const QString nextPath = dbDir.filePath(series.fileName(next));
    // A file left over from an earlier attempt is replaced. The copy is made
    // under a temporary name first, so a failed copy leaves no half file.
    const QString partial = nextPath + QStringLiteral(".part");
    QFile::remove(partial);
    if (!QFile::copy(templatePath, partial))
        return;
    QFile::remove(nextPath);
    if (!QFile::rename(partial, nextPath)) {
        QFile::remove(partial);
        return;
    }
    if (QFileInfo(nextPath).isFile())
        core::SetSystemIntByFeld(uni, QStringLiteral("DBPIC"), next);
}

}  // namespace zav::photos
