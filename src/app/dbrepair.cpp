#include "dbrepair.h"

#include "core/backgroundwork.h"
#include "core/baselayout.h"
#include "core/session.h"
#include "platform/base/ownfiles.h"
#include "platform/base/sharedaccess.h"
#include "platform/ui/dialogs.h"
#include "platform/db/baselock.h"
#include "platform/db/database.h"
#include "platform/db/numberindex.h"
#include "platform/db/rowreader.h"
#include "platform/db/schema.h"
#include "platform/db/schemaupgrade.h"
#include "platform/db/statement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <optional>


namespace zav::app {

using namespace zav::core;

using db::Database;
using db::DbError;
using db::quoteIdentifier;

namespace {

const QString kBackupBase = kBackupDatabaseBase;
const QString kCaption = QStringLiteral("Datenbank reparieren");

// Renames the finished `part` onto `to`; it is gone afterwards either way.
void renameOnto(OwnTempFile& part, const QString& to)
{
    if (const int cause = RenameIntoPlace(part, to, true); cause != 0)
        throw DbError(QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden: %2")
                          .arg(to, QString::fromLocal8Bit(std::strerror(cause))));
}

// A byte copy of the main file, made while no one writes, under its own name
// until it is complete.
void makeBackup(Database& db, const QString& backup)
{
    OwnTempFile part(QFileInfo(backup).absolutePath(), QFileInfo(backup).fileName());
    if (!part.isValid())
        throw DbError(QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden: %2").arg(backup, part.errorString()));
    // The old backup must not stay attached: its file is replaced below.
    db.detach(kBackupBase);
    // Opened before the lock and closed after it: closing a descriptor of
    // the file drops this process's locks on it, and others would write
    // into the file while it is copied.
    QFile source(db.mainFile());
    if (!source.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("Die Sicherung \"%1\" kann nicht geschrieben werden: %2")
                          .arg(backup, source.errorString()));
    {
        // The write lock, so no other connection writes during the copy; it
        // takes no change and ends without a commit.
        const db::Transaction lock(db, {}, db::Transaction::Lock::Immediate);
        db::CopyDatabaseFileInto(source, part.path(), backup);
    }
    // Another account's repair or restore uses it as this one would.
    TakeAccessOf(part.path(), db.mainFile(), 07777);
    source.close();
    renameOnto(part, backup);
}

struct Column {
    QString name;
    QString type;
    int pk = 0;
};

QVector<Column> columnsOf(Database& db, const QString& table)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT name, type, pk FROM pragma_table_info(?)"), {table});
    QVector<Column> columns;
    const db::RowReader r(q);
    const int name = r.column(u"name"), type = r.column(u"type"), pk = r.column(u"pk");
    while (q.next())
        columns.push_back({q.value(name).toString(), q.value(type).toString(), q.value(pk).toInt()});
    if (q.lastError().isValid())
        throw DbError(QStringLiteral("Die Spalten von \"%1\" sind nicht lesbar: %2").arg(table, q.lastError().text()));
    return columns;
}

// The name under which `to` has the table, ignoring letter case; empty when it has none.
QString tableIn(Database& to, const QString& table)
{
    QSqlQuery q = to.exec(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"), {table});
    return q.next() ? q.value(0).toString() : QString();
}

// Makes the rebuilt table able to take every column of the old one: a table
// the schema lacks is created as it was, a column it lacks is added.
QString prepareTarget(Database& from, Database& to, const QString& table, const QVector<Column>& columns)
{
    QString target = tableIn(to, table);
    if (target.isEmpty()) {
        QSqlQuery q = from.exec(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"),
                                {table});
        if (!q.next())
            throw DbError(QStringLiteral("Die Tabelle \"%1\" kann nicht angelegt werden.").arg(table));
        to.exec(q.value(0).toString());
        return table;
    }
    QStringList present;
    for (const Column& c : columnsOf(to, target))
        present << c.name;
    for (const Column& c : columns) {
        if (!present.contains(c.name, Qt::CaseInsensitive))
            to.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                        .arg(quoteIdentifier(target), quoteIdentifier(c.name), c.type));
    }
    return target;
}

// Copies the rows of one table in rowid order, reading the table itself and
// never an index. Where a read fails, the next readable rowid is searched
// with growing steps and the copy goes on from there.
TableCopy copyTable(Database& from, Database& to, const QString& table)
{
    TableCopy result{table};
    const QVector<Column> columns = columnsOf(from, table);
    const QString target = prepareTarget(from, to, table, columns);
    to.exec(QStringLiteral("DELETE FROM ") + quoteIdentifier(target));

    // The rowid is kept: as the alias column (INTEGER PRIMARY KEY) or by itself.
    int pkColumns = 0;
    bool aliased = false;
    QStringList names;
    for (const Column& c : columns) {
        names << quoteIdentifier(c.name);
        if (c.pk > 0) {
            ++pkColumns;
            aliased = c.type.compare(u"INTEGER", Qt::CaseInsensitive) == 0;
        }
    }
    aliased = aliased && pkColumns == 1;
    QStringList insertNames = names;
    if (!aliased)
        insertNames.prepend(QStringLiteral("rowid"));
    QStringList marks;
    for (qsizetype i = 0; i < insertNames.size(); ++i)
        marks << QStringLiteral("?");

    // Values go across as SQLite holds them, type and bytes: a text read into
    // a QString and bound again would lose a leading U+FEFF (Qt binds UTF-16,
    // from which SQLite takes it as a byte-order mark).
    db::Statement insert(to, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                 .arg(quoteIdentifier(target), insertNames.join(u','), marks.join(u',')));

    const QString source = quoteIdentifier(table) + QStringLiteral(" NOT INDEXED");
    const QString select = QStringLiteral("SELECT rowid, %1 FROM %2").arg(names.join(u','), source);
    std::optional<qint64> after;  // the rows past this rowid are still to read
    qint64 lastProbe = std::numeric_limits<qint64>::min();
    for (;;) {
        bool failed = false;
        try {
            db::Statement q(from, select + (after ? QStringLiteral(" WHERE rowid > ?") : QString())
                                      + QStringLiteral(" ORDER BY rowid"));
            if (after)
                q.bind(1, *after);
            while (q.step()) {
                const qint64 key = q.int64(0);
                int position = 1;
                for (int i = aliased ? 1 : 0; i <= int(columns.size()); ++i)
                    insert.bindColumn(position++, q, i);
                try {
                    insert.step();
                    ++result.copied;
                } catch (const DbError&) {
                    ++result.refused;
                }
                insert.reset();
                after = key;
            }
        } catch (const DbError&) {
            failed = true;
        }
        if (!failed)
            return result;
        result.readToEnd = false;

        // The next rowid that can be read behind the damage.
        const qint64 base = after.value_or(0);
        std::optional<qint64> next;
        bool atEnd = false;
        // Steps 1, 2, 4, ... 2^62; doubling the last one would overflow.
        for (int shift = 0; shift <= 62 && !next && !atEnd; ++shift) {
            const qint64 step = qint64(1) << shift;
            if (base > std::numeric_limits<qint64>::max() - step)
                break;
            const qint64 start = base + step;
            if (start <= lastProbe)
                continue;
            QSqlQuery probe(from.sql());
            if (!probe.prepare(QStringLiteral("SELECT rowid FROM %1 WHERE rowid >= ? ORDER BY rowid LIMIT 1").arg(source)))
                return result;
            probe.addBindValue(start);
            if (!probe.exec())
                continue;
            if (probe.next()) {
                lastProbe = start;
                next = probe.value(0).toLongLong();
            } else if (!probe.lastError().isValid()) {
                atEnd = true;
            }
        }
        if (!next)
            return result;
        after = *next - 1;
    }
}

// The triggers of the rebuilt database, dropped while rows are copied (a
// copied row is taken as it was, not completed by a trigger) and made again
// afterwards.
QStringList dropTriggers(Database& to)
{
    QSqlQuery q = to.exec(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'trigger' ORDER BY name"));
    QStringList names, statements;
    const db::RowReader r(q);
    const int name = r.column(u"name"), sql = r.column(u"sql");
    while (q.next()) {
        names << q.value(name).toString();
        statements << q.value(sql).toString();
    }
    for (const QString& name : names)
        to.exec(QStringLiteral("DROP TRIGGER ") + quoteIdentifier(name));
    return statements;
}

// No auto number that the old database handed out is handed out again.
void keepSequences(Database& from, Database& to)
{
    QSqlQuery q(from.sql());
    if (!q.exec(QStringLiteral("SELECT name, seq FROM sqlite_sequence")))
        return;  // no auto numbers, or unreadable: the copied keys still count
    const db::RowReader r(q);
    const int name = r.column(u"name"), seqColumn = r.column(u"seq");
    while (q.next()) {
        const QString target = tableIn(to, q.value(name).toString());
        if (target.isEmpty())
            continue;
        const qint64 seq = q.value(seqColumn).toLongLong();
        QSqlQuery update = to.exec(QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, ?) WHERE name = ?"),
                                   {seq, target});
        if (update.numRowsAffected() == 0)
            to.exec(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"), {target, seq});
    }
}

RepairResult copyDatabase(const QString& backup, const QString& fresh)
{
    Database from(backup, Database::OpenMode::Salvage);
    Database to(fresh);
    QStringList tables;
    {
        QSqlQuery q = from.exec(QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
            "ORDER BY name"));
        while (q.next())
            tables << q.value(0).toString();
        if (q.lastError().isValid())
            throw DbError(QStringLiteral("Das Verzeichnis der Tabellen ist nicht lesbar: ") + q.lastError().text());
    }

    RepairResult result;
    db::Transaction transaction(to);
    const QStringList triggers = dropTriggers(to);
    for (const QString& table : tables)
        result.tables.push_back(copyTable(from, to, table));
    keepSequences(from, to);
    // The number indexes are made anew from the rows just copied: a damaged
    // one would otherwise hide bookings from the report click.
    db::refillNumberIndexes(to);
    for (const QString& trigger : triggers)
        to.exec(trigger);
    transaction.commit();

    QSqlQuery check = to.exec(QStringLiteral("PRAGMA integrity_check"));
    if (!check.next() || check.value(0).toString() != u"ok")
        throw DbError(QStringLiteral("Die neu aufgebaute Datenbank ist nicht in Ordnung: ")
                      + check.value(0).toString());
    return result;
}

QString outcomeText(const RepairResult& result)
{
    QString text = QStringLiteral("Die Datenbank wurde repariert: %1 Zeilen aus %2 Tabellen übernommen. "
                                  "Die alte Datenbank ist als gaBak.mdb gesichert.")
                       .arg(result.rows())
                       .arg(result.tables.size());
    for (const TableCopy& t : result.tables) {
        if (!t.readToEnd)
            text += QStringLiteral("\nDie Tabelle \"%1\" konnte nicht bis zum Ende gelesen werden (%2 Zeilen übernommen).")
                        .arg(t.table)
                        .arg(t.copied);
        if (t.refused > 0)
            text += QStringLiteral("\nIn der Tabelle \"%1\" wurden %2 Zeilen nicht übernommen; sie stehen in gaBak.mdb.")
                        .arg(t.table)
                        .arg(t.refused);
    }
    return text;
}

// Steps 1 and 2 on `db`, open on the main database: the backup, then the
// rebuilt database in `fresh`.
RepairResult buildReplacement(Database& db, const OwnTempFile& fresh)
{
    const QString backup = QDir(db.folder()).absoluteFilePath(kBackupBase + QStringLiteral(".mdb"));
    // What a killed repair left; nobody else has the base open meanwhile.
    RemoveOwnLeftovers(db.folder());
    makeBackup(db, backup);
    db::fillEmptyDatabase(fresh.path(), db::DatabaseKind::Main);
    return copyDatabase(backup, fresh.path());
}

// Step 3, while no connection of this program is open on `mainFile`: the
// lock moves to the new file as it takes the old one's place.
void putInPlace(OwnTempFile& fresh, const QString& mainFile, db::ExclusiveBaseLock& alone)
{
    // A journal left beside ga.mdb would be played into the new file.
    if (QFileInfo::exists(mainFile + QStringLiteral("-journal")))
        throw DbError(QStringLiteral("Die Datenbank wird noch von einem anderen Programm benutzt."));
    // The new file serves the same user accounts as the old one: it takes the
    // old one's modes and group (and owner, where allowed), not the repairing user's.
    TakeAccessOf(fresh.path(), mainFile, 07777);
    alone.replaceDatabase(fresh.path(), [&] { renameOnto(fresh, mainFile); });
}

// The rebuilt database, under a name of the repair's own until it takes the
// main file's place; held by this process until then.
std::unique_ptr<OwnTempFile> freshFile(const QString& mainFile)
{
    auto fresh = std::make_unique<OwnTempFile>(QFileInfo(mainFile).absolutePath(),
                                               QFileInfo(mainFile).fileName() + QStringLiteral(".neu"),
                                               TempUse::Database);
    if (!fresh->isValid())
        throw DbError(QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden: %2")
                          .arg(fresh->path(), fresh->errorString()));
    return fresh;
}

// Runs `rebuild` and shows its outcome, or its failure followed by `afterFailure`.
bool runRepair(ui::Dialogs& dialogs, const std::function<RepairResult()>& rebuild, const QString& afterFailure)
{
    QString cause;
    try {
        dialogs.message(outcomeText(rebuild()), kCaption);
        return true;
    } catch (const DbError& e) {
        cause = e.message();
    } catch (const std::exception& e) {
        cause = QString::fromLocal8Bit(e.what());
    }
    dialogs.message(QStringLiteral("Fehler beim Reparieren der Datenbank: ") + cause + afterFailure, QString());
    return false;
}

const QString kRebuildSteps = QStringLiteral(
    "Die Datenbank ga.mdb wird neu aufgebaut: sie wird als gaBak.mdb gesichert, und jede lesbare Zeile wird in die "
    "neue Datenbank übernommen. Alle anderen Arbeitsplätze müssen das Programm vorher beenden.");

}  // namespace

qint64 RepairResult::rows() const
{
    qint64 sum = 0;
    for (const TableCopy& t : tables)
        sum += t.copied;
    return sum;
}

RepairResult RebuildMainDatabase(Session& session)
{
    Database& db = session.database();
    const QString mainFile = db.mainFile();
    // The program's own writes in the background stop before the copy is
    // read; the reopened connection starts them again.
    core::StopBackgroundWork(session);
    // Another program with the base open would go on writing into the old
    // file, which becomes the backup: its work would be lost without a word.
    db::ExclusiveBaseLock alone(mainFile);
    const std::unique_ptr<OwnTempFile> fresh = freshFile(mainFile);
    RepairResult result = buildReplacement(db, *fresh);
    session.ReopenMainConnection([&] { putInPlace(*fresh, mainFile, alone); });
    return result;
}

RepairResult RebuildDatabaseFile(const QString& mainFile)
{
    const QString file = QFileInfo(mainFile).absoluteFilePath();
    db::ExclusiveBaseLock alone(file);
    const std::unique_ptr<OwnTempFile> fresh = freshFile(file);
    RepairResult result;
    {
        Database db(file, Database::OpenMode::Salvage);
        result = buildReplacement(db, *fresh);
    }
    putInPlace(*fresh, file, alone);
    return result;
}

bool RepairDatabase(Session& session)
{
    ui::Dialogs& dialogs = session.dialogs();
    if (dialogs.message(kRebuildSteps + QStringLiteral("\n\nDatenbank jetzt reparieren ?"), kCaption,
                        ui::Buttons::YesNo)
        != ui::Answer::Yes)
        return false;
    return runRepair(dialogs, [&] { return RebuildMainDatabase(session); }, QString());
}

bool MainDatabaseDamaged(Session& session, const QString& failure)
{
    if (!session.isConnected())
        return false;
    Database& db = session.database();
    const bool named = failure.contains(u"database disk image is malformed")
                       || failure.contains(u"file is not a database")
                       || failure.contains(db::DbFileError::text(db::FileProblem::Damaged, db.mainFile()));
    return named && db.mainFileIsDamaged();
}

bool OfferRepairOfSessionDatabase(Session& session, const QString& failure, const QString& otherwise)
{
    ui::Dialogs& dialogs = session.dialogs();
    const QString damaged = db::DbFileError::text(db::FileProblem::Damaged, session.database().mainFile());
    const QString offer = (failure.contains(damaged) ? failure : failure + QStringLiteral("\n\n") + damaged)
                          + QStringLiteral("\n\n%1 Mit „Nein“ %2\n\nDatenbank jetzt reparieren ?")
                                .arg(kRebuildSteps, otherwise);
    if (dialogs.message(offer, kConnectionErrorCaption, ui::Buttons::YesNo) != ui::Answer::Yes)
        return false;
    return runRepair(dialogs, [&] { return RebuildMainDatabase(session); }, QString());
}

void OfferRepairAfterFailure(Session& session, const QString& failure)
{
    if (!MainDatabaseDamaged(session, failure))
        return;
    OfferRepairOfSessionDatabase(session, failure,
                                 QStringLiteral("bleibt die Datei unverändert, und das Programm trifft wieder auf "
                                                "den Schaden: beenden Sie es dann und spielen Sie %1 aus Ihrer "
                                                "Datensicherung zurück.")
                                     .arg(kMainDatabaseName));
}

bool OfferRepairOfDamagedDatabase(ui::Dialogs& dialogs, const QString& mainFile, const QString& cause)
{
    const QString offer = cause
                          + QStringLiteral("\n\n%1 Mit „Nein“ bleibt die Datei unverändert: %2\n\nDatenbank "
                                           "jetzt reparieren ?")
                                .arg(kRebuildSteps, RestoreOrChooseBranchText(kMainDatabaseName));
    if (dialogs.message(offer, kConnectionErrorCaption, ui::Buttons::YesNo) != ui::Answer::Yes)
        return false;
    return runRepair(dialogs, [&] { return RebuildDatabaseFile(mainFile); },
                     QStringLiteral("\n\nDie Datei ga.mdb ist unverändert. ")
                         + RestoreOrChooseBranchText(kMainDatabaseName));
}

}  // namespace zav::app
