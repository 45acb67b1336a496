#pragma once

// The database repair of the Tools tab: the main database is backed up to
// gaBak.mdb and rebuilt from the schema, every table copied row by row from
// the backup without the help of its indexes, so that a damaged index or a
// damaged page costs no row that can still be read.

#include <QString>
#include <QVector>

namespace zav::core {
class Session;
}  // namespace zav::core

namespace zav::ui {
class Dialogs;
}  // namespace zav::ui

namespace zav::app {

using core::Session;

// What the rebuild did with one table of the old database.
struct TableCopy {
    QString table;
    qint64 copied = 0;        // rows written into the rebuilt database
    bool readToEnd = true;    // false: a damaged part could not be read
    qint64 refused = 0;       // rows read that the rebuilt table did not take (they stay in gaBak.mdb)
};

struct RepairResult {
    QVector<TableCopy> tables;  // in name order
    qint64 rows() const;
};

// Rebuilds the main database of the session:
// 1. copies ga.mdb byte for byte to gaBak.mdb (under the database's write
//    lock; an earlier backup is replaced only once the copy is complete);
// 2. creates a new main database from the schema next to it, and copies
//    into it every row of every table of the backup that can be read: in
//    rowid order, without indexes, going on behind a damaged part where
//    SQLite can find the next readable row. Columns and tables the schema
//    lacks are taken over too, and no auto number is handed out again;
// 3. checks the new database and puts it in the place of ga.mdb, with the
//    session's connection closed meanwhile and reconnected afterwards (every
//    table component then stands on its first row).
// Throws DbError with the cause; until step 3 ga.mdb stays as it was.
RepairResult RebuildMainDatabase(Session& session);

// The same rebuild for the main database file `mainFile` that no connection of
// this program has open, for a start-up that refused it as damaged: the file is
// opened only for the backup, and the rebuilt file is put in its place
// afterwards. Throws DbError with the cause (also when even the list of tables
// cannot be read); ga.mdb then stays as it was.
RepairResult RebuildDatabaseFile(const QString& mainFile);

// `BBT_DB_RepairClick`: asks first; then RebuildMainDatabase and its outcome in
// a message box: the rows taken over and each table that could not be read to
// its end, or "Fehler beim Reparieren der Datenbank: " and the cause. True when
// the database was rebuilt.
bool RepairDatabase(Session& session);

// True when `failure`, the text of an error a statement met, is SQLite's
// report of a damaged file ("database disk image is malformed", "file is not
// a database") or names ga.mdb as damaged, and SQLite's check of the session's
// ga.mdb finds it so. The check reads the whole file, so it runs only then.
bool MainDatabaseDamaged(Session& session, const QString& failure);

// The offer of the repair for damage a statement met in the connected
// session's ga.mdb: the question shows `failure`, names the file as damaged,
// says what the repair does and, after „Nein“, `otherwise`; on Yes
// RebuildMainDatabase and its outcome as RepairDatabase shows it. True when
// the database was rebuilt (every table component then stands on its first row).
bool OfferRepairOfSessionDatabase(Session& session, const QString& failure, const QString& otherwise);

// What follows an action that failed while the program runs: for damage of
// ga.mdb (MainDatabaseDamaged) the offer of the repair; nothing otherwise.
void OfferRepairAfterFailure(Session& session, const QString& failure);

// The offer of the start-up for the damaged main database `mainFile`: the
// question shows `cause` (the refusal's message), what the repair does and what
// else can be done; on Yes RebuildDatabaseFile and its outcome, as for
// RepairDatabase, a failure followed by what to do instead. True when the
// database was rebuilt, so the start can try it again.
bool OfferRepairOfDamagedDatabase(ui::Dialogs& dialogs, const QString& mainFile, const QString& cause);

}  // namespace zav::app
