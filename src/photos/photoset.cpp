/*
 * Reads the current report's photos from the connection's temporary working table, and refills
 * that table from every picture database when it holds no row of the key. It also derives the grid
 * geometry the photo tabs lay those rows out in. Caption saves and deletes change the working
 * table and each picture database by SQL, then reopen the working-table component so it shows
 * those changes. A delete runs in two steps: first the copies, together with a record of the
 * delete, then the original through that record.
 */
#include "photoset.h"

#include "core/session.h"
#include "core/currentreport.h"
#include "photos/phototables.h"
#include "photos/picturedb.h"
#include "platform/db/database.h"
#include "platform/db/rowreader.h"
#include "platform/db/table.h"
#include "platform/jpeg/jpeg.h"

#include <algorithm>

#include <QRegularExpression>
#include <QSqlQuery>

namespace zav::photos {

using core::Session;
using db::Table;
using db::TableRef;

namespace {


// A LIMIT 1 probe by key alone. It is true when at least one row of the key exists, and it reads
// no photo bytes.
bool workingHolds(Session& session, const QString& key)
{
    QSqlQuery q = session.database().exec(
        QStringLiteral("SELECT 1 FROM temp.tblBilderBLOB2ktmp WHERE Ganummer = ? LIMIT 1"), {key});
    return q.next();
}

// The working-table component follows every change made here by SQL.
void reopenWorking(Session& session)
{
    Table& working = session.table(db::kWorkingPhotos);
    // A closed component reads fresh rows when it opens, so only an open one is reopened.
    if (working.isOpen())
        working.reopen();
}

}  // namespace

QString PhotoKey(PhotoKind kind, const QString& reportNumber)
{
    if (reportNumber.isEmpty())
        return {};
    // For example, report "4711" gives the repair key "4711RP" and the accident key "4711".
    return kind == PhotoKind::Repair ? reportNumber + QStringLiteral("RP") : reportNumber;
}

PhotoSet LoadPhotoSet(Session& session, PhotoKind kind, bool sortByOrder)
{
    PhotoSet set;
    set.kind = kind;
    set.key = PhotoKey(kind, core::CurrentReportNumber(session));
    // Without a report number the set stays empty and the working table is not touched.
    if (set.key.isEmpty())
        return set;
    auto& db = session.database();
    if (!workingHolds(session, set.key)) {
        // Every key's rows go before the refill, so afterwards the table holds only what the load
        // adds.
        db.exec(QStringLiteral("DELETE FROM temp.tblBilderBLOB2ktmp"));
        if (kind == PhotoKind::Repair)
            LoadRepairPicsAllDBs(session);
        else
            LoadAccidentPicsAllDBs(session);
        set.reloaded = true;
        reopenWorking(session);
    }
    // Repair photos are always sorted by order, whatever the caller asks.
    const bool byOrder = sortByOrder || kind == PhotoKind::Repair;
    // coalesce sorts an empty BildOrder as 0, and rowid breaks ties between equal BildIDs.
    const QString order = byOrder ? QStringLiteral("coalesce(BildOrder, 0), BildID, rowid")
                                  : QStringLiteral("BildID, rowid");
    QSqlQuery q = db.exec(QStringLiteral("SELECT BildID, Ganummer, Bildbeschriftung1, Bildbeschriftung, BildOrder, "
                                         "BildBLOB FROM temp.tblBilderBLOB2ktmp WHERE Ganummer = ? ORDER BY ")
                              + order,
                          {set.key});
    const db::RowReader r(q);
    // Column indexes are found once by name, so reordering the SELECT list does not break the
    // reads.
    const int bildId = r.column(u"BildID"), key = r.column(u"Ganummer"), sourcePath = r.column(u"Bildbeschriftung1"),
              caption = r.column(u"Bildbeschriftung"), orderColumn = r.column(u"BildOrder"),
              bytes = r.column(u"BildBLOB");
    while (q.next()) {
        PhotoRow row;
        row.bildId = q.value(bildId).toInt();
        row.key = q.value(key).toString();
        row.sourcePath = q.value(sourcePath).toString();
        row.caption = q.value(caption).toString();
        // A null BildOrder reads as 0 here.
        row.order = q.value(orderColumn).toInt();
        row.bytes = q.value(bytes).toByteArray();
        set.rows.push_back(std::move(row));
    }
    return set;
}

QPoint ThumbnailPosition(int index, int columns, int rowStep, int columnWidth)
{
    // With 6 columns and a column width of 150, index 7 lands in column 1 of row 1: x = 160 and y
    // = rowStep.
    return {(index % columns) * (columnWidth + 10), rowStep * (index / columns)};
}

GridGeometry GridOf(PhotoKind kind)
{
    // The fields are columns, row step, column width, thumbnail width and preview width.
    if (kind == PhotoKind::Repair)
        return {6, 80, kSelectedWidth, 100, 100};
    return {6, 160, kSelectedWidth, 100, 150};
}

GridGeometry GridOf(const PhotoSet& set)
{
    GridGeometry g = GridOf(set.kind);
    for (const PhotoRow& row : set.rows) {
        if (row.bytes.isEmpty())
            continue;
        QSize size;
        try {
            size = jpeg::readSize(row.bytes);
        } catch (const jpeg::JpegError&) {
            continue;  // the grid build reports it when it comes to the row
        }
        // The row step only grows, so the result fits the tallest selected thumbnail of the set.
        g.rowStep = SelectedRowStep(g.rowStep, HeightAtWidth(size, g.thumbnailWidth), g.thumbnailWidth);
    }
    return g;
}

int SelectedRowStep(int rowStep, int thumbnailHeight, int thumbnailWidth)
{
    // Grown from the thumbnail as the selection grows it.
    const int selectedHeight = thumbnailHeight * kSelectedWidth / std::max(thumbnailWidth, 1);
    // A thumbnail 75 high at width 100 grows to 112 at the selected width; 112 + 10 + 20 + 10 =
    // 152, so a row step of 80 becomes 152 and one of 160 stays. The max with 1 keeps a zero width
    // from dividing by zero.
    return std::max(rowStep, selectedHeight + 10 + kCaptionHeight + 10);
}

int HeightAtWidth(QSize size, int width)
{
    // The qint64 product keeps large pictures from overflowing: a picture 3000 wide and 4000 high
    // at width 100 gives 133.
    return size.width() > 0 ? std::max(1, int(qint64(size.height()) * width / size.width())) : 0;
}

int OrderNumberOfCaption(const QString& caption)
{
    static const QRegularExpression digits(QStringLiteral("[0-9]+"));
    const QRegularExpressionMatch m = digits.match(caption);
    if (!m.hasMatch())
        return 0;
    bool ok = false;
    // "Foto 3 von 12" gives 3, the first run only.
    const int n = m.captured().toInt(&ok);
    return ok ? n : 0;  // a run too long for a number counts as none
}

CaptionChoices LoadCaptionChoices(Session& session)
{
    CaptionChoices choices;
    QSqlQuery q = session.database().exec(
        QStringLiteral("SELECT text FROM Texte_GA WHERE TTyp = 'Bildbeschreibung' ORDER BY rowid"));
    // k advances by 2 for every row, even one with empty text, so the third row's items are 4 and
    // 5.
    int k = 0;
    while (q.next()) {
        const QString text = q.value(0).toString();
        if (!text.isEmpty()) {
            choices.accident << QString::number(k) + u'=' + text;
            choices.repair << QString::number(k + 1) + u'=' + text;
        }
        k += 2;
    }
    return choices;
}

QString ChosenCaption(int selectedIndex, const QString& item)
{
    const qsizetype eq = item.indexOf(u'=');
    // An item without "=" is taken whole. Index 0 with "2=Front" gives "Abbildung 1: Front".
    const QString rest = eq < 0 ? item : item.mid(eq + 1);
    return QStringLiteral("Abbildung %1: %2").arg(selectedIndex + 1).arg(rest);
}

int SavePicDescription(Session& session, const QString& key, const QString& sourcePath, QString caption)
{
    // The caption is cut before the order number is taken, so the order matches the stored
    // caption.
    caption.truncate(kMaxCaptionLength);
    const int order = OrderNumberOfCaption(caption);
    auto& db = session.database();
    // In the working table the key is matched as given, "RP" included.
    db.exec(QStringLiteral("UPDATE temp.tblBilderBLOB2ktmp SET Bildbeschriftung = ?, BildOrder = ? "
                           "WHERE Ganummer = ? AND Bildbeschriftung1 = ? COLLATE BINARY"),
            {caption, order, key, sourcePath});
    // The report number without "RP": an accident and a repair photo from the
    // same file share the caption, as they always have.
    const QString report = key.endsWith(QStringLiteral("RP"), Qt::CaseInsensitive) ? key.chopped(2) : key;
    ForEachPictureDatabase(
        session, SeriesOrder::OldestFirst,
        [&](const QString& name) {
            // Each table gets its own key form: only the repair table takes the report number with
            // "RP".
            const struct {
                const db::TableName& table;
                QString key;
            } targets[] = {{db::kCollectedPhotos, report}, {db::kAccidentPhotos, report},
                           {db::kRepairPhotos, report + QStringLiteral("RP")}};
            for (const auto& t : targets) {
                db.exec(QStringLiteral("UPDATE %1 SET Bildbeschriftung = ?, BildOrder = ? "
                                       "WHERE Ganummer = ? AND Bildbeschriftung1 = ? COLLATE BINARY")
                            .arg(TableRef{name, t.table.sql()}.sql()),
                        {caption, order, t.key, sourcePath});
            }
        },
        {}, db::Transaction::Lock::Attached);
    // The reopen comes once, after every picture database is written.
    reopenWorking(session);
    return order;
}

int DeletePhotoCopies(Session& session, PhotoKind kind, const QString& key, const QString& sourcePath,
                      bool* originalLeft)
{
    auto& db = session.database();
    // Without a caption the photo is matched by key and source path alone.
    const PhotoIdentity photo{key, sourcePath, std::nullopt};
    // Reset first, so that the early return for a photo the working table lacks reports false.
    if (originalLeft)
        *originalLeft = false;
    // Only a photo the working table shows; looked up by SQL, since walking
    // the table component would read every photo's bytes.
    if (kind == PhotoKind::Accident
        && !db.exec(QStringLiteral("SELECT 1 FROM temp.tblBilderBLOB2ktmp WHERE ") + photo.whereSql()
                        + QStringLiteral(" LIMIT 1"),
                    photo.values())
                .next())
        return 0;
    // The record goes with the first copies, in their batch's transaction: a
    // delete refused or ended before it leaves the photo as it was and no
    // record that a start could take for a delete. The import keeps the
    // original of a repair photo as well, under its key, so both kinds are
    // recorded.
    bool recorded = false;
    // If this throws, the working-table row below stays, matching the copies left in place.
    const int deleted = DeleteCopiesRecorded(session, PhotoDelete{kind, photo}, &recorded);
    if (originalLeft)
        *originalLeft = recorded;
    db.exec(QStringLiteral("DELETE FROM temp.tblBilderBLOB2ktmp WHERE ") + photo.whereSql(), photo.values());
    reopenWorking(session);
    return deleted;
}

void DeletePhotoOriginal(Session& session, PhotoKind kind, const QString& key, const QString& sourcePath)
{
    // Nothing is read from the working table here; the record is found by key, source path and
    // kind.
    RemoveDeletedOriginals(session, PhotoDelete{kind, PhotoIdentity{key, sourcePath, std::nullopt}});
}

int DeletePhoto(Session& session, PhotoKind kind, const QString& key, const QString& sourcePath)
{
    bool originalLeft = false;
    const int deleted = DeletePhotoCopies(session, kind, key, sourcePath, &originalLeft);
    // Without a written record there is nothing to remove the original through, so the second step
    // is skipped.
    if (originalLeft)
        DeletePhotoOriginal(session, kind, key, sourcePath);
    return deleted;
}

}  // namespace zav::photos
