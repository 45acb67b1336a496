#pragma once

// Schema versions of the database files and the upgrade of a file that an
// older program version made.
//
// Every database file carries the version of its kind's schema in
// `PRAGMA user_version` (0: made before versions were kept). The upgrade of
// an older file, in one write transaction that holds the file's write lock:
//   1. a byte copy of the file beside it, checked against the file and named
//      with the old version (`ga.mdb.v0.bak`; an existing copy is never replaced);
//   2. adoption: every table, column, index and trigger of the current schema
//      that the file lacks is added (taken from a database freshly made from
//      the schema); nothing is dropped;
//   3. the steps from the file's version on, in order (data conversions);
//   4. the new version number.
//
// A later schema change: change the DDL (resources/schema, schema.cpp) and
// append one step to its kind in schemaupgrade.cpp, with the SQL that converts
// existing data (often none: what is added comes through the adoption).

#include "platform/db/schema.h"

#include <QFile>
#include <QString>

#include <functional>
#include <optional>

namespace zav::db {

// The schema version this program makes and works with, per kind of file.
int programSchemaVersion(DatabaseKind kind);

// The version stored in a database file of the kind. Throws DbFileError
// (Foreign for a file without the kind's own tables) and DbError.
int storedSchemaVersion(const QString& path, DatabaseKind kind);

// The message that refuses a file of a newer program version.
QString newerSchemaText(const QString& path, int stored, int program);

// Copies the database file open in `source` to `to` while the caller holds
// the file's write lock: written under a temporary name of the program's own
// until complete (CopyDatabaseFileInto), then renamed to `to`, which must not
// exist. `source` stays open: closing a descriptor of a database file drops
// every lock this process holds on it, SQLite's too, so the caller opens it
// before taking the lock and closes it only after giving the lock up.
// `progress` gets 0..80. Throws DbError naming `to`.
void CopyDatabaseFileChecked(QFile& source, const QString& to, const std::function<void(int)>& progress = {});
// The copy itself, into the existing file `part` (an OwnTempFile's): synced to
// disk, read back and compared. Throws DbError naming `to`, the file the copy
// is meant to become; the caller removes `part` then.
void CopyDatabaseFileInto(QFile& source, const QString& part, const QString& to,
                          const std::function<void(int)>& progress = {});

struct SchemaUpgrade {
    int from = 0;
    int to = 0;
    QString backup;  // the checked copy of the file as it was
};

// Brings `path` to the program's version of `kind` as described above;
// nullopt when it had it already (also when another program upgraded it
// meanwhile). `progress` gets 0..100. A print database adopts the merge table
// of `mainForPrint`, which must be upgraded first. Refuses a newer file
// (newerSchemaText) and a file without the kind's own tables (DbFileError
// Foreign). Throws DbError; on failure the file is as it was.
std::optional<SchemaUpgrade> upgradeDatabase(const QString& path, DatabaseKind kind,
                                             const std::function<void(int)>& progress = {},
                                             const QString& mainForPrint = {});

}  // namespace zav::db
