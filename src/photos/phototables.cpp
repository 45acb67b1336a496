#include "phototables.h"

#include "core/session.h"
#include "core/currentreport.h"
#include "core/sqlhelpers.h"
#include "core/baselayout.h"
#include "photos/picturedb.h"
#include "platform/db/database.h"
#include "platform/db/table.h"

#include <QElapsedTimer>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>

namespace zav::photos {

using core::Session;
using db::DbError;
using db::Table;
using db::TableRef;

namespace {

// The working table is this connection's own (see CreateConnectionTables).

qint64 lastRowId(Session& session, const QString& table)
{
    QSqlQuery q = core::SqlCommand(session, QStringLiteral("SELECT coalesce(max(rowid), 0) FROM %1")
                                                .arg(TableRef::parse(table).sql()));
    return q.next() ? q.value(0).toLongLong() : 0;
}

// Copies the rows of `key` from `table` of every picture database into the
// working table, column by name. All or nothing: when a batch fails, the rows
// of the batches before it are taken out again.
int loadAllDbs(Session& session, const QString& table, const QString& key)
{
    if (key.isEmpty())
        return 0;
    auto& db = session.database();
    const qint64 before = lastRowId(session, db::kWorkingPhotos.sql());
    int added = 0;
    try {
        ForEachPictureDatabase(session, SeriesOrder::OldestFirst, [&](const QString& name) {
            const QString sql =
                db::insertSelectSql(db, name + u'.' + table, db::kWorkingPhotos.sql(), QStringLiteral("Ganummer = ?"));
            added += db.exec(sql, {key}).numRowsAffected();
        });
    } catch (...) {
        db.exec(QStringLiteral("DELETE FROM temp.tblBilderBLOB2ktmp WHERE rowid > ?"), {before});
        throw;
    }
    return added;
}

// The four photo tables of a picture database: a row with the photo's key
// and path in any of them is a copy of that photo.
const QStringList& copyTables()
{
    // The kinds' own tables first: the search for a copy ends at the first found.
    static const QStringList tables{db::kAccidentPhotos.sql(), db::kRepairPhotos.sql(),
                                    db::kPhotos.sql(), db::kCollectedPhotos.sql()};
    return tables;
}

// A condition on the original `u` (a row of the main database's `tblBilderUC`):
// no database of `batch` holds a copy of its photo.
QString noCopyIn(const QStringList& batch)
{
    QStringList conditions;
    for (const QString& name : batch)
        for (const QString& table : copyTables())
            conditions << QStringLiteral("NOT EXISTS (SELECT 1 FROM %1 c WHERE c.Ganummer = u.Ganummer AND "
                                         "c.Bildbeschriftung1 = u.Bildbeschriftung1 COLLATE BINARY)")
                              .arg(TableRef{name, table}.sql());
    return conditions.join(QStringLiteral(" AND "));
}

}  // namespace

QString PhotoIdentity::whereSql() const
{
    QString sql = QStringLiteral("Ganummer = ? AND Bildbeschriftung1 = ? COLLATE BINARY");
    if (caption)
        sql += QStringLiteral(" AND Bildbeschriftung = ? COLLATE BINARY");
    return sql;
}

QVariantList PhotoIdentity::values() const
{
    QVariantList values{key, sourcePath};
    if (caption)
        values << *caption;
    return values;
}

PhotoIdentity PhotoOfCurrentRow(const Table& table, bool archivePage)
{
    if (!table.isOpen() || table.recNo() < 0)
        throw DbError(QStringLiteral("In \"%1\" ist kein Bild ausgewählt.").arg(table.tableName()));
    PhotoIdentity photo;
    photo.key = table.value(QStringLiteral("Ganummer")).toString();
    photo.sourcePath = table.value(QStringLiteral("Bildbeschriftung1")).toString();
    if (archivePage)
        photo.caption = table.value(QStringLiteral("Bildbeschriftung")).toString();
    return photo;
}

int LoadAccidentPicsAllDBs(Session& session)
{
    return loadAllDbs(session, db::kAccidentPhotos.sql(), core::CurrentReportNumber(session));
}

int LoadRepairPicsAllDBs(Session& session)
{
    const QString report = core::CurrentReportNumber(session);
    return loadAllDbs(session, db::kRepairPhotos.sql(),
                      report.isEmpty() ? QString() : report + QStringLiteral("RP"));
}

int DeletePicAllDBs(Session& session)
{
    const Table& working = session.table(db::kWorkingPhotos);
    if (!working.isOpen() || working.recNo() < 0)
        return 0;
    return DeletePicAllDBs(session, PhotoOfCurrentRow(working));
}

int DeletePicAllDBs(Session& session, const PhotoIdentity& photo)
{
    auto& db = session.database();
    int deleted = 0;
    ForEachPictureDatabase(session, SeriesOrder::NewestFirst, [&](const QString& name) {
        for (const QString& table : {db::kPhotos.sql(), db::kAccidentPhotos.sql(),
                                    db::kCollectedPhotos.sql()}) {
            const QString sql = QStringLiteral("DELETE FROM %1 WHERE %2")
                                    .arg(TableRef{name, table}.sql(), photo.whereSql());
            deleted += db.exec(sql, photo.values()).numRowsAffected();
        }
    });
    return deleted;
}

std::optional<int> RemoveOrphanedOriginals(Session& session, const std::optional<PhotoIdentity>& photo,
                                           qint64 maxMillis)
{
    QElapsedTimer clock;
    clock.start();
    const core::PictureSeries series = core::ReadPictureSeries(session.system());
    if (!series.valid() || ExistingPictureDatabases(session).size() != qsizetype(series.newest) + 1)
        return std::nullopt;
    auto& db = session.database();
    // The originals are read through the key's index: a row's key lies behind
    // its photo bytes, and reading it from the row would read them all.
    QString originals = QStringLiteral("SELECT u.rowid FROM main.tblBilderUC AS u INDEXED BY "
                                       "\"IX_tblBilderUC_Ganummer\" WHERE u.Ganummer >= ''");
    QVariantList values;
    if (photo) {
        originals += QStringLiteral(" AND u.Ganummer = ? AND u.Bildbeschriftung1 = ? COLLATE BINARY");
        values = {photo->key, photo->sourcePath};
    }
    // Oldest first, so that the batch of the newest stays attached for the delete.
    const QList<QStringList> batches = PictureDatabaseBatches(session, SeriesOrder::OldestFirst);
    QList<qint64> orphans;
    for (qsizetype i = 0; i < batches.size(); ++i) {
        const QStringList& batch = batches[i];
        try {
            for (const QString& name : batch)
                db.attach(name, batch);
        } catch (const DbError&) {
            return std::nullopt;  // a picture database that cannot be read may hold the copy
        }
        QSqlQuery q = db.exec(originals + QStringLiteral(" AND ") + noCopyIn(batch), values);
        QSet<qint64> withoutCopy;
        while (q.next())
            withoutCopy.insert(q.value(0).toLongLong());
        if (i == 0) {
            orphans = withoutCopy.values();
        } else {
            orphans.removeIf([&](qint64 row) { return !withoutCopy.contains(row); });
        }
        if (orphans.isEmpty())
            return 0;
    }
    std::sort(orphans.begin(), orphans.end());

    // Only the newest picture database takes new photos, so a photo imported
    // again since the check can only lie there: each delete checks again.
    const QString remove = QStringLiteral("DELETE FROM main.tblBilderUC AS u WHERE u.rowid = ? AND ")
                           + noCopyIn(batches.last());
    int removed = 0;
    for (qsizetype start = 0; start < orphans.size(); start += kOriginalsPerWrite) {
        if (maxMillis >= 0 && start > 0 && clock.elapsed() >= maxMillis)
            break;
        db::Transaction transaction(db);
        for (qsizetype i = start; i < std::min(orphans.size(), start + kOriginalsPerWrite); ++i)
            removed += db.exec(remove, {orphans[i]}).numRowsAffected();
        transaction.commit();
    }
    if (removed > 0) {
        Table& collected = session.table(db::kCollectedPhotos);
        if (collected.isOpen())
            collected.reopen();
    }
    return removed;
}

bool Check_BildID_PicDB(Session& session)
{
    const QString pictureDb = session.pictureDatabase();
    if (pictureDb.isEmpty())
        throw DbError(QStringLiteral("Die Bilder-Datenbank ist nicht verbunden."));
    session.RuntimeTable.reset();
    session.RuntimeTable =
        std::make_unique<Table>(session.database(), pictureDb + u'.' + db::kPhotos.sql());
    Table& picture = *session.RuntimeTable;
    picture.open();
    picture.last();
    const int pictureId = picture.isEmpty() ? 0 : picture.value(QStringLiteral("BildID")).toInt();

    Table& main = session.table(db::kPhotos);
    if (!main.isOpen())
        main.open();
    core::ClearFilterAndCount(main);
    main.last();
    const int mainId = main.isEmpty() ? 0 : main.value(QStringLiteral("BildID")).toInt();

    if (mainId >= pictureId)
        return false;
    core::SqlCommand(session, QStringLiteral("DELETE FROM temp.tblBilderBLOB2ktmp"));
    core::ReopenAdoTable(session.table(db::kWorkingPhotos));
    return true;
}

}  // namespace zav::photos
