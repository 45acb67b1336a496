#pragma once

// The file layer under every SQLite connection of the process, over SQLite's
// own "unix" one, for the two things a base shared by several workstations
// needs beyond it:
//
// - A commit across two database files (ga.mdb with a picture database) goes
//   through a super-journal, whose absolute path each file's journal stores.
//   A program killed in such a commit leaves them behind; SQLite takes the
//   journals as committed where it does not find the super-journal at that
//   path, and drops them without rolling back. Each workstation may name the
//   base by its own path, and an office may move or rename the base folder:
//   where the stored path is not there, the super-journal and the journals it
//   names are looked for under their names in the folder of the journal being
//   rolled back, so SQLite's own rollback runs whatever path reached the base.
// - SQLite gives a journal its database file's modes, but a super-journal the
//   account's umask. A new super-journal takes the modes and group of its
//   main database instead (sharedaccess.h), so that another account of the
//   office can roll it back after a kill.
//
// Installed as the process's default once, before the first connection.

namespace zav::db {

void InstallFileLayer();

}  // namespace zav::db
