#include "phototables.h"

#include "core/session.h"
#include "core/currentreport.h"
#include "core/sqlhelpers.h"
#include "photos/picturedb.h"
#include "platform/db/database.h"
#include "platform/db/table.h"

#include <QSqlQuery>

namespace zav::photos {

using core::Session;
using db::DbError;
using db::Table;
using db::TableRef;

namespace {

// The working table is this connection's own (see CreateConnectionTables).
const QString kWorkingTable = QStringLiteral("temp.tblBilderBLOB2ktmp");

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
    const qint64 before = lastRowId(session, kWorkingTable);
    int added = 0;
    try {
        ForEachPictureDatabase(session, SeriesOrder::OldestFirst, [&](const QString& name) {
            const QString sql =
                db::insertSelectSql(db, name + u'.' + table, kWorkingTable, QStringLiteral("Ganummer = ?"));
            added += db.exec(sql, {key}).numRowsAffected();
        });
    } catch (...) {
        db.exec(QStringLiteral("DELETE FROM %1 WHERE rowid > ?").arg(TableRef::parse(kWorkingTable).sql()), {before});
        throw;
    }
    return added;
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
    return loadAllDbs(session, QStringLiteral("tblBilderBLOB2ktmp"), core::CurrentReportNumber(session));
}

int LoadRepairPicsAllDBs(Session& session)
{
    const QString report = core::CurrentReportNumber(session);
    return loadAllDbs(session, QStringLiteral("tblBilderReparatur"),
                      report.isEmpty() ? QString() : report + QStringLiteral("RP"));
}

int DeletePicAllDBs(Session& session)
{
    const Table& working = session.table(QStringLiteral("TblBilderTmp"));
    if (!working.isOpen() || working.recNo() < 0)
        return 0;
    return DeletePicAllDBs(session, PhotoOfCurrentRow(working));
}

int DeletePicAllDBs(Session& session, const PhotoIdentity& photo)
{
    auto& db = session.database();
    int deleted = 0;
    ForEachPictureDatabase(session, SeriesOrder::NewestFirst, [&](const QString& name) {
        for (const QString& table : {QStringLiteral("tblBilderBLOB2k"), QStringLiteral("tblBilderBLOB2ktmp"),
                                    QStringLiteral("tblBilderUC")}) {
            const QString sql = QStringLiteral("DELETE FROM %1 WHERE %2")
                                    .arg(TableRef{name, table}.sql(), photo.whereSql());
            deleted += db.exec(sql, photo.values()).numRowsAffected();
        }
    });
    return deleted;
}

bool Check_BildID_PicDB(Session& session)
{
    const QString pictureDb = session.pictureDatabase();
    if (pictureDb.isEmpty())
        throw DbError(QStringLiteral("Die Bilder-Datenbank ist nicht verbunden."));
    session.RuntimeTable.reset();
    session.RuntimeTable =
        std::make_unique<Table>(session.database(), pictureDb + QStringLiteral(".tblBilderBLOB2k"));
    Table& picture = *session.RuntimeTable;
    picture.open();
    picture.last();
    const int pictureId = picture.isEmpty() ? 0 : picture.value(QStringLiteral("BildID")).toInt();

    Table& main = session.table(QStringLiteral("TblBilderRW"));
    if (!main.isOpen())
        main.open();
    core::ClearFilterAndCount(main);
    main.last();
    const int mainId = main.isEmpty() ? 0 : main.value(QStringLiteral("BildID")).toInt();

    if (mainId >= pictureId)
        return false;
    core::SqlCommand(session, QStringLiteral("DELETE FROM temp.tblBilderBLOB2ktmp"));
    core::ReopenAdoTable(session.table(QStringLiteral("TblBilderTmp")));
    return true;
}

}  // namespace zav::photos
