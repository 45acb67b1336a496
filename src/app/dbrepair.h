#pragma once

// The database repair of the Tools tab: the report table `gafelder1` is
// rewritten from a fresh backup copy of the main database.

#include <QString>

namespace zav::db {
class Database;
}

namespace zav::core {
class Session;
}  // namespace zav::core

namespace zav::app {

using core::Session;

// Makes the backup "gaBak.mdb" in the database folder (a consistent copy of the
// main database through SQLite, replacing an earlier backup only once the new
// one is complete), checks it (integrity and the row count of `gafelder1`),
// then deletes and re-inserts every row of `gafelder1` from it in one
// transaction. Returns the number of rows written. Throws DbError with the
// cause; a failure before the transaction commits leaves `gafelder1` as it was.
// Open table components are not reopened.
int RepairReportTable(db::Database& db);

// `BBT_DB_RepairClick`: RepairReportTable on the session's database, and the
// outcome in a plain message box: the number of reports written back, or
// "Fehler beim Reparieren der Datenbank: " and the cause (then false).
bool RepairDatabase(Session& session);

}  // namespace zav::app
