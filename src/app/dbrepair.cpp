#include "dbrepair.h"

#include "core/baselayout.h"
#include "core/session.h"
#include "platform/db/database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

namespace zav::app {

using namespace zav::core;

using db::Database;
using db::DbError;

namespace {

const QString kBackupBase = kBackupDatabaseBase;
const QString kReportTable = QStringLiteral("gafelder1");

int rowCount(Database& db, const QString& table)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT count(*) FROM ") + db::TableRef::parse(table).sql());
    if (!q.next())
        throw DbError(QStringLiteral("Die Zeilen von \"%1\" konnten nicht gezählt werden.").arg(table));
    return q.value(0).toInt();
}

// Opens the copy through the database layer and checks that SQLite finds it
// sound and that it holds `expectedRows` reports.
void checkCopy(const QString& path, int expectedRows)
{
    QString failure;
    try {
        Database copy(path);
        QSqlQuery check = copy.exec(QStringLiteral("PRAGMA integrity_check"));
        if (!check.next())
            failure = QStringLiteral("Die Sicherung kann nicht geprüft werden.");
        else if (check.value(0).toString() != u"ok")
            failure = QStringLiteral("Die Sicherung ist beschädigt: ") + check.value(0).toString();
        else if (const int rows = rowCount(copy, kReportTable); rows != expectedRows)
            failure = QStringLiteral("Die Sicherung enthält %1 statt %2 Gutachten.").arg(rows).arg(expectedRows);
    } catch (const DbError& e) {
        failure = QStringLiteral("Die Sicherung kann nicht geprüft werden: ") + e.message();
    }
    if (!failure.isEmpty())
        throw DbError(failure);
}

// Writes the checked backup under its own name; an earlier backup stays until
// the new one is complete.
void makeBackup(Database& db, int expectedRows)
{
    const QDir folder(db.folder());
    const QString target = folder.absoluteFilePath(kBackupBase + QStringLiteral(".mdb"));
    const QString part = target + QStringLiteral(".part");
    if (QFileInfo::exists(part) && !QFile::remove(part))
        throw DbError(QStringLiteral("Die Datei \"%1\" kann nicht gelöscht werden.").arg(part));
    // The old backup must not stay attached: its file is replaced below.
    db.detach(kBackupBase);
    try {
        db.exec(QStringLiteral("VACUUM main INTO ?"), {part});
        checkCopy(part, expectedRows);
        if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) != 0)
            throw DbError(QStringLiteral("Die Sicherung \"%1\" kann nicht geschrieben werden: %2")
                              .arg(target, QString::fromLocal8Bit(std::strerror(errno))));
    } catch (...) {
        QFile::remove(part);
        throw;
    }
}

}  // namespace

int RepairReportTable(Database& db)
{
    const int rows = rowCount(db, kReportTable);
    makeBackup(db, rows);
    const QString backupTable = kBackupBase + QStringLiteral(".") + kReportTable;
    db::Transaction transaction(db, {kBackupBase});
    db.exec(QStringLiteral("DELETE FROM ") + db::TableRef::parse(kReportTable).sql());
    db.exec(db::insertSelectSql(db, backupTable, kReportTable));
    const int written = rowCount(db, kReportTable);
    if (written != rows)
        throw DbError(QStringLiteral("Es wurden %1 statt %2 Gutachten zurückgeschrieben.").arg(written).arg(rows));
    transaction.commit();
    return written;
}

bool RepairDatabase(Session& session)
{
    QString cause;
    try {
        const int rows = RepairReportTable(session.database());
        session.dialogs().message(
            QStringLiteral("Die Datenbank wurde repariert: %1 Gutachten aus gaBak.mdb zurückgeschrieben.").arg(rows),
            QString());
        return true;
    } catch (const DbError& e) {
        cause = e.message();
    } catch (const std::exception& e) {
        cause = QString::fromLocal8Bit(e.what());
    }
    session.dialogs().message(QStringLiteral("Fehler beim Reparieren der Datenbank: ") + cause, QString());
    return false;
}

}  // namespace zav::app
