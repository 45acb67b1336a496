#pragma once

#include "core/baselayout.h"
#include "core/changenotifier.h"
#include "core/globalpaths.h"
#include "core/sessionstate.h"
#include "platform/db/database.h"
#include "platform/db/tablenames.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace zav::db {
class Table;
}  // namespace zav::db

namespace zav::core {

class CurrentReportOwner;
class InputBoxHost;
using ui::SessionExit;

// Exit code when the main database cannot be opened.
inline constexpr int kExitConnectionRefused = 1;
// The caption of every message about a database that cannot be used.
inline const QString kConnectionErrorCaption = QStringLiteral("Fehler bei der Datenbankverbindung");
// The next step after such a message when the file itself is lost: "Spielen
// Sie <files> aus Ihrer Datensicherung zurück oder wählen Sie eine andere Filiale."
QString RestoreOrChooseBranchText(const QString& files);
// The status text while a statement waits for another workstation's write.
inline const QString kBusyWaitNotice =
    QStringLiteral("Die Datenbank wird gerade von einem anderen Arbeitsplatz beschrieben, bitte warten …");

// The connect's refusal of a missing newest picture database whose name the
// configuration gives validly, so that the file may be made in its place.
class MissingPictureDatabase : public db::DbError {
public:
    explicit MissingPictureDatabase(const QString& file);
    QString file() const { return m_file; }

private:
    QString m_file;
};

// The shared state of one program run: the connection to the branch's main
// database with its table components, the logged-in user, the current report,
// the paths, and the ways to reach the user (dialogs, progress), the clock and
// the end of the program. Every routine that works on the data takes a Session&.
//
// Order of use: construct; set BaseDir, DbDir, MainDbFile, PrintDbFile and
// GlobalPaths.PicDbDir; ConnectDatabase(); then table(db::k...) and database().
//
// The table components are created by the first ConnectDatabase() and stay the
// same objects for the session's life, through every reconnect, so grids and
// edits bound to them stay bound. The session does not switch to another main
// database: build a new Session for that.
//
// Ending the program: exit(code) calls `exitHook` with the code and then throws
// SessionExit, so the calling operation stops there whatever the hook did. The
// guard swallows SessionExit without a message; main() catches one that escapes
// the start-up and returns its code. The default hook asks the event loop to
// end with the code (QCoreApplication::exit); tests record the code instead.
class Session {
public:
    Session(ui::Dialogs& dialogs, ui::Progress& progress);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    ui::Dialogs& dialogs() const { return m_dialogsInstead ? *m_dialogsInstead : m_dialogs; }
    // Hands out `dialogs` in place of the session's own until called with
    // nullptr; returns what was handed out instead before. Work that holds
    // the database's write lock keeps its messages for after the commit so.
    ui::Dialogs* setDialogsInstead(ui::Dialogs* dialogs) { return std::exchange(m_dialogsInstead, dialogs); }
    ui::Progress& progress() const { return m_progress; }

    bool isConnected() const { return m_db != nullptr; }
    // The main connection. Throws DbError before the first ConnectDatabase().
    db::Database& database() const;
    // The table component of the table set that opens `table` (db::kReports,
    // db::kSystem ...). Throws DbError for a table outside the set and before
    // the first ConnectDatabase().
    db::Table& table(const db::TableName& table) const;
    // The configuration table db::kSystem. Throws DbError before the first
    // ConnectDatabase().
    db::Table& system() const;
    // The component names of the table set, in the order the connect treats them.
    static const QStringList& tableComponents();

    // Makes `dbDir` the database folder: DbDir, GlobalPaths.PicDbDir, and
    // MainDbFile and PrintDbFile as ga.mdb and gaP.mdb in it.
    void SetDatabaseFolder(const QString& dbDir);

    // Where the program's files lie, for this session's AppDir and BaseDir.
    BaseLayout layout() const { return BaseLayout(AppDir, BaseDir); }

    // What ConnectDatabase does with a main database that cannot be opened.
    enum class Refused {
        EndProgram,  // shows the cause and ends the program (exit(kExitConnectionRefused))
        Throw,       // throws the DbFileError (or DbError) for the caller to show
    };

    // (Re)connects: checks and opens the main database `MainDbFile` ("ga.mdb" of
    // the current directory when empty), sets GlobalPaths.PrintDir and
    // ReportsDir, closes and reopens every table component (each then stands on
    // its first row; filters that are switched on stay, except on
    // `Versicherungen`; sorts are lost, then `Buchungen_Lexware` is sorted by
    // "Belegdatum" and `SKR03` by "Kontonummer"), and attaches the current
    // picture database. Before that the folder's databases are brought to the
    // program's schema version (UpgradeDatabaseFolder). The main database is
    // refused when it is empty, damaged (also where the damage shows only when
    // a table is read), write-protected, locked, no SQLite file, lacks the
    // program's tables or, like any database of the folder, is of a newer
    // version, or when an upgrade fails;
    // the message names the file and the cause, with the caption
    // kConnectionErrorCaption. Any later failure throws DbError, a missing
    // picture database "Die Bilddatenbank <Pfad> fehlt." (as
    // MissingPictureDatabase when the series is validly configured); the
    // progress bar is hidden in every case.
    void ConnectDatabase(Refused refused = Refused::EndProgram);

    // Closes the main connection and drops the table components, as before the
    // first connect, so that the session can connect to another database
    // folder. Only while nothing is bound to the tables: for a start-up that
    // failed before the pages were built.
    void Disconnect();

    // For work that replaces the main database file: closes every table
    // component (the run-time table too) and the main connection, runs
    // `whileClosed`, then opens the connection on the file now there and
    // reconnects as ConnectDatabase() does. An exception of `whileClosed` is
    // passed on after the reconnect. Throws DbError inside a transaction.
    void ReopenMainConnection(const std::function<void()>& whileClosed);

    // File name of the current picture database (PictureSeries::newestFileName;
    // "0.mdb" when the row is missing). Leaves `uni` unfiltered.
    QString GetCurrentPicDBName();
    // Base name under which the current picture database is attached ("gaPic3");
    // empty until a connect got that far.
    QString pictureDatabase() const { return m_pictureDb; }

    QDateTime now() const { return clock(); }
    // Calls the exit hook, then throws SessionExit.
    [[noreturn]] void exit(int code);

private:
    void openMainConnection(const QString& file, Refused refused);
    void createTables();
    void connectPictureDatabase();

    ui::Dialogs& m_dialogs;
    ui::Dialogs* m_dialogsInstead = nullptr;
    ui::Progress& m_progress;
    // Declared before every table so that the tables go first.
    std::unique_ptr<db::Database> m_db;
    std::vector<std::unique_ptr<db::Table>> m_tables;  // in table-set order
    QHash<QString, db::Table*> m_byComponent;
    QString m_pictureDb;
    std::vector<QPointer<db::Table>> m_pageTables;
    std::unique_ptr<CurrentReportOwner> m_reportOwner;

public:
    // Run-time state, named as the program's routines know it.
    QString CurrentUserName;
    int CurrentUserId = 0;
    int CurrentUserLevel = 0;
    // The report and customer the user works on: the row `gafelder1` stands
    // on, set only through the report owner (currentreport.h).
    QString CurrentGutachtenNr;
    int CurrentKundenNr = 0;

    QString BaseDir;           // the base folder; "Druck", "GA" and "template" lie in it
    // The folder of the executable; report folders are made in its folder "GA".
    QString AppDir = QCoreApplication::applicationDirPath();
    QString DbDir;             // the database folder of the chosen branch and year
    QString MainDbFile;        // path of ga.mdb
    QString PrintDbFile;       // path of gaP.mdb
    QString DatabaseFileName;  // "ga.mdb" once a connect found MainDbFile empty
    zav::core::GlobalPaths GlobalPaths;

    // Each subsystem's run-time state.
    AccessState access;
    BillingState billing;
    DocumentState documents;
    SearchState search;
    DeveloperState developer;
    SecretState secrets;

    // "Reports changed", announced by logic after its commit; pages refresh from it.
    ChangeNotifier changes;
    // Makes every choice of the current report (currentreport.h).
    CurrentReportOwner& reportOwner() const { return *m_reportOwner; }

    // The input box of the program (`UserInputBoxInstance`); set by the main
    // window, null without one.
    InputBoxHost* UserInputBoxInstance = nullptr;

    // The one table opened at run time (fee table, picture-database check);
    // whoever fills it replaces what it held.
    std::unique_ptr<db::Table> RuntimeTable;
    // Tables a page keeps of its own on the main connection (the workshops):
    // ReopenMainConnection closes and reopens them as it does RuntimeTable.
    // A table that is destroyed drops out by itself.
    void addPageTable(db::Table* table);

    std::function<QDateTime()> clock;
    std::function<void(int)> exitHook;
};

}  // namespace zav::core
