#include "picturedb.h"

#include "core/filehelpers.h"
#include "core/session.h"
#include "core/systemstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zav::photos {

using core::Session;

namespace {

const QString kTemplate = QStringLiteral("gaPicDefault.mdb");

zav::db::Filter picDbKey()
{
    return core::SystemKey(QStringLiteral("DBPIC"), QStringLiteral("System1"));
}

}  // namespace

QString GetPicDBName(Session& session, bool withNumber)
{
    auto& uni = session.table(QStringLiteral("uni"));
    QString name = core::GetSystemText(uni, picDbKey(), QStringLiteral("WertText"));
    name.remove(QStringLiteral(".mdb"));
    if (withNumber)
        name += QString::number(core::GetSystemIntByFilter(uni, picDbKey()));
    return name;
}

void RollOverPicDB(Session& session)
{
    auto& uni = session.table(QStringLiteral("uni"));
    const int newest = core::GetSystemIntByFilter(uni, picDbKey());
    const QString currentName = session.GetCurrentPicDBName();
    const QDir dbDir(session.DbDir);

    const QFileInfo current(dbDir.filePath(currentName));
    // The name comes from the configuration: with a folder part it could lead
    // out of the database folder.
    if (!zav::IsPlainFolderName(currentName) || !current.isFile()) {
        session.dialogs().message(QStringLiteral("Bilder - Datenbank nicht gefunden !"),
                                  QStringLiteral("Fehler bei der Initialisierung"), ui::Buttons::Ok);
        session.exit(1);
    }
    if (current.size() <= kPicDbRollOverSize)
        return;

    const QString templatePath = dbDir.filePath(kTemplate);
    if (!QFileInfo(templatePath).isFile()) {
        session.dialogs().message(QStringLiteral("Bilder - Default-Datenbank nicht gefunden !"),
                                  QStringLiteral("Bilder können nicht gespeichert werden"), ui::Buttons::Ok);
        return;
    }
    // The new file is named after the template, whatever the DBPIC row calls the series.
    const int next = newest + 1;
    const QString nextPath = dbDir.filePath(QString(kTemplate).replace(QStringLiteral("Default"), QString::number(next)));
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
