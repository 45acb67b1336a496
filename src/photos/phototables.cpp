#include "phototables.h"

#include "core/session.h"
#include "core/currentreport.h"
#include "core/sqlhelpers.h"
#include "core/baselayout.h"
#include "photos/picturedb.h"
#include "platform/db/database.h"
#include "platform/db/rowreader.h"
#include "platform/db/table.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>
#include <functional>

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

// A condition on the record `r` (a row of the main database's
// `tblBilderLoeschung`): no database of `batch` holds a copy of its photo.
QString noCopyIn(const QStringList& batch)
{
    QStringList conditions;
    for (const QString& name : batch)
        for (const QString& table : copyTables())
            conditions << QStringLiteral("NOT EXISTS (SELECT 1 FROM %1 c WHERE c.Ganummer = r.Ganummer AND "
                                         "c.Bildbeschriftung1 = r.Bildbeschriftung1 COLLATE BINARY)")
                              .arg(TableRef{name, table}.sql());
    return conditions.join(QStringLiteral(" AND "));
}

// The most records the start's removal does in one write.
constexpr qsizetype kRemovalsPerWrite = 20;
// The most bytes of originals the removal's first write of a run takes, while
// it knows no cost of a write yet: twenty originals of a small camera, one of
// a phone's.
constexpr qint64 kFirstWriteBytes = qint64(4) << 20;

int kindValue(PhotoKind kind)
{
    return kind == PhotoKind::Repair ? 1 : 0;
}

// Deletes the copies of the photo from its kind's tables of every picture
// database, newest first, batch by batch; `endOfBatch` runs in each batch's
// transaction after its deletes, with the number of rows they took. Each
// batch begins with the main database's write lock, before its first copy:
// the record may follow the copies into the main database, and an import
// takes the main database first too. Taken the other way round, a delete and
// an import on two workstations each held one file and waited for the other's
// until the busy wait ran out.
int deleteCopies(Session& session, const PhotoDelete& deleted, const std::function<void(int)>& endOfBatch)
{
    static const QStringList accidentTables{db::kPhotos.sql(), db::kAccidentPhotos.sql(),
                                            db::kCollectedPhotos.sql()};
    static const QStringList repairTables{db::kRepairPhotos.sql()};
    const PhotoIdentity& photo = deleted.photo;
    auto& db = session.database();
    int total = 0;
    int inBatch = 0;
    ForEachPictureDatabase(
        session, SeriesOrder::NewestFirst,
        [&](const QString& name) {
            for (const QString& table : deleted.kind == PhotoKind::Repair ? repairTables : accidentTables) {
                const QString sql =
                    QStringLiteral("DELETE FROM %1 WHERE %2").arg(TableRef{name, table}.sql(), photo.whereSql());
                inBatch += db.exec(sql, photo.values()).numRowsAffected();
            }
        },
        [&] {
            if (endOfBatch)
                endOfBatch(inBatch);
            total += inBatch;
            inBatch = 0;
        },
        db::Transaction::Lock::Immediate);
    return total;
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
    return deleteCopies(session, PhotoDelete{PhotoKind::Accident, photo}, {});
}

int DeleteCopiesRecorded(Session& session, const PhotoDelete& deleted, bool* recorded)
{
    bool written = false;
    const int total = deleteCopies(session, deleted, [&](int deletedInBatch) {
        // Only a batch that took a copy: the record then tells of a delete
        // that happened, never of one refused or ended before its first
        // write. Once is enough: the later batches stay commits of their
        // picture databases alone.
        if (deletedInBatch > 0 && !written)
            written = RecordPhotoDelete(session, deleted);
    });
    if (recorded)
        *recorded = written;
    return total;
}

bool RecordPhotoDelete(Session& session, const PhotoDelete& deleted)
{
    const PhotoIdentity& photo = deleted.photo;
    if (photo.key.isNull() || photo.sourcePath.isNull())
        return false;
    session.database().exec(QStringLiteral("INSERT OR IGNORE INTO main.tblBilderLoeschung (Ganummer, "
                                           "Bildbeschriftung1, Art) VALUES (?, ?, ?)"),
                            {photo.key, photo.sourcePath, kindValue(deleted.kind)});
    return true;
}

std::optional<int> RemoveDeletedOriginals(Session& session, const std::optional<PhotoDelete>& only, qint64 maxMillis)
{
    QElapsedTimer clock;
    clock.start();
    auto& db = session.database();
    QString filter = QStringLiteral("1");
    QVariantList values;
    if (only) {
        if (only->photo.key.isNull() || only->photo.sourcePath.isNull())
            return 0;
        filter = QStringLiteral("r.Ganummer = ? AND r.Bildbeschriftung1 = ? AND r.Art = ?");
        values = {only->photo.key, only->photo.sourcePath, kindValue(only->kind)};
    }
    struct Record {
        QString key;
        QString path;
        int kind = 0;
    };
    // Without records nothing more is read: no picture database, no original.
    QHash<qint64, Record> records;
    {
        QSqlQuery q = db.exec(
            only ? QStringLiteral("SELECT r.rowid AS rowid, r.Ganummer, r.Bildbeschriftung1, r.Art FROM "
                                  "main.tblBilderLoeschung AS r WHERE r.Ganummer = ? AND r.Bildbeschriftung1 = ? "
                                  "AND r.Art = ?")
                 : QStringLiteral("SELECT r.rowid AS rowid, r.Ganummer, r.Bildbeschriftung1, r.Art FROM "
                                  "main.tblBilderLoeschung AS r"),
            values);
        const db::RowReader read(q);
        const int row = read.column(u"rowid");
        const int key = read.column(u"Ganummer");
        const int path = read.column(u"Bildbeschriftung1");
        const int kind = read.column(u"Art");
        while (q.next())
            records.insert(q.value(row).toLongLong(),
                           Record{q.value(key).toString(), q.value(path).toString(), q.value(kind).toInt()});
    }
    if (records.isEmpty())
        return 0;

    const core::PictureSeries series = core::ReadPictureSeries(session.system());
    if (!series.valid() || ExistingPictureDatabases(session).size() != qsizetype(series.newest) + 1)
        return std::nullopt;
    // Oldest first, so that the batch of the newest stays attached for the removal.
    const QList<QStringList> batches = PictureDatabaseBatches(session, SeriesOrder::OldestFirst);
    QList<qint64> due = records.keys();
    for (const QStringList& batch : batches) {
        try {
            for (const QString& name : batch)
                db.attach(name, batch);
        } catch (const DbError&) {
            return std::nullopt;  // a picture database that cannot be read may hold the copy
        }
        QSqlQuery q = db.exec(QStringLiteral("SELECT r.rowid FROM main.tblBilderLoeschung AS r WHERE ") + filter
                                  + QStringLiteral(" AND ") + noCopyIn(batch),
                              values);
        QSet<qint64> withoutCopy;
        while (q.next())
            withoutCopy.insert(q.value(0).toLongLong());
        due.removeIf([&](qint64 row) { return !withoutCopy.contains(row); });
        if (due.isEmpty())
            return 0;
    }
    std::sort(due.begin(), due.end());

    // Only the newest picture database takes new photos, and an import drops
    // the photo's record in its own write: each removal checks both again, so
    // that a photo imported anew since keeps its original.
    const QString record = QStringLiteral("r.Ganummer = ? AND r.Bildbeschriftung1 = ? AND r.Art = ? AND ")
                           + noCopyIn(batches.last());
    const QString removeOriginals =
        QStringLiteral("DELETE FROM main.tblBilderUC WHERE Ganummer = ? AND Bildbeschriftung1 = ? COLLATE BINARY "
                       "AND EXISTS (SELECT 1 FROM main.tblBilderLoeschung AS r WHERE ")
        + record + u')';
    const QString dropRecord = QStringLiteral("DELETE FROM main.tblBilderLoeschung AS r WHERE ") + record;
    const QString sizeOfOriginals = QStringLiteral("SELECT coalesce(sum(length(BildBLOB)), 0) FROM main.tblBilderUC "
                                                   "WHERE Ganummer = ? AND Bildbeschriftung1 = ? COLLATE BINARY");
    // A write's commit costs most with camera-sized originals (with secure
    // delete each one's pages are written zeroed, and journaled first), so it
    // counts against the budget: a write takes a record only while the time
    // spent and the write's cost with it stay within the budget. The cost is
    // scaled from this run's last write by the bytes it removed; before the
    // first, a write takes no more than kFirstWriteBytes.
    qint64 lastWriteMs = -1;
    qint64 lastWriteBytes = 0;
    const auto fits = [&](qint64 bytes) {
        if (maxMillis < 0)
            return true;
        if (lastWriteMs < 0)
            return bytes <= kFirstWriteBytes && clock.elapsed() < maxMillis;
        const double scale = std::max(1.0, double(bytes) / double(std::max(lastWriteBytes, kFirstWriteBytes / 4)));
        return clock.elapsed() + qint64(double(lastWriteMs) * scale) < maxMillis;
    };
    int removed = 0;
    int originals = 0;
    qsizetype i = 0;
    while (i < due.size()) {
        // Several in one write, since its sync costs more than a removal; a
        // program that ends in it leaves all of them, as a failure does.
        const qsizetype end = std::min(due.size(), i + kRemovalsPerWrite);
        const qint64 writeBegan = clock.elapsed();
        int originalsInWrite = 0;
        int removedInWrite = 0;
        qint64 bytes = 0;
        qsizetype inWrite = 0;
        // Read before the write begins: a read inside it would make its
        // first removal an upgrade, which SQLite refuses at once, without the
        // busy wait, while another workstation writes.
        QList<qint64> sizes;
        for (qsizetype k = i; k < end; ++k) {
            QSqlQuery size = db.exec(sizeOfOriginals, {records[due[k]].key, records[due[k]].path});
            sizes << (size.next() ? size.value(0).toLongLong() : 0);
        }
        db::Transaction transaction(db);
        while (i < end) {
            const Record& r = records[due[i]];
            const qint64 next = sizes[inWrite];
            // At least one a run, so that a slow check never keeps every record waiting.
            if (i > 0 && !fits(bytes + next))
                break;
            const QVariantList identity{r.key, r.path, r.kind};
            originalsInWrite += db.exec(removeOriginals, QVariantList{r.key, r.path} + identity).numRowsAffected();
            removedInWrite += db.exec(dropRecord, identity).numRowsAffected();
            bytes += next;
            ++inWrite;
            ++i;
        }
        if (inWrite == 0)
            break;
        transaction.commit();
        lastWriteMs = clock.elapsed() - writeBegan;
        lastWriteBytes = bytes;
        originals += originalsInWrite;
        removed += removedInWrite;
        // A write the first write's bound or the budget ended goes on as the
        // next write, which the budget, knowing this one's cost, admits or not.
    }
    if (originals > 0) {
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
