/*
 * Gathers the current report's residual-value photos from the window connection's working table
 * and writes them out. LoadResidualPhotos fills that table from the newest picture database when
 * it holds no rows for the report, then decodes a thumbnail of each photo. ReplaceResidualPhotos
 * overwrites the report's residual photos with its vehicle photos, in the working table and in the
 * newest picture database. SaveResidualPhotos writes a loaded set as numbered JPEG files.
 * TblBilderRW is refiltered to the report after a load or replace.
 */
#include "photos/residualphotos.h"
#include "core/currentreport.h"

#include "core/baselayout.h"
#include "core/session.h"
#include "core/sqlhelpers.h"
#include "photos/jpegdata.h"
#include "platform/base/sharedaccess.h"
#include "platform/db/database.h"
#include "platform/db/filter.h"
#include "platform/db/rowreader.h"
#include "platform/db/table.h"
#include "platform/ui/dialogs.h"
#include "platform/jpeg/jpeg.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>

namespace zav::photos {

using core::Session;
using db::DbError;
using db::Table;
using db::TableRef;
using ui::Answer;
using ui::Buttons;

namespace {

// The photo tabs' working table, the window connection's own.

bool workingHolds(Session& session, const QString& report)
{
    // True as soon as one working row carries the report number; LIMIT 1 stops the search at the
    // first match.
    return session.database()
        .exec(QStringLiteral("SELECT 1 FROM tblBilderBLOB2k WHERE Ganummer = ? LIMIT 1"), {report})
        .next();
}

// The SQL name of the newest picture database; throws when its file is missing.
QString newestPictureDb(Session& session)
{
    const core::PictureSeries series = core::ReadPictureSeries(session.system());
    // The file is looked for in the connection's own folder, by absolute path; an invalid base
    // name or a missing file both throw, naming that path.
    const QString file = QDir(session.database().folder()).absoluteFilePath(series.newestFileName());
    if (!series.valid() || !QFileInfo(file).isFile())
        throw DbError(QStringLiteral("Die Bilddatenbank %1 fehlt.").arg(QDir::toNativeSeparators(file)));
    return series.newestName();
}

bool shownExtension(const QVariant& extension)
{
    // An empty extension counts as JPEG, and "jpg" matches in any case; rows with any other
    // extension are left out of the load.
    const QString text = extension.toString();
    return text.isEmpty() || text.compare(QStringLiteral("jpg"), Qt::CaseInsensitive) == 0;
}

// TblBilderRW shows the report's working rows, as the other users of the component expect.
void showWorkingRows(Session& session, const QString& report)
{
    Table& working = session.table(db::kPhotos);
    if (!working.isOpen())
        working.open();
    else
        working.reopen();
    core::SetFilterAndCount(working, db::Filter::eq(QStringLiteral("Ganummer"), report));
    working.setSort(QStringLiteral("BildOrder"));
}

}  // namespace

bool IsResidualReportNumber(const QString& reportNumber)
{
    // Two capital letters GA, VG or AG and exactly six digits, nothing around them: "GA012345"
    // matches, while "GA12345", "ga012345" and "GA012345/x" do not.
    static const QRegularExpression pattern(QStringLiteral("^(GA|VG|AG)[0-9]{6}$"));
    return pattern.match(reportNumber).hasMatch();
}

QByteArray TrimmedJpeg(const QByteArray& stored)
{
    const qsizetype start = FindJpegStartMarker(stored);
    const qsizetype end = FindJpegEndMarker(stored);
    // Without either marker, or with the end not after the start, the stored bytes come back
    // unchanged.
    if (start < 0 || end < 0 || end <= start)
        return stored;
    // The bytes from the start marker up to `end`: with start 4 and end 100 this is mid(4, 96),
    // dropping anything before the start marker and from `end` on.
    return stored.mid(start, end - start);
}

ResidualPhotoSet LoadResidualPhotos(Session& session)
{
    ResidualPhotoSet set;
    set.reportNumber = core::CurrentReportNumber(session);
    // With no current report the set stays empty and nothing is read or copied.
    if (set.reportNumber.isEmpty())
        return set;
    auto& db = session.database();
    // Only a report without working rows is copied in from the newest picture database;
    // newestPictureDb throws when that file is missing. loadedFromPictureDb is true when at least
    // one row came over.
    if (!workingHolds(session, set.reportNumber)) {
        const QString stored = newestPictureDb(session) + u'.' + db::kPhotos.sql();
        set.loadedFromPictureDb =
            db.exec(db::insertSelectSql(db, stored, db::kPhotos.sql(), QStringLiteral("Ganummer = ?")),
                    {set.reportNumber})
                .numRowsAffected()
            > 0;
    }
    showWorkingRows(session, set.reportNumber);

    std::vector<ResidualPhoto> rows;
    {
        // Read whole before decoding: a damaged photo's message must not keep the read open.
        QSqlQuery q = db.exec(QStringLiteral("SELECT BildID, Ganummer, Bildbeschriftung1, Bildbeschriftung, BildOrder, "
                                             "BildBLOB, ImageFileExtension FROM tblBilderBLOB2k WHERE Ganummer = ? "
                                             "ORDER BY coalesce(BildOrder, 0), BildID, rowid"),
                              {set.reportNumber});
        const db::RowReader r(q);
        // Column positions are looked up once by name, not per row.
        const int bildId = r.column(u"BildID"), key = r.column(u"Ganummer"),
                  sourcePath = r.column(u"Bildbeschriftung1"), caption = r.column(u"Bildbeschriftung"),
                  order = r.column(u"BildOrder"), bytes = r.column(u"BildBLOB"),
                  extension = r.column(u"ImageFileExtension");
        while (q.next()) {
            if (!shownExtension(q.value(extension)))
                continue;
            ResidualPhoto photo;
            photo.row.bildId = q.value(bildId).toInt();
            photo.row.key = q.value(key).toString();
            photo.row.sourcePath = q.value(sourcePath).toString();
            photo.row.caption = q.value(caption).toString();
            photo.row.order = q.value(order).toInt();
            photo.row.bytes = q.value(bytes).toByteArray();
            rows.push_back(std::move(photo));
        }
    }
    // Only decoded photos get an index, so a damaged row leaves no gap: good, bad, good become 0
    // and 1. Saved files are numbered by this index.
    int index = 0;
    for (ResidualPhoto& photo : rows) {
        try {
            // Empty bytes and a zero size go through the same catch as a decoding error, so every
            // unusable photo gets one message and is dropped.
            if (photo.row.bytes.isEmpty())
                throw jpeg::JpegError(QStringLiteral("leer"));
            photo.size = jpeg::readSize(photo.row.bytes);
            if (photo.size.isEmpty())
                throw jpeg::JpegError(QStringLiteral("leer"));
            // Decodes the whole stream, so a damaged photo is found here.
            photo.thumbnail = jpeg::decodeToWidth(photo.row.bytes, kResidualThumbnailWidth);
        } catch (const jpeg::JpegError&) {
            session.dialogs().message(QString::number(photo.row.bildId), QStringLiteral("Fehlerhaftes Bild, BildId:"));
            continue;
        }
        photo.index = index++;
        set.photos.push_back(std::move(photo));
    }
    return set;
}

int ReplaceResidualPhotos(Session& session)
{
    const QString report = core::CurrentReportNumber(session);
    // -1 means nothing was done: no report, or No to either question. Otherwise the count copied,
    // which can be 0.
    if (report.isEmpty())
        return -1;
    auto& dialogs = session.dialogs();
    if (dialogs.message(QStringLiteral("Sollen die bisherigen Bilder für die Restwert-Anfrage mit den Fahrzeugbildern "
                                       "überschrieben werden ?"),
                        QStringLiteral("Achtung, Restwert-Bilder gehen verloren"), Buttons::YesNo)
        != Answer::Yes)
        return -1;
    if (dialogs.message(QStringLiteral("Sind Sie sicher "), QStringLiteral("Bestätigen Sie "), Buttons::YesNo)
        != Answer::Yes)
        return -1;

    // The photo tabs' working table holds the report shown last: the
    // report's own vehicle photos are made sure of first, or a replace would
    // empty its stored set.
    LoadPhotoSet(session, PhotoKind::Accident, false);
    const QString newest = newestPictureDb(session);
    const QString stored = newest + u'.' + db::kPhotos.sql();
    auto& db = session.database();

    QVector<qint64> vehicleRows;
    {
        // The working rows' rowids are collected in BildID order before the transaction starts,
        // and the query is closed before anything is written.
        QSqlQuery q = db.exec(QStringLiteral("SELECT rowid FROM temp.tblBilderBLOB2ktmp WHERE Ganummer = ? "
                                             "ORDER BY BildID, rowid"),
                              {report});
        while (q.next())
            vehicleRows << q.value(0).toLongLong();
    }

    ui::Progress& progress = session.progress();
    const ui::ProgressShown shown(progress);

    // One statement, reused per row, copies the working row with the given rowid into the photo
    // table; BildID is passed to it separately.
    const QString copyRow = db::insertSelectSql(db, db::kWorkingPhotos.sql(), db::kPhotos.sql(),
                                                QStringLiteral("rowid = ?"), {QStringLiteral("BildID")});
    int copied = 0;
    {
        // The deletes and copies below, in the working table and in the newest picture database,
        // are committed together or not at all.
        db::Transaction transaction(db, {newest});
        // The report's current residual photos are removed first, so the vehicle photos replace
        // them rather than add to them.
        db.exec(QStringLiteral("DELETE FROM tblBilderBLOB2k WHERE Ganummer = ?"), {report});
        for (const qint64 rowId : vehicleRows) {
            QSqlQuery bytes = db.exec(QStringLiteral("SELECT BildBLOB FROM temp.tblBilderBLOB2ktmp WHERE rowid = ?"), {rowId});
            // A row that can no longer be read gives empty bytes.
            const QByteArray trimmed = bytes.next() ? TrimmedJpeg(bytes.value(0).toByteArray()) : QByteArray();
            // The read is closed before the insert on the same connection.
            bytes = QSqlQuery();
            const QVariant added = db.exec(copyRow, {rowId}).lastInsertId();
            // The new row keeps the copied columns but gets the trimmed JPEG, found through the
            // insert's rowid.
            db.exec(QStringLiteral("UPDATE tblBilderBLOB2k SET BildBLOB = ? WHERE rowid = ?"), {trimmed, added});
            ++copied;
            // The percentage is computed in 64 bits: 3 of 12 rows gives 25. The loop body runs
            // only when rows exist, so the size is never 0.
            progress.setPosition(int(qint64(copied) * 100 / vehicleRows.size()));
        }
        // The report's stored set in the newest picture database is replaced by the working rows
        // just written.
        db.exec(QStringLiteral("DELETE FROM %1 WHERE Ganummer = ?").arg(TableRef::parse(stored).sql()), {report});
        db.exec(db::insertSelectSql(db, db::kPhotos.sql(), stored, QStringLiteral("Ganummer = ?")), {report});
        transaction.commit();
    }
    showWorkingRows(session, report);
    dialogs.message(QStringLiteral("Es wurden %1 Bilder übernommen !").arg(copied),
                    QStringLiteral(" Fahrzeugbilder Restwert"));
    return copied;
}

int SaveResidualPhotos(Session& session, const ResidualPhotoSet& set, const QString& folder)
{
    if (set.reportNumber.isEmpty()) {
        session.dialogs().message(QStringLiteral("Es ist kein Gutachten ausgewählt."),
                                  QStringLiteral("Speichern auf Festplatte"));
        return 0;
    }
    // The number becomes part of file names, so anything not matching the pattern throws before a
    // single file is written.
    if (!IsResidualReportNumber(set.reportNumber))
        throw DbError(QStringLiteral("Die Gutachtennummer \"%1\" kann nicht Teil eines Dateinamens sein; es wurden "
                                     "keine Bilder gespeichert.")
                          .arg(set.reportNumber));
    int written = 0;
    const QDir dir(folder);
    const QString prefix = QStringLiteral("RWBild-") + set.reportNumber;
    // Report GA012345 and index 2 give "RWBild-GA0123452.jpg" in `folder`.
    auto fileName = [&](qsizetype n) { return dir.filePath(prefix + QString::number(n) + QStringLiteral(".jpg")); };
    if (!set.photos.empty()) {
        // The folder is made only when there is something to write; failing to make it throws.
        if (!MakeSharedPath(folder))
            throw jpeg::JpegError(QStringLiteral("Der Ordner \"%1\" kann nicht angelegt werden.")
                                      .arg(QDir::toNativeSeparators(folder)));
        for (const ResidualPhoto& photo : set.photos) {
            JpegPhoto file;
            file.bytes = photo.row.bytes;
            // Each file is named by the photo's load index, not by its position in this loop.
            file.saveToFile(fileName(photo.index));
            session.progress().setStatus(
                QStringLiteral("Bilder wurden gespeicher unter \\Druck\\RW\\RWBild%1.jpg\n").arg(photo.index));
            ++written;
        }
    }
    // A longer save before left pictures numbered beyond this one's; the
    // inquiry document would take them along.
    for (qsizetype n = qsizetype(set.photos.size()); QFile::exists(fileName(n)); ++n)
        QFile::remove(fileName(n));
    // The folder with a trailing separator, or an empty text when nothing was written.
    const QString shown = written > 0 ? QDir::toNativeSeparators(QDir::cleanPath(folder) + u'/') : QString();
    session.dialogs().message(shown, QStringLiteral("Bilder wurden unter folgenden Pfad gespeichert:  "));
    return written;
}

}  // namespace zav::photos
