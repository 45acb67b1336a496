#pragma once

#include <QString>
#include <QStringList>

namespace zav::db {

class Database;

// The kinds of database file a database folder holds.
enum class DatabaseKind {
    Main,     // ga.mdb: every table, the configuration and the photo working tables
    Print,    // gaP.mdb: the merge table that documents are filled from
    Picture,  // gaPic<N>.mdb and its empty template gaPicDefault.mdb: photo BLOBs
};

// Splits a script of SQL statements at the semicolons that end them
// (not those inside quotes or comments); comments are dropped.
QStringList splitSqlScript(const QString& script);

// Runs every statement of a script in one transaction. Throws DbError.
void runSqlScript(Database& db, const QString& script);

// Creates a new database file of the given kind with all its tables (and, for
// the main database, its seed rows). Refuses an existing file; on failure the
// half-made file is removed. `mainForPrint` is the main database whose merge
// table a print database copies (only for DatabaseKind::Print). Throws DbError.
void createDatabase(const QString& path, DatabaseKind kind, const QString& mainForPrint = {});
// The same into an empty file that exists already (a temporary file of the
// program's own, held by the caller, who removes it on failure).
void fillEmptyDatabase(const QString& path, DatabaseKind kind, const QString& mainForPrint = {});

// Creates, unless it is there, the table each connection to a main database
// keeps for itself: `temp.tblBilderBLOB2ktmp`, the working set of a report's
// accident and repair photos, in the layout (columns, numbering trigger) of
// `tblBilderBLOB2k` with an index on the key `Ganummer`. A shared table would
// let one workstation empty what another one shows. The connection's temp
// objects are kept in memory (temp_store MEMORY, set when the connection opens).
// Throws DbError.
void CreateConnectionTables(Database& db);

// Adds the demo base's rows to a new main database: sample data that a real
// office words itself (a standard text profile). Throws DbError.
void seedDemoRows(Database& db);

// CREATE TABLE text of the merge table `gaFelderDruck`: every column of
// `gafelder1` in its order, then one TEXT(255) column per configured appraiser
// field (`System` rows of Typ 'SV_DATA', each name once). Throws DbError.
QString mergeTableDdl(Database& db);

}  // namespace zav::db
