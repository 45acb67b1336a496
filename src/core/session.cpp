#include "session.h"

#include "core/backgroundwork.h"
#include "core/currentreport.h"
#include "core/databaseupgrade.h"
#include "core/systemstore.h"
#include "core/texthelpers.h"
#include "platform/db/backgroundwriter.h"
#include "platform/db/baselock.h"
#include "platform/db/database.h"
#include "platform/db/schema.h"
#include "platform/db/table.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSqlQuery>

#include <cstdlib>
#include <exception>
#include <map>
#include <memory>

namespace zav::core {

using zav::db::Database;
using zav::db::DbError;
using zav::db::Table;

namespace {

// The base's shared lock of each connected session of this process, held
// from before its first read until it disconnects: a repair elsewhere must
// not replace the file under it.
QMutex& baseLocksMutex()
{
    static QMutex mutex;
    return mutex;
}

std::map<const Session*, std::unique_ptr<db::SharedBaseLock>>& baseLocks()
{
    static std::map<const Session*, std::unique_ptr<db::SharedBaseLock>> locks;
    return locks;
}

void holdBaseLock(const Session* session, const QString& mainFile)
{
    QMutexLocker lock(&baseLocksMutex());
    if (!baseLocks().count(session))
        baseLocks()[session] = std::make_unique<db::SharedBaseLock>(mainFile);
}

void releaseBaseLock(const Session* session)
{
    QMutexLocker lock(&baseLocksMutex());
    baseLocks().erase(session);
}

// The background work of each session (backgroundwork.h), on the window's thread only.
struct Background {
    std::function<std::unique_ptr<db::BackgroundWriter>()> start;
    std::unique_ptr<db::BackgroundWriter> writer;
};

std::map<const Session*, Background>& backgrounds()
{
    static std::map<const Session*, Background> running;
    return running;
}

void restartBackgroundWork(Session& session)
{
    const auto it = backgrounds().find(&session);
    if (it != backgrounds().end() && it->second.start && session.isConnected() && session.database().isOpen())
        it->second.writer = it->second.start();
}

// Stopped before the connection it writes beside goes.
void forgetBackgroundWork(const Session* session)
{
    const auto it = backgrounds().find(session);
    if (it == backgrounds().end())
        return;
    it->second.writer.reset();
    backgrounds().erase(it);
}

// The table set in table order: the table (its SQL and component name), the
// rank in which the connect opens it, and where the progress bar stands after
// the table has been checked, bound and opened (-1: the bar does not move there).
struct TableSpec {
    const db::TableName* table;
    int openRank;
    int afterCheck = -1;
    int afterBind = -1;
    int afterOpen = -1;
};

// The last four are opened in their own order: the offers first, then the
// text tables.
constexpr TableSpec kTableSet[] = {
    {&db::kCustomers, 0},
    {&db::kReports, 1},
    {&db::kFieldMapping, 2, -1, 30},
    {&db::kCalcImportFields, 3},
    {&db::kInsurers, 4, 12},
    {&db::kSettlementHistory, 5},
    {&db::kMergeTable, 6},
    {&db::kHistoryDocuments, 7},
    {&db::kSystem, 8},
    {&db::kLawyers, 9, -1, 40, 80},
    {&db::kBookingPatterns, 10, 15},
    {&db::kBookingPatternWords, 11},
    {&db::kStatementLines, 12},
    {&db::kStatementFieldMapping, 13},
    {&db::kStatementFields, 14},
    {&db::kBookings, 15},
    {&db::kAccounts, 16, 20, -1, 90},
    {&db::kBrokers, 17, -1, 50},
    {&db::kWorkingPhotos, 18},
    {&db::kPhotos, 19, -1, 60, 95},
    {&db::kMailForm, 20},
    {&db::kMailLog, 21},
    {&db::kInvoiceItems, 22},
    {&db::kStatementScratch, 23},
    {&db::kCollectedPhotos, 24},
    {&db::kArticles, 25},
    {&db::kTextProfiles, 27},
    {&db::kTextBlocksSpare, 28},
    {&db::kTextBlocks, 29},
    {&db::kOffers, 26, -1, 70},
};

// A SQLite file without these is some other program's database (or an empty
// one); a missing table beside them is reported when the table opens.
void requireOwnTables(Database& db)
{
    QSqlQuery q = db.exec(QStringLiteral(
        "SELECT count(DISTINCT lower(name)) FROM sqlite_master WHERE type = 'table' "
        "AND lower(name) IN ('system', 'kunden', 'gafelder1')"));
    if (!q.next() || q.value(0).toInt() != 3)
        throw db::DbFileError(db::FileProblem::Foreign, db.mainFile());
}

// Hides the progress bar when the connect ends by an exception, so a failed
// connect does not leave a bar that looks like work still going on.
class HideProgressOnFailure {
public:
    explicit HideProgressOnFailure(ui::Progress& progress)
        : m_progress(progress), m_exceptions(std::uncaught_exceptions())
    {
    }
    ~HideProgressOnFailure()
    {
        if (std::uncaught_exceptions() > m_exceptions) {
            m_progress.setPosition(0);
            m_progress.setVisible(false);
        }
    }
    HideProgressOnFailure(const HideProgressOnFailure&) = delete;
    HideProgressOnFailure& operator=(const HideProgressOnFailure&) = delete;

private:
    ui::Progress& m_progress;
    int m_exceptions;
};

}  // namespace

Session::Session(ui::Dialogs& dialogs, ui::Progress& progress)
    : m_dialogs(dialogs),
      m_progress(progress),
      m_reportOwner(std::make_unique<CurrentReportOwner>(*this)),
      clock([] { return QDateTime::currentDateTime(); }),
      exitHook([](int code) {
          if (QCoreApplication::instance())
              QCoreApplication::exit(code);
          else
              std::exit(code);
      })
{
    m_dialogs.watchLock(this, [this] { return m_db && m_db->isOpen() ? m_db->heldLock() : QString(); });
}

// The tables and the connection go before the base's lock.
Session::~Session()
{
    m_dialogs.unwatchLock(this);
    Disconnect();
}

Database& Session::database() const
{
    if (!m_db)
        throw DbError(QStringLiteral("Die Datenbank ist nicht verbunden."));
    return *m_db;
}

Table& Session::system() const
{
    return table(db::kSystem);
}

Table& Session::table(const db::TableName& name) const
{
    if (!m_db)
        throw DbError(QStringLiteral("Die Datenbank ist nicht verbunden."));
    const QString component = name.component();
    const auto it = m_byComponent.constFind(component);
    if (it == m_byComponent.cend())
        throw DbError(QStringLiteral("Die Tabellenkomponente \"%1\" gibt es nicht.").arg(component));
    return **it;
}

const QStringList& Session::tableComponents()
{
    static const QStringList names = [] {
        QStringList list;
        for (const TableSpec& entry : kTableSet)
            list << entry.table->component();
        return list;
    }();
    return names;
}

void Session::exit(int code)
{
    if (exitHook)
        exitHook(code);
    throw SessionExit(code);
}

void Session::SetDatabaseFolder(const QString& dbDir)
{
    DbDir = dbDir;
    GlobalPaths.PicDbDir = dbDir;
    MainDbFile = MainDatabaseFile(dbDir);
    PrintDbFile = PrintDatabaseFile(dbDir);
}

namespace {

// The report table's row moves while the tables close and open: it is
// chosen once they are open again (release()); a connect that fails chooses
// nothing.
class HoldReportOwner {
public:
    explicit HoldReportOwner(CurrentReportOwner& owner) : m_owner(owner) { m_owner.hold(); }
    ~HoldReportOwner()
    {
        if (!m_released)
            m_owner.release(false);
    }
    HoldReportOwner(const HoldReportOwner&) = delete;
    HoldReportOwner& operator=(const HoldReportOwner&) = delete;
    void release()
    {
        m_released = true;
        m_owner.release(true);
    }

private:
    CurrentReportOwner& m_owner;
    bool m_released = false;
};

}  // namespace

void Session::ConnectDatabase(Refused refused)
{
    HideProgressOnFailure hideOnFailure(m_progress);
    HoldReportOwner holdOwner(*m_reportOwner);
    m_progress.setVisible(true);
    m_progress.setPosition(0);

    if (MainDbFile.isEmpty()) {
        DatabaseFileName = kMainDatabaseName;
        MainDbFile += DatabaseFileName;
    }
    GlobalPaths.PrintDir = layout().printFolder();
    GlobalPaths.ReportsDir = layout().reportsFolder();

    const QString mainFile = QFileInfo(MainDbFile).absoluteFilePath();
    if (m_db && m_db->mainFile() != mainFile)
        throw DbError(QStringLiteral("Die Sitzung ist mit der Datenbank \"%1\" verbunden und kann nicht zu \"%2\" "
                                     "wechseln.")
                          .arg(m_db->mainFile(), mainFile));

    for (const auto& table : m_tables)
        table->close();
    m_pictureDb.clear();
    m_progress.setPosition(5);

    openMainConnection(mainFile, refused);
    // The working photo table is this connection's own; a reconnect of the
    // open connection keeps it, a reopened one starts it empty.
    db::CreateConnectionTables(*m_db);
    m_progress.setPosition(10);

    // The tables are bound to the one connection from their creation on; the
    // bar still walks the positions the user knows.
    for (const TableSpec& entry : kTableSet) {
        if (entry.afterCheck >= 0)
            m_progress.setPosition(entry.afterCheck);
    }
    for (const TableSpec& entry : kTableSet) {
        if (entry.afterBind >= 0)
            m_progress.setPosition(entry.afterBind);
    }
    std::vector<size_t> openOrder(std::size(kTableSet));
    for (size_t i = 0; i < std::size(kTableSet); ++i) {
        m_tables[i]->setTableName(kTableSet[i].table->sql());
        openOrder[size_t(kTableSet[i].openRank)] = i;
    }
    try {
        for (const size_t i : openOrder) {
            m_tables[i]->open();
            if (kTableSet[i].afterOpen >= 0)
                m_progress.setPosition(kTableSet[i].afterOpen);
        }
    } catch (const db::DbFileError&) {
        throw;
    } catch (const DbError&) {
        // Damage below the file's table list shows only when a table is read:
        // it is then named as the file's, so that it can be repaired.
        if (m_db->mainFileIsDamaged())
            throw db::DbFileError(db::FileProblem::Damaged, m_db->mainFile());
        throw;
    }

    table(db::kInsurers).setFiltered(false);
    m_progress.setPosition(99);

    table(db::kBookings).setSort(QStringLiteral("Belegdatum"));
    table(db::kAccounts).setSort(QStringLiteral("Kontonummer"));

    m_progress.setPosition(0);
    m_progress.setVisible(false);

    connectPictureDatabase();
    holdOwner.release();
}

void Session::addPageTable(db::Table* table)
{
    m_pageTables.push_back(table);
}

void Session::ReopenMainConnection(const std::function<void()>& whileClosed)
{
    Database& db = database();
    if (db.inTransaction())
        throw DbError(QStringLiteral("Die Datenbank kann während einer Transaktion nicht neu verbunden werden."));
    // Its connection must not go on writing into a file that is being replaced.
    StopBackgroundWork(*this);
    HoldReportOwner holdOwner(*m_reportOwner);
    for (const auto& table : m_tables)
        table->close();
    const bool runtimeOpen = RuntimeTable && RuntimeTable->isOpen();
    if (RuntimeTable)
        RuntimeTable->close();
    std::vector<QPointer<db::Table>> reopenPageTables;
    for (const QPointer<db::Table>& table : m_pageTables) {
        if (table && table->isOpen()) {
            table->close();
            reopenPageTables.push_back(table);
        }
    }
    m_pictureDb.clear();
    db.close();

    std::exception_ptr failure;
    try {
        if (whileClosed)
            whileClosed();
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        db.reopen();
    } catch (const DbError&) {
        // The connect below refuses the file with its message and ends the program.
    }
    ConnectDatabase();
    if (runtimeOpen)
        RuntimeTable->open();
    for (const QPointer<db::Table>& table : reopenPageTables)
        if (table)
            table->open();
    holdOwner.release();
    restartBackgroundWork(*this);
    if (failure)
        std::rethrow_exception(failure);
}


void Session::openMainConnection(const QString& file, Refused refused)
{
    try {
        db::checkDatabaseFile(file);
        // Held from before the first read to the end: a repair elsewhere
        // must not replace the file under this program.
        holdBaseLock(this, file);
        // A folder of an older program version is brought up to date before
        // any table opens; one of a newer version is refused.
        UpgradeDatabaseFolder(QFileInfo(file).absolutePath(), m_dialogs, m_progress);
        if (!m_db) {
            auto opened = std::make_unique<Database>(file);
            requireOwnTables(*opened);
            // The wait for another workstation's write shows in the status line.
            opened->setBusyNotice([&progress = m_progress](bool waiting) {
                progress.setStatus(waiting ? kBusyWaitNotice : QString());
            });
            m_db = std::move(opened);
        } else {
            // The session keeps its connection (its tables are bound to it); the
            // file is opened afresh so that a vanished or damaged database is
            // refused now, as at start-up.
            Database check(file);
            requireOwnTables(check);
        }
    } catch (const DbError& e) {
        if (refused == Refused::Throw)
            throw;
        m_dialogs.message(e.message(), kConnectionErrorCaption, ui::Buttons::Ok);
        exit(kExitConnectionRefused);
    }
    if (m_tables.empty())
        createTables();
}

void Session::Disconnect()
{
    forgetBackgroundWork(this);
    RuntimeTable.reset();
    m_byComponent.clear();
    m_tables.clear();
    m_db.reset();
    releaseBaseLock(this);
    m_pictureDb.clear();
}

void Session::createTables()
{
    for (const TableSpec& entry : kTableSet) {
        auto table = std::make_unique<Table>(*m_db, entry.table->sql());
        table->setObjectName(entry.table->component());
        m_byComponent.insert(table->objectName(), table.get());
        m_tables.push_back(std::move(table));
    }
    m_reportOwner->watch(table(db::kReports));
    // Design-time settings of the components: they hold for every opening.
    table(db::kStatementLines).setIndexFieldNames(QStringLiteral("Zeilennr"));
    Table& bookings = table(db::kBookings);
    bookings.setIndexFieldNames(QStringLiteral("GAZuordnung;ZTyp"));
    bookings.setFiltered(true);  // with an empty filter until a report is selected
    // The booking program imports these rows; a text it would cut is refused here.
    for (const db::TableName* name : {&db::kBookings, &db::kBookingPatterns, &db::kBookingPatternWords, &db::kAccounts,
                                      &db::kStatementFieldMapping, &db::kStatementFields})
        table(*name).setRefuseLongText(true);
}

QString Session::GetCurrentPicDBName()
{
    return ReadPictureSeries(system()).newestFileName();
}

void RunInBackground(Session& session, std::function<std::unique_ptr<db::BackgroundWriter>()> start)
{
    forgetBackgroundWork(&session);
    backgrounds()[&session].start = std::move(start);
    restartBackgroundWork(session);
}

db::BackgroundWriter* BackgroundWork(const Session& session)
{
    const auto it = backgrounds().find(&session);
    return it == backgrounds().end() ? nullptr : it->second.writer.get();
}

void StopBackgroundWork(const Session& session)
{
    const auto it = backgrounds().find(&session);
    if (it != backgrounds().end())
        it->second.writer.reset();
}

QString RestoreOrChooseBranchText(const QString& files)
{
    return QStringLiteral("Spielen Sie %1 aus Ihrer Datensicherung zurück oder wählen Sie eine andere Filiale.")
        .arg(files);
}

MissingPictureDatabase::MissingPictureDatabase(const QString& file)
    : DbError(QStringLiteral("Die Bilddatenbank %1 fehlt.").arg(QDir::toNativeSeparators(file))), m_file(file)
{
}

void Session::connectPictureDatabase()
{
    const PictureSeries series = ReadPictureSeries(system());
    const QString name = series.newestFileName();
    const QFileInfo file(QDir(GlobalPaths.PicDbDir).absoluteFilePath(name));
    if (!file.isFile()) {
        // Only a name the database layer would attach may be made anew.
        if (series.valid() && !file.exists() && QDir(file.absolutePath()) == QDir(m_db->folder())
            && Database::isSiblingName(series.newestName()))
            throw MissingPictureDatabase(file.absoluteFilePath());
        throw DbError(QStringLiteral("Die Bilddatenbank %1 fehlt.")
                          .arg(QDir::toNativeSeparators(file.absoluteFilePath())));
    }
    if (QDir(file.absolutePath()) != QDir(m_db->folder()))
        throw DbError(QStringLiteral("Die Bilder-Datenbank \"%1\" liegt nicht im Datenbankordner \"%2\".")
                          .arg(file.absoluteFilePath(), m_db->folder()));
    // Only the file name reaches the database layer, which attaches nothing
    // but the picture databases of its own folder.
    const QString baseName = name.left(name.size() - 4);
    m_db->attach(baseName);
    m_pictureDb = baseName;
}

}  // namespace zav::core
