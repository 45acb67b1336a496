#include "session.h"

#include "core/systemstore.h"
#include "core/texthelpers.h"
#include "platform/db/database.h"
#include "platform/db/table.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdlib>
#include <exception>

namespace zav::core {

using zav::db::Database;
using zav::db::DbError;
using zav::db::Table;

namespace {

// The table set: component name and the table it opens, in connect order.
struct TableSpec {
    const char* component;
    const char* table;
};

constexpr TableSpec kTableSet[] = {
    {"Kunden", "Kunden"},
    {"gafelder1", "gafelder1"},
    {"FieldMapping", "FieldMapping"},
    {"ImpDatFelder", "ImpDatFelder"},
    {"Versicherungen", "Versicherungen"},
    {"Regulierungsverlauf", "Regulierungsverlauf"},
    {"gaFelderDruck", "gaFelderDruck"},
    {"Dokumente", "Dokumente"},
    {"uni", "System"},
    {"Anwalt", "Anwalt"},
    {"Musterbuchungen_Lexware", "Musterbuchungen_Lexware"},
    {"Musterbuchung_Kriterium", "Musterbuchung_Kriterium"},
    {"Bankauszug_Text", "Bankauszug_Text"},
    {"FieldmappingLexware", "FieldmappingLexware"},
    {"ImpLexwareFelder", "ImpLexwareFelder"},
    {"Buchungen_Lexware", "Buchungen_Lexware"},
    {"SKR03", "SKR03"},
    {"Vermittler", "Vermittler"},
    {"TblBilderTmp", "tblBilderBLOB2ktmp"},
    {"TblBilderRW", "tblBilderBLOB2k"},
    {"EmailSentTemp", "EmailSentTemp"},
    {"EmailSent", "EmailSent"},
    {"Rechnungsdetails", "Rechnungsdetails"},
    {"Bankauszug_tmp", "Bankauszug_tmp"},
    {"tblBilderUC", "tblBilderUC"},
    {"Tbl_Artikel", "Artikel"},
    {"GA_Text_Profile", "GA_Text_Profile"},
    {"Texte_GA_All", "Texte_GA_All"},
    {"Texte_GA", "Texte_GA"},
    {"TB_Angebote", "Angebote"},
};
constexpr int kTableCount = int(std::size(kTableSet));

// The progress bar stands at these positions after the table with this
// (1-based) number has been checked, bound and opened.
int positionAfterCheck(int n) { return n == 5 ? 12 : n == 11 ? 15 : n == 17 ? 20 : -1; }
int positionAfterBind(int n) { return n == 3 ? 30 : n == 10 ? 40 : n == 18 ? 50 : n == 20 ? 60 : n == 30 ? 70 : -1; }
int positionAfterOpen(int n) { return n == 10 ? 80 : n == 17 ? 90 : n == 20 ? 95 : -1; }

// A folder inside `base`; an empty base gives the bare name, as the text join did.
QString subFolder(const QString& base, const QString& name)
{
    return base.isEmpty() ? name : QDir::cleanPath(QDir(base).filePath(name));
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
}

Session::~Session() = default;

Database& Session::database() const
{
    if (!m_db)
        throw DbError(QStringLiteral("Die Datenbank ist nicht verbunden."));
    return *m_db;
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
    MainDbFile = QDir(dbDir).filePath(QStringLiteral("ga.mdb"));
    PrintDbFile = QDir(dbDir).filePath(QStringLiteral("gaP.mdb"));
}

void Session::ConnectDatabase()
{
    HideProgressOnFailure hideOnFailure(m_progress);
    m_progress.setVisible(true);
    m_progress.setPosition(0);

    if (MainDbFile.isEmpty()) {
        DatabaseFileName = QStringLiteral("ga.mdb");
        MainDbFile += DatabaseFileName;
    }
    GlobalPaths.PrintDir = subFolder(BaseDir, QStringLiteral("Druck"));
    GlobalPaths.ReportsDir = subFolder(BaseDir, QStringLiteral("GA"));

    const QString mainFile = QFileInfo(MainDbFile).absoluteFilePath();
    if (m_db && m_db->mainFile() != mainFile)
        throw DbError(QStringLiteral("Die Sitzung ist mit der Datenbank \"%1\" verbunden und kann nicht zu \"%2\" "
                                     "wechseln.")
                          .arg(m_db->mainFile(), mainFile));

    for (const auto& table : m_tables)
        table->close();
    m_pictureDb.clear();
    m_progress.setPosition(5);

    openMainConnection(mainFile);
    m_progress.setPosition(10);

    // The tables are bound to the one connection from their creation on; the
    // bar still walks the positions the user knows.
    for (int n = 1; n <= kTableCount; ++n) {
        if (const int p = positionAfterCheck(n); p >= 0)
            m_progress.setPosition(p);
    }
    for (int n = 1; n <= kTableCount; ++n) {
        if (const int p = positionAfterBind(n); p >= 0)
            m_progress.setPosition(p);
    }

    for (int i = 0; i < 26; ++i) {
        m_tables[i]->setTableName(QString::fromLatin1(kTableSet[i].table));
        m_tables[i]->open();
        if (const int p = positionAfterOpen(i + 1); p >= 0)
            m_progress.setPosition(p);
    }
    for (int i = 26; i < 30; ++i)
        m_tables[i]->setTableName(QString::fromLatin1(kTableSet[i].table));
    for (int i : {29, 26, 27, 28})
        m_tables[i]->open();

    table(QStringLiteral("Versicherungen")).setFiltered(false);
    m_progress.setPosition(99);

    table(QStringLiteral("Buchungen_Lexware")).setSort(QStringLiteral("Belegdatum"));
    table(QStringLiteral("SKR03")).setSort(QStringLiteral("Kontonummer"));

    m_progress.setPosition(0);
    m_progress.setVisible(false);

    connectPictureDatabase();
}

void Session::openMainConnection(const QString& file)
{
    try {
        if (!m_db) {
            m_db = std::make_unique<Database>(file);
        } else {
            // The session keeps its connection (its tables are bound to it); the
            // file is opened afresh so that a vanished or damaged database is
            // refused now, as at start-up.
            Database check(file);
        }
    } catch (const DbError& e) {
        // Jet's message named a password for every cause; the real cause follows it.
        m_dialogs.message(QStringLiteral("Unzulässiges Passwort für die Datenbank. Programm wird beendet !\n\n")
                              + e.message(),
                          QStringLiteral("Fehler bei der Datenbankverbindung"), ui::Buttons::Ok);
        exit(kExitConnectionRefused);
    }
    if (m_tables.empty())
        createTables();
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
}

QString Session::GetCurrentPicDBName()
{
    Table& uni = table(QStringLiteral("uni"));
    const db::Filter key = SystemKey(QStringLiteral("DBPIC"), QStringLiteral("System1"));
    const QString base = GetSystemText(uni, key, QStringLiteral("WertText"));
    const int number = StdStringToInt(GetSystemText(uni, key, QStringLiteral("WertInteger")));
    return base + QString::number(number) + QStringLiteral(".mdb");
}

void Session::connectPictureDatabase()
{
    const QString name = GetCurrentPicDBName();
    const QFileInfo file(QDir(GlobalPaths.PicDbDir).absoluteFilePath(name));
    if (!file.isFile())
        throw DbError(QStringLiteral("Die Bilder-Datenbank \"%1\" wurde nicht gefunden.").arg(file.absoluteFilePath()));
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
