#pragma once

#include <QString>

namespace zav::ui {
class Dialogs;
class Progress;
}  // namespace zav::ui

namespace zav::core {

inline const QString kUpgradeCaption = QStringLiteral("Datenbank umstellen");

// Brings every database file of a database folder to this program's schema
// version (db::upgradeDatabase): ga.mdb, then gaP.mdb, then the picture
// databases (gaPic<N>.mdb, gaPicDefault.mdb). Every version is read first, so
// a file of a newer program refuses the folder before anything changes. Before
// an upgrade the user is told which files change and where their copies go;
// the progress bar follows the work. A missing ga.mdb is left to the connect's
// own check; a missing print database is skipped, and a picture or print
// database that cannot be read is left to its first use. Throws DbError.
void UpgradeDatabaseFolder(const QString& dbDir, ui::Dialogs& dialogs, ui::Progress& progress);

}  // namespace zav::core
