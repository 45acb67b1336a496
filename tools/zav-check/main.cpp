// zav-check FOLDER: checks the databases of a branch as the program's start
// takes them. FOLDER is a branch folder (each of its year folders is
// checked, as the program lists them), a database folder, or its ga.mdb.
// In each database folder: ga.mdb, gaP.mdb, every picture database of the
// series ga.mdb configures (one that is missing is named, as the start names
// the newest), any other gaPic<N>.mdb there, and gaPicDefault.mdb. Each file
// is checked as the start checks it (missing, empty, ...) and then opened
// through the program's own file layer, which rolls back a commit that a
// crash cut off whatever path reaches the folder now, and its integrity is
// checked. A file this account may not write is checked read-only, unless a
// journal is left beside it to take back, which is said instead.
//
// Prints a line per database, "<file>: in Ordnung", or "beschädigt" with
// SQLite's findings and what to do, or what the start says about the file;
// further lines are indented. gaBak.mdb, the copy the last repair kept, is
// listed with its state but does not count. Exit code 0 when every database
// is in order, 1 otherwise, 2 for a wrong call or a folder that does not
// exist.
#include "app/startup.h"
#include "core/baselayout.h"
#include "core/filehelpers.h"
#include "core/session.h"
#include "platform/db/database.h"
#include "platform/db/filelayer.h"
#include "platform/db/sqlitehandle.h"
#include "platform/db/table.h"
#include "platform/db/unicodelike.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTextStream>
#include <QUrl>

#include <exception>
#include <memory>
#include <optional>

namespace {

using zav::core::kBackupDatabaseBase;
using zav::core::kMainDatabaseName;
using zav::core::PictureSeries;
using zav::db::Database;
using zav::db::DbError;
using zav::db::DbFileError;
using zav::db::FileProblem;

QString native(const QString& path) { return QDir::toNativeSeparators(path); }

struct Verdict {
    bool inOrder = false;
    QString text;  // paragraphs separated by "\n\n"; lines by "\n"
};

// What to do about damage found in `file`.
QString damagedNextStep(const QString& file, bool mainDatabase)
{
    const QString name = QFileInfo(file).fileName();
    if (!mainDatabase)
        return QStringLiteral("Die Gutachten in %1 sind davon nicht betroffen. Spielen Sie %2 aus Ihrer "
                              "Datensicherung zurück.")
            .arg(kMainDatabaseName, name);
    return QStringLiteral("Starten Sie das Programm und wählen Sie diese Filiale: trifft es auf den Schaden, bietet "
                          "es die Reparatur an; sonst wählen Sie auf der Seite „Tools“ „Datenbank reparieren“ (alle "
                          "anderen Arbeitsplätze beenden das Programm vorher). Oder spielen Sie %1 aus Ihrer "
                          "Datensicherung zurück.")
        .arg(name);
}

Verdict fromFindings(const QStringList& findings, const QString& file, bool mainDatabase, const QString& inOrder)
{
    if (findings.isEmpty() || findings == QStringList{QStringLiteral("ok")})
        return {true, inOrder};
    return {false, QStringLiteral("beschädigt\n") + findings.join(u'\n') + QStringLiteral("\n\n")
                       + damagedNextStep(file, mainDatabase)};
}

// SQLite's integrity check of `file`, opened as the program opens it.
QStringList findingsOf(const QString& file)
{
    Database db(file);
    QSqlQuery q = db.exec(QStringLiteral("PRAGMA main.integrity_check"));
    QStringList found;
    while (q.next())
        found << q.value(0).toString();
    return found;
}

using Connection = std::unique_ptr<sqlite3, int (*)(sqlite3*)>;

// `file` opened read-only through the file layer, for an account that may not
// write it. Throws DbError.
Connection openReadOnly(const QString& file)
{
    zav::db::InstallFileLayer();
    const QByteArray uri = "file:" + QUrl::toPercentEncoding(QFileInfo(file).absoluteFilePath(), "/") + "?mode=ro";
    sqlite3* h = nullptr;
    const int opened = sqlite3_open_v2(uri.constData(), &h, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    Connection connection(h, sqlite3_close);
    if (opened != SQLITE_OK)
        throw DbError(QStringLiteral("Die Datei %1 kann nicht geöffnet werden: %2")
                          .arg(native(file), QString::fromUtf8(sqlite3_errmsg(h))));
    // The search indexes are built on the program's own function.
    zav::db::installUnicodeLike(h);
    return connection;
}

// The check of findingsOf on a file this account may not write, read-only. A
// journal that a cut-off commit left cannot be rolled back so: nullopt then.
std::optional<QStringList> findingsReadOnly(const QString& file)
{
    const Connection connection = openReadOnly(file);
    sqlite3* h = connection.get();
    QStringList found;
    try {
        zav::db::Statement check = zav::db::RawStatement::prepare(h, QStringLiteral("PRAGMA main.integrity_check"));
        while (check.step())
            found << check.text(0);
    } catch (const DbError&) {
        if (sqlite3_extended_errcode(h) == SQLITE_READONLY_ROLLBACK)
            return std::nullopt;
        if (sqlite3_errcode(h) == SQLITE_CORRUPT || sqlite3_errcode(h) == SQLITE_NOTADB)
            throw DbFileError(sqlite3_errcode(h) == SQLITE_CORRUPT ? FileProblem::Damaged : FileProblem::Foreign,
                              file);
        throw;
    }
    return found;
}

Verdict checkReadOnly(const QString& file, bool mainDatabase, FileProblem cannotWrite)
{
    const QString why = cannotWrite == FileProblem::ReadOnly
                            ? QStringLiteral("dieses Benutzerkonto darf die Datei nicht schreiben")
                            : QStringLiteral("dieses Benutzerkonto darf ihren Ordner nicht schreiben");
    const std::optional<QStringList> found = findingsReadOnly(file);
    if (!found)
        return {false, QStringLiteral("nicht geprüft: %1, und neben ihr liegt das Journal eines abgebrochenen "
                                      "Schreibvorgangs, das erst zurückgenommen werden muss. Das kann nur ein "
                                      "Benutzerkonto, das die Datei und ihren Ordner schreiben darf: starten Sie "
                                      "zav-check oder das Programm mit einem solchen Konto.")
                           .arg(why)};
    return fromFindings(*found, file, mainDatabase, QStringLiteral("in Ordnung (nur gelesen: %1)").arg(why));
}

// What the start would say about `file`, then what its integrity check finds.
Verdict check(const QString& file, bool mainDatabase)
{
    try {
        try {
            zav::db::checkDatabaseFile(file);
        } catch (const DbFileError& e) {
            if (e.problem() == FileProblem::ReadOnly || e.problem() == FileProblem::FolderReadOnly)
                return checkReadOnly(file, mainDatabase, e.problem());
            throw;
        }
        return fromFindings(findingsOf(file), file, mainDatabase, QStringLiteral("in Ordnung"));
    } catch (const DbFileError& e) {
        if (e.problem() == FileProblem::Damaged)
            return {false, e.message() + QStringLiteral("\n\n") + damagedNextStep(file, mainDatabase)};
        return {false, zav::app::RefusedDatabaseText(e, mainDatabase)};
    } catch (const DbError& e) {
        return {false, e.message()};
    } catch (const std::exception& e) {
        return {false, QString::fromUtf8(e.what())};
    }
}

// The picture series ga.mdb configures; nullopt when ga.mdb cannot say.
std::optional<PictureSeries> seriesOf(const QString& mainFile)
{
    try {
        zav::db::checkDatabaseFile(mainFile);
        Database db(mainFile);
        zav::db::Table uni(db, QStringLiteral("System"));
        uni.open();
        return zav::core::ReadPictureSeries(uni);
    } catch (const DbFileError& e) {
        if (e.problem() != FileProblem::ReadOnly && e.problem() != FileProblem::FolderReadOnly)
            return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // Read-only: the same row, by its key.
    try {
        const Connection connection = openReadOnly(mainFile);
        zav::db::Statement row = zav::db::RawStatement::prepare(
            connection.get(), QStringLiteral("SELECT WertText, WertInteger FROM System WHERE Feld = 'DBPIC' AND Typ = 'System1'"));
        PictureSeries series;
        if (row.step()) {
            series.baseName = row.text(0).remove(QStringLiteral(".mdb"));
            series.newest = int(row.int64(1));
        }
        return series;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The database folders of `given`, as the program takes a branch: its year
// folders where it has any, else the folder itself; the folder of a file.
QStringList databaseFolders(const QFileInfo& given)
{
    if (!given.isDir())
        return {given.absolutePath()};
    const QString folder = given.absoluteFilePath();
    if (QFileInfo::exists(QDir(folder).filePath(kMainDatabaseName)))
        return {folder};
    const QDir dir(folder);
    QStringList folders;
    for (const QString& year :
         zav::core::ListDirEntries(folder, [&dir](const QString& n) { return zav::core::IsDirectory(dir.filePath(n)); }))
        folders << dir.filePath(year);
    return folders.isEmpty() ? QStringList{folder} : folders;
}

class Report {
public:
    explicit Report(QTextStream& out) : m_out(out) {}
    void say(const QString& file, const QString& text)
    {
        QString body = text;
        body.replace(QStringLiteral("\n\n"), QStringLiteral("\n"));
        body.replace(u'\n', QStringLiteral("\n  "));
        m_out << native(file) << ": " << body << '\n';
    }
    void count(const QString& file, const Verdict& v)
    {
        say(file, v.text);
        m_inOrder = m_inOrder && v.inOrder;
    }
    bool inOrder() const { return m_inOrder; }
    void fail() { m_inOrder = false; }

private:
    QTextStream& m_out;
    bool m_inOrder = true;
};

void checkFolder(const QString& folder, Report& report)
{
    const QDir dir(folder);
    const QString mainFile = dir.filePath(kMainDatabaseName);
    if (!QFileInfo::exists(mainFile) && !QFileInfo(mainFile).isSymLink()) {
        report.say(folder, zav::app::UnknownBranchText(folder));
        report.fail();
        return;
    }
    report.count(mainFile, check(mainFile, true));

    static const QRegularExpression sibling(QStringLiteral("^ga(P|Bak|PicDefault|Pic[0-9]+)\\.mdb$"));
    QStringList present;
    for (const QString& name : dir.entryList(QDir::Files | QDir::System, QDir::Name))
        if (sibling.match(name).hasMatch())
            present << name;

    const QString print = QStringLiteral("gaP.mdb");
    if (present.contains(print))
        report.count(dir.filePath(print), check(dir.filePath(print), false));

    // The series whole: every file from the first to the newest.
    QStringList series;
    if (const std::optional<PictureSeries> configured = seriesOf(mainFile); configured && configured->valid()) {
        for (int n = 0; n <= configured->newest; ++n) {
            const QString name = configured->fileName(n);
            series << name;
            if (present.contains(name)) {
                report.count(dir.filePath(name), check(dir.filePath(name), false));
                continue;
            }
            report.say(dir.filePath(name),
                       zav::core::MissingPictureDatabase(dir.filePath(name)).message()
                           + (n == configured->newest
                                  ? QStringLiteral("\n\nDas Programm bietet beim Start an, sie leer aus "
                                                   "gaPicDefault.mdb anzulegen; die Fotos, die in ihr lagen, fehlen "
                                                   "dann. ")
                                  : QStringLiteral("\n\nDie Fotos, die in ihr lagen, zeigt das Programm nicht. "))
                           + QStringLiteral("Spielen Sie %1 aus Ihrer Datensicherung zurück.").arg(name));
            report.fail();
        }
    }
    for (const QString& name : present) {
        if (name == print || series.contains(name) || name.startsWith(kBackupDatabaseBase))
            continue;
        report.count(dir.filePath(name), check(dir.filePath(name), false));
    }

    const QString backup = kBackupDatabaseBase + QStringLiteral(".mdb");
    if (present.contains(backup)) {
        const Verdict v = check(dir.filePath(backup), false);
        report.say(dir.filePath(backup),
                   QStringLiteral("die Sicherung, die die letzte Reparatur behalten hat (zählt nicht zum "
                                  "Ergebnis): ")
                       + v.text.section(u'\n', 0, 0));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        QTextStream(stderr) << "Aufruf: zav-check DATENBANKORDNER\n";
        return 2;
    }
    const QFileInfo given(args[1]);
    if (!given.exists()) {
        out << QStringLiteral("Der Ordner %1 wurde nicht gefunden.\n").arg(native(args[1]));
        return 2;
    }
    Report report(out);
    for (const QString& folder : databaseFolders(given))
        checkFolder(folder, report);
    return report.inOrder() ? 0 : 1;
}
