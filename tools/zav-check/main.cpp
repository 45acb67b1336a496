// zav-check FOLDER: checks the databases of a database folder (FOLDER, or
// its ga.mdb) the way the program opens them, through its own file layer: a
// commit that a crash cut off is rolled back first, whichever path reaches
// the folder now (another SQLite client would take its journals as committed
// and delete them), then each file's integrity is checked. Prints a line per
// database, "<file>: in Ordnung", or "<file>: beschädigt" and SQLite's
// findings, or why it could not be opened. Exit code 0 when every database is
// in order, 1 otherwise, 2 for a wrong call.
#include "platform/db/database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTextStream>

#include <exception>

namespace {

// The program's databases of a folder, ga.mdb first.
QStringList databasesOf(const QDir& folder)
{
    static const QRegularExpression sibling(QStringLiteral("^ga(P|Bak|PicDefault|Pic[0-9]+)\\.mdb$"));
    QStringList files{folder.filePath(QStringLiteral("ga.mdb"))};
    for (const QString& name : folder.entryList(QDir::Files, QDir::Name))
        if (sibling.match(name).hasMatch())
            files << folder.filePath(name);
    return files;
}

// SQLite's findings on `file`, each on a line; empty when it is in order.
QStringList findingsOf(const QString& file)
{
    zav::db::Database db(file);
    QSqlQuery q = db.exec(QStringLiteral("PRAGMA main.integrity_check"));
    QStringList found;
    while (q.next())
        found << q.value(0).toString();
    if (found == QStringList{QStringLiteral("ok")})
        found.clear();
    return found;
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
    const QDir folder(given.isDir() ? given.absoluteFilePath() : given.absolutePath());
    bool inOrder = true;
    for (const QString& file : databasesOf(folder)) {
        const QString name = QDir::toNativeSeparators(file);
        try {
            const QStringList found = findingsOf(file);
            if (found.isEmpty()) {
                out << name << ": in Ordnung\n";
                continue;
            }
            out << name << ": beschädigt\n";
            for (const QString& line : found)
                out << "  " << line << '\n';
        } catch (const zav::db::DbError& e) {
            out << name << ": " << e.message() << '\n';
        } catch (const std::exception& e) {
            out << name << ": " << QString::fromUtf8(e.what()) << '\n';
        }
        inOrder = false;
    }
    return inOrder ? 0 : 1;
}
