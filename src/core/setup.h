#pragma once

#include <QString>

namespace zav::core {

// The set-up of a base folder: the database folder `<baseDir>/DB/<branch>[/<year>]`
// with ga.mdb, gaP.mdb, the first picture database (named as the seed's picture
// series says) and gaPicDefault.mdb, and the data folders of the base folder
// (BaseLayout::dataFolders). All or nothing: every file and folder is checked
// before anything is made, and what was made is removed again when a later
// step fails. Refuses an empty base folder, a branch or year that is not one
// plain folder name or has blanks around it, a year folder below a branch
// that has its own ga.mdb, a branch database beside year folders, a file where
// a folder is to be, and any database that exists already. Returns the
// database folder. Throws DbError with a German message.
// `SeedRows::Demo` adds the demo's sample rows (seed/demo) to the main database.
enum class SeedRows { Standard, Demo };
QString CreateDatabaseFolder(const QString& baseDir, const QString& branch, const QString& year = {},
                             SeedRows rows = SeedRows::Standard);

}  // namespace zav::core
