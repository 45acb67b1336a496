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
// - A commit across files is atomic only with the rollback journal. SQLite
//   reads each file's header again at every transaction and follows a file
//   that another program switched to WAL meanwhile; it reads and writes
//   through WAL only with the file layer's shared memory, or holding the file
//   alone. A database file opens here without shared memory, so every
//   statement, read or write, that meets a file in WAL (or a "-wal" file
//   beside it) fails with SQLITE_CANTOPEN, and no WAL is read or written. The
//   program sets such a file back holding it alone (Database).
//
// Installed as the process's default once, before the first connection.

struct sqlite3;

namespace zav::db {

void InstallFileLayer();

// True when SQLite would have to use WAL for the database `schema` of the
// connection, which the layer refuses: its header says WAL, or a "-wal" file
// lies beside it.
bool NeedsWal(sqlite3* connection, const char* schema);

}  // namespace zav::db
