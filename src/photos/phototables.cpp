#include "phototables.h"

#include "core/backgroundwork.h"
#include "core/session.h"
#include "core/currentreport.h"
#include "core/sqlhelpers.h"
#include "core/baselayout.h"
#include "photos/picturedb.h"
#include "platform/db/backgroundwriter.h"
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

namespace {

struct DeleteRecord {
    QString key;
    QString path;
    int kind = 0;
};

// The records a removal may take: those whose photo no picture database holds.
struct DueRecords {
    QHash<qint64, DeleteRecord> records;
    QList<qint64> due;        // rowids, ascending
    QStringList newestBatch;  // the batch of the newest picture database, left attached
};

// The SQL names of the picture databases 0 to N when every one of them exists, else nullopt.
using WholeSeries = std::function<std::optional<QStringList>()>;

// The records of `tblBilderLoeschung` (with `only`, that photo's record alone)
// whose photo no picture database holds in any of its four photo tables.
// Without records nothing else is read. nullopt when the series is not whole
// or a file of it cannot be attached: a missing one may hold the copy. Reads
// the keys through their index, never the photo bytes; writes nothing.
std::optional<DueRecords> findDueRecords(db::Database& db, const std::optional<PhotoDelete>& only,
                                         const WholeSeries& wholeSeries)
{
    QString filter = QStringLiteral("1");
    QVariantList values;
    if (only) {
        filter = QStringLiteral("r.Ganummer = ? AND r.Bildbeschriftung1 = ? AND r.Art = ?");
        values = {only->photo.key, only->photo.sourcePath, kindValue(only->kind)};
    }
    DueRecords found;
    {
        QSqlQuery q = db.exec(QStringLiteral("SELECT r.rowid AS rowid, r.Ganummer, r.Bildbeschriftung1, r.Art FROM "
                                             "main.tblBilderLoeschung AS r WHERE ")
                                  + filter,
                              values);
        const db::RowReader read(q);
        const int row = read.column(u"rowid");
        const int key = read.column(u"Ganummer");
        const int path = read.column(u"Bildbeschriftung1");
        const int kind = read.column(u"Art");
        while (q.next())
            found.records.insert(q.value(row).toLongLong(),
                                 DeleteRecord{q.value(key).toString(), q.value(path).toString(), q.value(kind).toInt()});
    }
    if (found.records.isEmpty())
        return found;

    const std::optional<QStringList> names = wholeSeries();
    if (!names || names->isEmpty())
        return std::nullopt;
    // Oldest first, so that the batch of the newest stays attached for the removal.
    const QList<QStringList> batches = PictureDatabaseBatches(*names, SeriesOrder::OldestFirst);
    found.due = found.records.keys();
    for (const QStringList& batch : batches) {
        try {
            for (const QString& name : batch)
                db.attach(name, batch);
        } catch (const db::DbFileError& e) {
            if (e.problem() == db::FileProblem::Locked)
                throw;  // for the caller to tell from a file that cannot be read
            return std::nullopt;
        } catch (const DbError&) {
            return std::nullopt;  // a picture database that cannot be read may hold the copy
        }
        QSqlQuery q = db.exec(QStringLiteral("SELECT r.rowid FROM main.tblBilderLoeschung AS r WHERE ") + filter
                                  + QStringLiteral(" AND ") + noCopyIn(batch),
                              values);
        QSet<qint64> withoutCopy;
        while (q.next())
            withoutCopy.insert(q.value(0).toLongLong());
        found.due.removeIf([&](qint64 row) { return !withoutCopy.contains(row); });
        if (found.due.isEmpty())
            return found;
    }
    std::sort(found.due.begin(), found.due.end());
    found.newestBatch = batches.last();
    return found;
}

// True for the failure of a statement that waited in vain for a lock another
// connection held: the same work may succeed later.
bool isBusy(const DbError& e)
{
    const auto* file = dynamic_cast<const db::DbFileError*>(&e);
    return (file && file->problem() == db::FileProblem::Locked) || e.message() == db::Database::busyText();
}

// The statements of one record's removal. Only the newest picture database
// takes new photos, and an import drops the photo's record in its own write:
// each removal checks both again, so that a photo imported anew since keeps
// its original.
struct RemovalSql {
    QString removeOriginals;
    QString dropRecord;
    QString sizeOfOriginals;

    explicit RemovalSql(const QStringList& newestBatch)
    {
        const QString record = QStringLiteral("r.Ganummer = ? AND r.Bildbeschriftung1 = ? AND r.Art = ? AND ")
                               + noCopyIn(newestBatch);
        removeOriginals = QStringLiteral("DELETE FROM main.tblBilderUC WHERE Ganummer = ? AND Bildbeschriftung1 = ? "
                                         "COLLATE BINARY AND EXISTS (SELECT 1 FROM main.tblBilderLoeschung AS r WHERE ")
                          + record + u')';
        dropRecord = QStringLiteral("DELETE FROM main.tblBilderLoeschung AS r WHERE ") + record;
        sizeOfOriginals = QStringLiteral("SELECT coalesce(sum(length(BildBLOB)), 0) FROM main.tblBilderUC "
                                         "WHERE Ganummer = ? AND Bildbeschriftung1 = ? COLLATE BINARY");
    }

    // The bytes of the record's originals, read through the record's row
    // headers; outside the write, since a read inside it would make its first
    // removal an upgrade, which SQLite refuses at once, without the busy wait,
    // while another workstation writes.
    qint64 bytesOf(db::Database& db, const DeleteRecord& r) const
    {
        QSqlQuery size = db.exec(sizeOfOriginals, {r.key, r.path});
        return size.next() ? size.value(0).toLongLong() : 0;
    }

    struct Done {
        int originals = 0;
        int records = 0;
    };
    // Within the caller's write.
    Done remove(db::Database& db, const DeleteRecord& r) const
    {
        const QVariantList identity{r.key, r.path, r.kind};
        Done done;
        done.originals = db.exec(removeOriginals, QVariantList{r.key, r.path} + identity).numRowsAffected();
        done.records = db.exec(dropRecord, identity).numRowsAffected();
        return done;
    }
};

// The most bytes of originals one write of the background removal takes
// (besides its first record): with secure delete each is written zeroed and
// journaled, and a statement of the window may wait for the write under way.
constexpr qint64 kBackgroundWriteBytes = qint64(1) << 20;
// How often in a row the background removal's writes may give way (to the
// window, or to another program holding the base) before it leaves the rest
// to the next start, and how long it waits before the next attempt.
constexpr int kBackgroundRefusals = 30;
constexpr int kBackgroundPauseMs = 100;
constexpr int kBackgroundLongestPauseMs = 2000;

void removeInBackground(db::BackgroundWriter::Work& work,
                        const std::function<void(db::BackgroundWriter::Work&)>& inWrite)
{
    db::Database& db = work.database();
    const WholeSeries wholeSeries = [&db]() -> std::optional<QStringList> {
        db::Table uni(db, db::kSystem.sql());
        uni.open();
        const core::PictureSeries series = core::ReadPictureSeries(uni);
        if (!series.valid())
            return std::nullopt;
        const QStringList names = ExistingPictureDatabases(series, db.folder());
        if (names.size() != qsizetype(series.newest) + 1)
            return std::nullopt;
        return names;
    };
    int refusals = 0;
    // After a write that gave way, or a read that waited in vain: false when
    // the rest is left to the next start.
    const auto again = [&] {
        if (work.stopping() || ++refusals >= kBackgroundRefusals)
            return false;
        work.pause(std::min(kBackgroundLongestPauseMs, kBackgroundPauseMs * refusals));
        return !work.stopping();
    };
    for (;;) {
        if (work.stopping())
            return;
        int removed = 0;
        bool gaveWay = false;
        try {
            const std::optional<DueRecords> found = findDueRecords(db, std::nullopt, wholeSeries);
            if (!found || found->due.isEmpty())
                return;
            const RemovalSql sql(found->newestBatch);
            qsizetype i = 0;
            while (i < found->due.size() && !gaveWay) {
                if (work.stopping())
                    return;
                // One write takes up to twenty records and no more bytes of
                // originals than kBackgroundWriteBytes (at least one record):
                // what a write of the window waits for at most.
                QList<const DeleteRecord*> batch;
                qint64 bytes = 0;
                for (qsizetype k = i; k < found->due.size() && batch.size() < kRemovalsPerWrite; ++k) {
                    const DeleteRecord* r = &*found->records.constFind(found->due[k]);
                    const qint64 next = sql.bytesOf(db, *r);
                    if (!batch.isEmpty() && bytes + next > kBackgroundWriteBytes)
                        break;
                    batch << r;
                    bytes += next;
                }
                int removedInWrite = 0;
                const bool written = work.write([&] {
                    removedInWrite = 0;
                    for (const DeleteRecord* r : batch)
                        removedInWrite += sql.remove(db, *r).records;
                    if (inWrite)
                        inWrite(work);
                });
                if (written) {
                    refusals = 0;
                    removed += removedInWrite;
                    i += batch.size();
                } else {
                    // The records may have changed meanwhile: they are read again.
                    gaveWay = true;
                }
            }
        } catch (const DbError& e) {
            if (!isBusy(e))
                throw;
            gaveWay = true;
        }
        if (gaveWay) {
            if (!again())
                return;
            continue;
        }
        // Once more for the records written meanwhile, until a pass finds nothing to do.
        if (removed == 0)
            return;
    }
}

}  // namespace

std::optional<int> RemoveDeletedOriginals(Session& session, const std::optional<PhotoDelete>& only, qint64 maxMillis)
{
    QElapsedTimer clock;
    clock.start();
    auto& db = session.database();
    if (only && (only->photo.key.isNull() || only->photo.sourcePath.isNull()))
        return 0;
    std::optional<DueRecords> found;
    try {
        found = findDueRecords(db, only, [&session]() -> std::optional<QStringList> {
            const core::PictureSeries series = core::ReadPictureSeries(session.system());
            if (!series.valid())
                return std::nullopt;
            const QStringList names = ExistingPictureDatabases(session);
            if (names.size() != qsizetype(series.newest) + 1)
                return std::nullopt;
            return names;
        });
    } catch (const db::DbFileError& e) {
        if (e.problem() != db::FileProblem::Locked)
            throw;
        return std::nullopt;  // a picture database another program holds may hold the copy
    }
    if (!found)
        return std::nullopt;
    if (found->due.isEmpty())
        return 0;
    const QList<qint64>& due = found->due;
    const RemovalSql sql(found->newestBatch);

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
        QList<qint64> sizes;
        for (qsizetype k = i; k < end; ++k)
            sizes << sql.bytesOf(db, found->records[due[k]]);
        db::Transaction transaction(db);
        while (i < end) {
            const DeleteRecord& r = found->records[due[i]];
            const qint64 next = sizes[inWrite];
            // At least one a run, so that a slow check never keeps every record waiting.
            if (i > 0 && !fits(bytes + next))
                break;
            const RemovalSql::Done done = sql.remove(db, r);
            originalsInWrite += done.originals;
            removedInWrite += done.records;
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

void RemoveDeletedOriginalsInBackground(Session& session, std::function<void(db::BackgroundWriter::Work&)> inWrite)
{
    core::RunInBackground(session, [&session, inWrite = std::move(inWrite)] {
        return std::make_unique<db::BackgroundWriter>(
            session.database(), [inWrite](db::BackgroundWriter::Work& work) { removeInBackground(work, inWrite); });
    });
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
