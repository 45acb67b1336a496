#include "session.h"

#include "core/databaseupgrade.h"
#include "core/systemstore.h"
#include "core/texthelpers.h"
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

// The table set in table order: component name, table, the rank in which the
// connect opens it, and where the progress bar stands after the table has been
// checked, bound and opened (-1: the bar does not move there).
struct TableSpec {
    const char* component;
    const char* table;
    int openRank;
    int afterCheck = -1;
    int afterBind = -1;
    int afterOpen = -1;
};

// The last four are opened in their own order: the offers first, then the
// text tables.
constexpr TableSpec kTableSet[] = {
    {"Kunden", "Kunden", 0},
    {"gafelder1", "gafelder1", 1},
    {"FieldMapping", "FieldMapping", 2, -1, 30},
    {"ImpDatFelder", "ImpDatFelder", 3},
    {"Versicherungen", "Versicherungen", 4, 12},
    {"Regulierungsverlauf", "Regulierungsverlauf", 5},
    {"gaFelderDruck", "gaFelderDruck", 6},
    {"Dokumente", "Dokumente", 7},
    {"uni", "System", 8},
    {"Anwalt", "Anwalt", 9, -1, 40, 80},
    {"Musterbuchungen_Lexware", "Musterbuchungen_Lexware", 10, 15},
    {"Musterbuchung_Kriterium", "Musterbuchung_Kriterium", 11},
    {"Bankauszug_Text", "Bankauszug_Text", 12},
    {"FieldmappingLexware", "FieldmappingLexware", 13},
    {"ImpLexwareFelder", "ImpLexwareFelder", 14},
    {"Buchungen_Lexware", "Buchungen_Lexware", 15},
    {"SKR03", "SKR03", 16, 20, -1, 90},
    {"Vermittler", "Vermittler", 17, -1, 50},
    {"TblBilderTmp", "temp.tblBilderBLOB2ktmp", 18},
    {"TblBilderRW", "tblBilderBLOB2k", 19, -1, 60, 95},
    {"EmailSentTemp", "EmailSentTemp", 20},
    {"EmailSent", "EmailSent", 21},
    {"Rechnungsdetails", "Rechnungsdetails", 22},
    {"Bankauszug_tmp", "Bankauszug_tmp", 23},
    {"tblBilderUC", "tblBilderUC", 24},
    {"Tbl_Artikel", "Artikel", 25},
    {"GA_Text_Profile", "GA_Text_Profile", 27},
    {"Texte_GA_All", "Texte_GA_All", 28},
    {"Texte_GA", "Texte_GA", 29},
    {"TB_Angebote", "Angebote", 26, -1, 70},
};

const QString kSystemComponent = QStringLiteral("uni");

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
    return table(kSystemComponent);
}

Table& Session::table(const QString& component) const
{
    if (!m_db)
        throw DbError(QStringLiteral("Die Datenbank ist nicht verbunden."));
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
            list << QString::fromLatin1(entry.component);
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

void Session::ConnectDatabase(Refused refused)
{
    HideProgressOnFailure hideOnFailure(m_progress);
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
        m_tables[i]->setTableName(QString::fromLatin1(kTableSet[i].table));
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

    table(QStringLiteral("Versicherungen")).setFiltered(false);
    m_progress.setPosition(99);

    table(QStringLiteral("Buchungen_Lexware")).setSort(QStringLiteral("Belegdatum"));
    table(QStringLiteral("SKR03")).setSort(QStringLiteral("Kontonummer"));

    m_progress.setPosition(0);
    m_progress.setVisible(false);

    connectPictureDatabase();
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
        auto table = std::make_unique<Table>(*m_db, QString::fromLatin1(entry.table));
        table->setObjectName(QString::fromLatin1(entry.component));
        m_byComponent.insert(table->objectName(), table.get());
        m_tables.push_back(std::move(table));
    }
    // Design-time settings of the components: they hold for every opening.
    table(QStringLiteral("Bankauszug_Text")).setIndexFieldNames(QStringLiteral("Zeilennr"));
    Table& bookings = table(QStringLiteral("Buchungen_Lexware"));
    bookings.setIndexFieldNames(QStringLiteral("GAZuordnung;ZTyp"));
    bookings.setFiltered(true);  // with an empty filter until a report is selected
    // The booking program imports these rows; a text it would cut is refused here.
    for (const char* name : {"Buchungen_Lexware", "Musterbuchungen_Lexware", "Musterbuchung_Kriterium", "SKR03",
                             "FieldmappingLexware", "ImpLexwareFelder"})
        table(QString::fromLatin1(name)).setRefuseLongText(true);
}

QString Session::GetCurrentPicDBName()
{
    return ReadPictureSeries(system()).newestFileName();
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
