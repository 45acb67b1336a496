#include "core/backgroundwork.h"
#include "photos/photoimport.h"
#include "photos/picturedb.h"
#include "photos/photoset.h"
#include "photos/phototables.h"
#include "photoseries.h"
#include "platform/db/backgroundwriter.h"
#include "platform/jpeg/jpeg.h"
#include "support/scratchfolder.h"
#include "support/twoprograms.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <iostream>
#include <numeric>

#include <sqlite3.h>

#include <unistd.h>

using namespace zav::photos;

namespace {

class PhotoSetTest : public zav::test::PhotoSeriesFixture {
protected:
    // A camera original in the main database's `tblBilderUC`, as the import stores it.
    void addOriginal(const QVariant& key, const QString& path)
    {
        session.database().exec(QStringLiteral("INSERT INTO main.tblBilderUC (BildID, Ganummer, Bildbeschriftung1, "
                                               "BildBLOB) VALUES (1, ?, ?, ?)"),
                                {key, path, jpegOf(64, 48)});
    }
    // "key|path" of every original, sorted.
    QStringList originals()
    {
        QSqlQuery q = session.database().exec(
            QStringLiteral("SELECT Ganummer, Bildbeschriftung1 FROM main.tblBilderUC ORDER BY 1, 2"));
        QStringList photos;
        while (q.next())
            photos << q.value(0).toString() + u'|' + q.value(1).toString();
        return photos;
    }
    static QStringList sorted(QStringList list)
    {
        list.sort();
        return list;
    }
    // "key|path" of every record of a photo delete, sorted.
    QStringList records()
    {
        QSqlQuery q = session.database().exec(
            QStringLiteral("SELECT Ganummer, Bildbeschriftung1 FROM main.tblBilderLoeschung ORDER BY 1, 2"));
        QStringList photos;
        while (q.next())
            photos << q.value(0).toString() + u'|' + q.value(1).toString();
        return photos;
    }
    // "key|path" of every photo the tabs show from picture databases 0..newest, sorted, each once.
    QStringList shownCopies(int newest)
    {
        QStringList photos;
        for (int n = 0; n <= newest; ++n) {
            if (!QFileInfo::exists(picFile(n)))
                continue;
            for (const char* table : {"tblBilderBLOB2ktmp", "tblBilderReparatur"})
                for (const QString& row : rows(n, QString::fromLatin1(table)))
                    photos << row.section(u'|', 1, 2);
        }
        photos.sort();
        photos.removeDuplicates();
        return photos;
    }
};

TEST(ThumbnailPosition, EightPhotosOnBothGridsAsRowAndColumn)
{
    // (row, column) of thumbnails 0..7: six to a row.
    const QList<QPair<int, int>> cells{{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {1, 0}, {1, 1}};
    for (const PhotoKind kind : {PhotoKind::Accident, PhotoKind::Repair}) {
        const GridGeometry g = GridOf(kind);
        for (int i = 0; i < cells.size(); ++i) {
            const QPoint p = ThumbnailPosition(i, g.columns, g.rowStep, g.columnWidth);
            EXPECT_EQ(p, QPoint(cells[i].second * (g.columnWidth + 10), cells[i].first * g.rowStep)) << i;
        }
    }
    EXPECT_EQ(ThumbnailPosition(5, 6, 160, 120), QPoint(650, 0));
    EXPECT_EQ(ThumbnailPosition(7, 6, 160, 120), QPoint(130, 160));
    EXPECT_EQ(ThumbnailPosition(6, 6, 80, 100), QPoint(0, 80));
    // Both grids step 160 across, room for a selected thumbnail of 150; down
    // at least 160 and 80.
    EXPECT_EQ(ThumbnailPosition(1, 6, GridOf(PhotoKind::Accident).rowStep, GridOf(PhotoKind::Accident).columnWidth),
              QPoint(160, 0));
    EXPECT_EQ(GridOf(PhotoKind::Accident).rowStep, 160);
    EXPECT_EQ(GridOf(PhotoKind::Repair).rowStep, 80);
    EXPECT_EQ(GridOf(PhotoKind::Repair).columnWidth, kSelectedWidth);
}

// The row step of a set leaves room under its tallest selected thumbnail for
// the caption edit: 10 + 20 below it, 10 to the next row.
TEST(GridOfASet, TheRowStepHoldsTheTallestSelectedPhotoAndItsCaption)
{
    const auto jpeg = [](int w, int h) {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(Qt::gray);
        return zav::jpeg::encode(image);
    };
    const struct {
        PhotoKind kind;
        QList<QByteArray> photos;
        int rowStep;
    } cases[] = {
        {PhotoKind::Accident, {}, 160},
        {PhotoKind::Accident, {jpeg(200, 150)}, 160},                  // 150 x 112 + 40 fits
        {PhotoKind::Accident, {jpeg(200, 150), jpeg(1200, 1600)}, 239},  // 100 x 133 grows to 150 x 199
        {PhotoKind::Repair, {jpeg(200, 150)}, 152},
        {PhotoKind::Repair, {QByteArray(), QByteArray("keine Bilddaten")}, 80},
    };
    for (const auto& c : cases) {
        PhotoSet set;
        set.kind = c.kind;
        for (const QByteArray& bytes : c.photos)
            set.rows.push_back(PhotoRow{0, {}, {}, {}, 0, bytes});
        const GridGeometry g = GridOf(set);
        EXPECT_EQ(g.rowStep, c.rowStep) << c.photos.size();
        EXPECT_EQ(g.columnWidth, kSelectedWidth);
    }
}

TEST(OrderNumberOfCaption, FirstRunOfDigits)
{
    const struct {
        const char* caption;
        int order;
    } cases[] = {{"Abbildung 3: Frontansicht", 3}, {"Bild 12 von 20", 12}, {"Frontansicht", 0}, {"", 0},
                 {"99999999999999999999", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(OrderNumberOfCaption(QString::fromUtf8(c.caption)), c.order) << c.caption;
}

TEST(ChosenCaption, NumberedByPositionInTheGrid)
{
    EXPECT_EQ(ChosenCaption(2, QStringLiteral("2=Frontansicht")), QStringLiteral("Abbildung 3: Frontansicht"));
    EXPECT_EQ(ChosenCaption(0, QStringLiteral("Heck=links")), QStringLiteral("Abbildung 1: links"));
    EXPECT_EQ(ChosenCaption(4, QStringLiteral("ohne")), QStringLiteral("Abbildung 5: ohne"));
}

TEST_F(PhotoSetTest, TheCacheReloadsOnlyWhenTheKeyIsMissing)
{
    series(0, {0});
    addPhoto(0, QStringLiteral("tblBilderBLOB2ktmp"), 1, QStringLiteral("GA000001"), QStringLiteral("/a.jpg"), 2);
    addPhoto(0, QStringLiteral("tblBilderBLOB2ktmp"), 2, QStringLiteral("GA000001"), QStringLiteral("/b.jpg"), 1);
    addPhoto(0, QStringLiteral("tblBilderReparatur"), 1, QStringLiteral("GA000001RP"), QStringLiteral("/r.jpg"));

    PhotoSet a = LoadPhotoSet(session, PhotoKind::Accident, false);
    EXPECT_TRUE(a.reloaded);
    ASSERT_EQ(a.rows.size(), 2u);
    EXPECT_EQ(a.rows[0].sourcePath, QStringLiteral("/a.jpg"));
    const PhotoSet r = LoadPhotoSet(session, PhotoKind::Repair, false);
    EXPECT_TRUE(r.reloaded);
    EXPECT_EQ(r.key, QStringLiteral("GA000001RP"));
    ASSERT_EQ(r.rows.size(), 1u);
    a = LoadPhotoSet(session, PhotoKind::Accident, false);
    EXPECT_TRUE(a.reloaded);  // the repair load emptied the working table
    // The sort toggle: no reload, the lower BildOrder first.
    a = LoadPhotoSet(session, PhotoKind::Accident, true);
    EXPECT_FALSE(a.reloaded);
    ASSERT_EQ(a.rows.size(), 2u);
    EXPECT_EQ(a.rows[0].sourcePath, QStringLiteral("/b.jpg"));
    EXPECT_EQ(mainRows(QStringLiteral("tblBilderBLOB2ktmp")).size(), 2);
}

TEST_F(PhotoSetTest, MoreThanTwoHundredPhotosAreAllInTheSet)
{
    series(0, {0});
    for (int i = 1; i <= 205; ++i)
        addPhoto(0, QStringLiteral("tblBilderBLOB2ktmp"), i, QStringLiteral("GA000001"),
                 QStringLiteral("/%1.jpg").arg(i));
    EXPECT_EQ(LoadPhotoSet(session, PhotoKind::Accident, false).rows.size(), 205u);
}

TEST_F(PhotoSetTest, CaptionChoicesCountOverBothLists)
{
    series(0, {0});
    session.database().exec(QStringLiteral("INSERT INTO Texte_GA (TTyp, text) VALUES ('Bildbeschreibung', "
                                           "'Frontansicht'), ('Andere', 'x'), ('Bildbeschreibung', ''), "
                                           "('Bildbeschreibung', 'Heck')"));
    const CaptionChoices c = LoadCaptionChoices(session);
    EXPECT_EQ(c.accident, (QStringList{QStringLiteral("0=Frontansicht"), QStringLiteral("4=Heck")}));
    EXPECT_EQ(c.repair, (QStringList{QStringLiteral("1=Frontansicht"), QStringLiteral("5=Heck")}));
}

TEST_F(PhotoSetTest, ACaptionWithAnApostropheReachesDatabasesZeroAndTwoWithOneMissing)
{
    series(2, {0, 2});
    const QString path = QStringLiteral("/fotos/O'Neil.jpg");
    addPhoto(0, QStringLiteral("tblBilderBLOB2ktmp"), 1, QStringLiteral("GA000001"), path);
    addPhoto(2, QStringLiteral("tblBilderBLOB2ktmp"), 1, QStringLiteral("GA000001"), path);
    addPhoto(2, QStringLiteral("tblBilderReparatur"), 4, QStringLiteral("GA000001RP"), path);
    addPhoto(2, QStringLiteral("tblBilderBLOB2ktmp"), 2, QStringLiteral("GA000001"), QStringLiteral("/other.jpg"));
    LoadPhotoSet(session, PhotoKind::Accident, false);

    const QString caption = QStringLiteral("Abbildung 3: Kotflügel d'avant");
    EXPECT_EQ(SavePicDescription(session, QStringLiteral("GA000001"), path, caption), 3);

    const QString done = QStringLiteral("1|GA000001|%1|%2|3").arg(path, caption);
    EXPECT_EQ(rows(0, QStringLiteral("tblBilderBLOB2ktmp")), QStringList{done});
    EXPECT_EQ(rows(2, QStringLiteral("tblBilderBLOB2ktmp")),
              (QStringList{done, QStringLiteral("2|GA000001|/other.jpg||0")}));
    EXPECT_EQ(rows(2, QStringLiteral("tblBilderReparatur")),
              QStringList{QStringLiteral("4|GA000001RP|%1|%2|3").arg(path, caption)});
    EXPECT_TRUE(mainRows(QStringLiteral("tblBilderBLOB2ktmp")).contains(done));
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(PhotoSetTest, DeletesGoByPhotoInEveryDatabase)
{
    series(2, {0, 1, 2});
    const QString path = QStringLiteral("/fotos/1.jpg");
    for (const int n : {0, 2}) {
        addPhoto(n, QStringLiteral("tblBilderBLOB2ktmp"), 1, QStringLiteral("GA000001"), path);
        addPhoto(n, QStringLiteral("tblBilderBLOB2k"), 1, QStringLiteral("GA000001"), path);
        addPhoto(n, QStringLiteral("tblBilderReparatur"), 7, QStringLiteral("GA000001RP"), path);
    }
    // Another report's repair photo with the same BildID in the newest database stays.
    addPhoto(2, QStringLiteral("tblBilderReparatur"), 7, QStringLiteral("GA000002RP"), path);

    LoadPhotoSet(session, PhotoKind::Accident, false);
    EXPECT_EQ(DeletePhoto(session, PhotoKind::Accident, QStringLiteral("GA000001"), path), 4);
    for (const int n : {0, 2}) {
        EXPECT_TRUE(rows(n, QStringLiteral("tblBilderBLOB2ktmp")).isEmpty()) << n;
        EXPECT_TRUE(rows(n, QStringLiteral("tblBilderBLOB2k")).isEmpty()) << n;
    }
    EXPECT_TRUE(LoadPhotoSet(session, PhotoKind::Accident, false).rows.empty());

    ASSERT_EQ(LoadPhotoSet(session, PhotoKind::Repair, false).rows.size(), 2u);
    EXPECT_EQ(DeletePhoto(session, PhotoKind::Repair, QStringLiteral("GA000001RP"), path), 2);
    EXPECT_TRUE(rows(0, QStringLiteral("tblBilderReparatur")).isEmpty());
    EXPECT_EQ(rows(2, QStringLiteral("tblBilderReparatur")),
              QStringList{QStringLiteral("7|GA000002RP|%1||0").arg(path)});
    EXPECT_TRUE(LoadPhotoSet(session, PhotoKind::Repair, false).rows.empty());
}

// The working table is each workstation's own: another workstation clicking
// through reports (each click a reload that empties its working table) leaves
// the photo tab of the first whole, without a reload.
TEST_F(PhotoSetTest, AReportClickOnOneWorkstationLeavesTheOthersPhotoTabWhole)
{
    series(0, {0});
    session.database().exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr) VALUES ('GA000003')"));
    for (int i = 1; i <= 3; ++i)
        addPhoto(0, QStringLiteral("tblBilderBLOB2ktmp"), i, QStringLiteral("GA000001"), QStringLiteral("/a%1.jpg").arg(i));
    addPhoto(0, QStringLiteral("tblBilderBLOB2ktmp"), 1, QStringLiteral("GA000002"), QStringLiteral("/b.jpg"));
    addPhoto(0, QStringLiteral("tblBilderBLOB2ktmp"), 1, QStringLiteral("GA000003"), QStringLiteral("/c.jpg"));
    // This window's own working table is none of the others' business either.
    LoadPhotoSet(session, PhotoKind::Accident, false);

    const auto lines = zav::test::RunTwoAtOnce(QStringLiteral(ZAV_PHOTOCLICK_EXE),
                                               {base.mainDb(), QStringLiteral("show"), QStringLiteral("GA000001")},
                                               {base.mainDb(), QStringLiteral("click"), QStringLiteral("GA000002"),
                                                QStringLiteral("GA000003")});
    ASSERT_EQ(lines[0].size(), 1);
    EXPECT_EQ(lines[0][0], "rows 3 reloaded 0");
    ASSERT_EQ(lines[1].size(), 1);
    EXPECT_TRUE(lines[1][0].startsWith("clicks ")) << lines[1][0].toStdString();
    EXPECT_GE(lines[1][0].mid(7).toInt(), 10);
    EXPECT_EQ(mainRows(QStringLiteral("temp.tblBilderBLOB2ktmp")).size(), 3);
    // Nothing of it lies in the shared file.
    QSqlQuery shared = session.database().exec(
        QStringLiteral("SELECT count(*) FROM main.sqlite_master WHERE name = 'tblBilderBLOB2ktmp'"));
    ASSERT_TRUE(shared.next());
    EXPECT_EQ(shared.value(0).toInt(), 0);
}

// An original goes only through the record of its photo's delete, and only
// when no picture database holds the photo, in any of its photo tables; the
// key compares ignoring case, the path exactly. An original without a record
// stays, whatever the picture databases hold. Also past ten picture
// databases, more than one connection attaches at once.
TEST_F(PhotoSetTest, AnOriginalGoesOnlyThroughItsRecordWhenNoPictureDatabaseHoldsItsPhoto)
{
    std::vector<int> all(12);
    std::iota(all.begin(), all.end(), 0);
    series(11, all);
    const QVariant null{QMetaType::fromType<QString>()};
    const struct {
        const char* why;
        QVariant key, path;  // of the original; a null key: none
        int db;              // of the copy; -1: none
        const char* table;
        const char* copyKey;
        const char* copyPath;
        std::optional<PhotoDelete> record;
        bool originalStays, recordStays;
    } cases[] = {
        {"copy in the oldest", "GA000001", "/oldest.jpg", 0, "tblBilderBLOB2ktmp", "GA000001", "/oldest.jpg",
         PhotoDelete{PhotoKind::Accident, {"GA000001", "/oldest.jpg", {}}}, true, true},
        {"repair copy in the newest", "GA000001RP", "/newest.jpg", 11, "tblBilderReparatur", "GA000001RP",
         "/newest.jpg", PhotoDelete{PhotoKind::Repair, {"GA000001RP", "/newest.jpg", {}}}, true, true},
        {"collected copy", "GA000001", "/collected.jpg", 5, "tblBilderUC", "GA000001", "/collected.jpg",
         PhotoDelete{PhotoKind::Accident, {"GA000001", "/collected.jpg", {}}}, true, true},
        {"residual copy", "GA000001", "/residual.jpg", 3, "tblBilderBLOB2k", "GA000001", "/residual.jpg",
         PhotoDelete{PhotoKind::Accident, {"GA000001", "/residual.jpg", {}}}, true, true},
        {"copy's key in other case", "GA000001", "/case.jpg", 1, "tblBilderBLOB2ktmp", "ga000001", "/case.jpg",
         PhotoDelete{PhotoKind::Accident, {"GA000001", "/case.jpg", {}}}, true, true},
        {"copy's path in other case", "GA000001", "/path.jpg", 1, "tblBilderBLOB2ktmp", "GA000001", "/Path.jpg",
         PhotoDelete{PhotoKind::Accident, {"GA000001", "/path.jpg", {}}}, false, false},
        {"repair photo of a file whose accident photo stays", "GA000001RP", "/oldest.jpg", -1, "", "", "",
         PhotoDelete{PhotoKind::Repair, {"GA000001RP", "/oldest.jpg", {}}}, false, false},
        {"record's key in other case", "GA000001", "/gone.jpg", -1, "", "", "",
         PhotoDelete{PhotoKind::Accident, {"ga000001", "/gone.jpg", {}}}, false, false},
        {"record's path in other case", "GA000001", "/Case.jpg", -1, "", "", "",
         PhotoDelete{PhotoKind::Accident, {"GA000001", "/CASE.jpg", {}}}, true, false},
        {"no copy, no record", "GA000001", "/lost.jpg", -1, "", "", "", std::nullopt, true, false},
        {"no key", null, "/no key.jpg", -1, "", "", "", std::nullopt, true, false},
        {"no path, its copy neither", "GA000001", null, 2, "tblBilderBLOB2ktmp", "GA000001", nullptr,
         std::nullopt, true, false},
        {"no path, no copy", "GA000001RP", null, -1, "", "", "", std::nullopt, true, false},
        {"record without original", QVariant(), QVariant(), -1, "", "", "",
         PhotoDelete{PhotoKind::Accident, {"GA000001", "/never.jpg", {}}}, false, false},
    };
    QStringList keptOriginals, keptRecords;
    for (const auto& c : cases) {
        if (!c.key.isNull() || !c.path.isNull()) {
            addOriginal(c.key, c.path.toString());
            if (c.originalStays)
                keptOriginals << c.key.toString() + u'|' + c.path.toString();
        }
        if (c.db >= 0)
            zav::db::Database(picFile(c.db))
                .exec(QStringLiteral("INSERT INTO %1 (BildID, Ganummer, Bildbeschriftung1) VALUES (1, ?, ?)")
                          .arg(QString::fromLatin1(c.table)),
                      {QString::fromLatin1(c.copyKey),
                       c.copyPath ? QVariant(QString::fromLatin1(c.copyPath)) : null});
        if (c.record) {
            ASSERT_TRUE(RecordPhotoDelete(session, *c.record)) << c.why;
            if (c.recordStays)
                keptRecords << c.record->photo.key + u'|' + c.record->photo.sourcePath;
        }
    }
    keptOriginals.sort();
    keptRecords.sort();
    // A photo without key or path cannot be named, and gets no record.
    EXPECT_FALSE(RecordPhotoDelete(session, PhotoDelete{PhotoKind::Accident, {"GA000001", QString(), {}}}));
    EXPECT_EQ(records().size(), 10);

    // One photo's alone, of its kind only.
    const PhotoDelete gone{PhotoKind::Accident, {"ga000001", "/gone.jpg", {}}};
    EXPECT_EQ(RemoveDeletedOriginals(session, PhotoDelete{PhotoKind::Repair, gone.photo}), 0);
    EXPECT_EQ(RemoveDeletedOriginals(session, gone), 1);
    EXPECT_EQ(RemoveDeletedOriginals(session, PhotoDelete{PhotoKind::Accident, {"GA000001", "/oldest.jpg", {}}}), 0);
    EXPECT_EQ(originals().size(), 12);
    // All of them.
    EXPECT_EQ(RemoveDeletedOriginals(session), 4);
    EXPECT_EQ(sorted(originals()), keptOriginals);
    EXPECT_EQ(sorted(records()), keptRecords);
    EXPECT_EQ(RemoveDeletedOriginals(session), 0);
    EXPECT_EQ(sorted(originals()), keptOriginals);
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

// A run stops starting removals once its time is up, the clock read before
// each; one is always done, so that a slow check never keeps every record waiting.
TEST_F(PhotoSetTest, ARunWithoutTimeLeftRemovesOneOriginalAndLeavesTheRestToTheNext)
{
    series(0, {0});
    for (const char* path : {"/a.jpg", "/b.jpg", "/c.jpg"}) {
        addOriginal(QStringLiteral("GA000001"), QString::fromLatin1(path));
        ASSERT_TRUE(RecordPhotoDelete(session, PhotoDelete{PhotoKind::Accident, {"GA000001", path, {}}}));
    }
    for (const int left : {2, 1, 0}) {
        EXPECT_EQ(RemoveDeletedOriginals(session, std::nullopt, 0), 1);
        EXPECT_EQ(originals().size(), left);
        EXPECT_EQ(records().size(), left);
    }
    EXPECT_EQ(RemoveDeletedOriginals(session, std::nullopt, 0), 0);
}

// The start removes up to twenty records and their originals in one write
// (a program ended in it leaves all of them).
TEST_F(PhotoSetTest, TheRemovalTakesUpToTwentyRecordsInOneWrite)
{
    series(0, {0});
    {
        zav::db::Transaction fill(session.database());
        for (int i = 0; i < 45; ++i) {
            const QString path = QStringLiteral("/%1.jpg").arg(i);
            addOriginal(QStringLiteral("GA000001"), path);
            ASSERT_TRUE(RecordPhotoDelete(session, PhotoDelete{PhotoKind::Accident, {"GA000001", path, {}}}));
        }
        fill.commit();
    }
    sqlite3* handle = *static_cast<sqlite3**>(session.database().sql().driver()->handle().data());
    int commits = 0;
    sqlite3_commit_hook(
        handle,
        [](void* count) {
            ++*static_cast<int*>(count);
            return 0;
        },
        &commits);
    EXPECT_EQ(RemoveDeletedOriginals(session), 45);
    sqlite3_commit_hook(handle, nullptr, nullptr);
    EXPECT_EQ(commits, 3);
    EXPECT_TRUE(originals().isEmpty());
    EXPECT_TRUE(records().isEmpty());
}

// A picture database that is missing, or that cannot be read, may hold the
// copy: then no original goes, until the series is whole again.
TEST_F(PhotoSetTest, WithAPictureDatabaseMissingOrUnreadableNoOriginalGoes)
{
    series(2, {0, 1, 2});
    addPhoto(1, QStringLiteral("tblBilderBLOB2ktmp"), 1, QStringLiteral("GA000001"), QStringLiteral("/a.jpg"));
    addPhoto(0, QStringLiteral("tblBilderBLOB2ktmp"), 1, QStringLiteral("GA000001"), QStringLiteral("/gone.jpg"));
    addOriginal(QStringLiteral("GA000001"), QStringLiteral("/a.jpg"));
    addOriginal(QStringLiteral("GA000001"), QStringLiteral("/gone.jpg"));
    const QStringList before = originals();
    const QString kept = picFile(1) + QStringLiteral(".kept");
    ASSERT_TRUE(QFile::rename(picFile(1), kept));

    session.ConnectDatabase();
    // Without a record nothing is read, and nothing goes.
    EXPECT_EQ(RemoveDeletedOriginals(session), 0);
    EXPECT_EQ(originals(), before);
    // The photo deleted meanwhile from what is there keeps its original too, and its record.
    selectReport(QStringLiteral("GA000001"));
    LoadPhotoSet(session, PhotoKind::Accident, false);
    EXPECT_EQ(DeletePhoto(session, PhotoKind::Accident, QStringLiteral("GA000001"), QStringLiteral("/gone.jpg")), 1);
    EXPECT_EQ(originals(), before);
    EXPECT_EQ(RemoveDeletedOriginals(session), std::nullopt);
    EXPECT_EQ(originals(), before);

    zav::test::WriteFile(picFile(1), "kein SQLite");
    session.ConnectDatabase();
    EXPECT_EQ(RemoveDeletedOriginals(session), std::nullopt);
    EXPECT_EQ(originals(), before);

    ASSERT_TRUE(QFile::remove(picFile(1)));
    ASSERT_TRUE(QFile::rename(kept, picFile(1)));
    session.ConnectDatabase();
    EXPECT_EQ(RemoveDeletedOriginals(session), 1);
    EXPECT_EQ(originals(), QStringList{"GA000001|/a.jpg"});
    EXPECT_TRUE(records().isEmpty());
}

// A photo deleted while the picture database holding one of its copies is
// missing: its record waits. When the file is back, its copy shows the photo
// again with its original; the record waits on while the copy is there, and
// the user's delete again takes the copy and then the original.
TEST_F(PhotoSetTest, ADeleteWhileAPictureDatabaseIsMissingWaitsUntilItsCopiesGo)
{
    series(2, {0, 1, 2});
    for (const int n : {0, 1})
        addPhoto(n, QStringLiteral("tblBilderBLOB2ktmp"), 1, QStringLiteral("GA000001"), QStringLiteral("/p.jpg"));
    addOriginal(QStringLiteral("GA000001"), QStringLiteral("/p.jpg"));
    const QString kept = picFile(1) + QStringLiteral(".kept");
    ASSERT_TRUE(QFile::rename(picFile(1), kept));
    session.ConnectDatabase();
    selectReport(QStringLiteral("GA000001"));
    LoadPhotoSet(session, PhotoKind::Accident, false);
    EXPECT_EQ(DeletePhoto(session, PhotoKind::Accident, QStringLiteral("GA000001"), QStringLiteral("/p.jpg")), 1);
    EXPECT_EQ(originals(), QStringList{"GA000001|/p.jpg"});
    EXPECT_EQ(records(), QStringList{"GA000001|/p.jpg"});

    ASSERT_TRUE(QFile::rename(kept, picFile(1)));
    session.ConnectDatabase();
    selectReport(QStringLiteral("GA000001"));
    EXPECT_EQ(RemoveDeletedOriginals(session), 0);
    EXPECT_EQ(originals(), QStringList{"GA000001|/p.jpg"});
    EXPECT_EQ(records(), QStringList{"GA000001|/p.jpg"});
    EXPECT_EQ(shownCopies(2), QStringList{"GA000001|/p.jpg"});

    EXPECT_EQ(LoadPhotoSet(session, PhotoKind::Accident, false).rows.size(), 1u);
    EXPECT_EQ(DeletePhoto(session, PhotoKind::Accident, QStringLiteral("GA000001"), QStringLiteral("/p.jpg")), 1);
    EXPECT_TRUE(originals().isEmpty());
    EXPECT_TRUE(records().isEmpty());
    EXPECT_TRUE(shownCopies(2).isEmpty());
}

// A photo deleted and imported again from the same file is a new photo: the
// import drops the old record, so that the new original stays when its copy
// is lost later (a picture database put back from a backup).
TEST_F(PhotoSetTest, AReimportedPhotoKeepsItsOriginalWhenItsNewCopyIsLost)
{
    series(0, {0});
    const QString file = QDir(base.root()).filePath(QStringLiteral("p.jpg"));
    zav::test::WriteFile(file, jpegOf(64, 48));
    // The delete's record, left by a program killed before the original went.
    ASSERT_TRUE(RecordPhotoDelete(session, PhotoDelete{PhotoKind::Accident, {"GA000001", file, {}}}));
    LoadPhotoSet(session, PhotoKind::Accident, false);
    const ImportResult imported = ImportPhotoFiles(session, PhotoKind::Accident, QStringLiteral("GA000001"), {file});
    EXPECT_EQ(imported.imported, 1);
    EXPECT_TRUE(records().isEmpty());
    EXPECT_EQ(originals(), QStringList{QStringLiteral("GA000001|") + file});

    zav::db::Database(picFile(0)).exec(QStringLiteral("DELETE FROM tblBilderBLOB2ktmp"));
    EXPECT_EQ(RemoveDeletedOriginals(session), 0);
    EXPECT_EQ(originals(), QStringList{QStringLiteral("GA000001|") + file});
}

// Another workstation imports a photo again, whose delete's record is still
// there, while a start removes originals through the records: the start's
// removal waits for the import's write, then finds the record gone and keeps
// the originals, the one left by the delete and the new one.
TEST_F(PhotoSetTest, AnImportOnAnotherWorkstationDuringTheStartsRemovalKeepsItsOriginal)
{
    series(0, {0});
    const QString file = QDir(base.root()).filePath(QStringLiteral("p.jpg"));
    zav::test::WriteFile(file, jpegOf(64, 48));
    addOriginal(QStringLiteral("GA000001"), file);
    ASSERT_TRUE(RecordPhotoDelete(session, PhotoDelete{PhotoKind::Accident, {"GA000001", file, {}}}));

    QProcess sweep;
    sweep.setProcessChannelMode(QProcess::SeparateChannels);
    sweep.start(QStringLiteral(ZAV_SWEEP_EXE), {base.mainDb(), QStringLiteral("budget")});
    ASSERT_TRUE(zav::test::detail::WaitReady(sweep, QStringLiteral(ZAV_SWEEP_EXE)));
    const auto line = [&] {
        while (!sweep.canReadLine())
            if (!sweep.waitForReadyRead(20000))
                return QByteArray("(nothing) ") + sweep.readAllStandardError();
        return sweep.readLine().trimmed();
    };
    QByteArray whileImporting;
    // Called inside the import's write, once the photo is stored.
    const auto stored = [&](int) {
        if (!whileImporting.isEmpty())
            return;
        sweep.write("go\n");
        sweep.waitForBytesWritten(10000);
        whileImporting = line();
    };
    EXPECT_EQ(ImportPhotoFiles(session, PhotoKind::Accident, QStringLiteral("GA000001"), {file}, stored).imported, 1);
    EXPECT_EQ(whileImporting, "waiting");
    EXPECT_EQ(line(), "removed 0");
    ASSERT_TRUE(sweep.waitForFinished(10000));
    EXPECT_EQ(sweep.exitCode(), 0) << sweep.readAllStandardError().toStdString();
    EXPECT_EQ(originals(), (QStringList{"GA000001|" + file, "GA000001|" + file}));
    EXPECT_TRUE(records().isEmpty());
    EXPECT_EQ(shownCopies(0), QStringList{"GA000001|" + file});
}

// The start's removal of originals runs on a thread and a connection of its
// own. A write of the window while one of the removal's writes is under way
// waits for that write and succeeds. One that begins inside a read (a
// transaction that read first, a read not yet ended), which SQLite would
// refuse at once, makes the removal's write give way (rolled back, done again
// afterwards); any other lets it end first.
struct WindowWrite {
    const char* name;
    std::function<void(zav::db::Database&)> write;
    bool givesWay;  // the removal's write
};

void PrintTo(const WindowWrite& write, std::ostream* out)
{
    *out << write.name;
}

class WindowWriteDuringRemoval : public PhotoSetTest, public ::testing::WithParamInterface<WindowWrite> {};

TEST_P(WindowWriteDuringRemoval, WaitsForTheRemovalsWriteAndSucceeds)
{
    series(0, {0});
    for (const char* path : {"/a.jpg", "/b.jpg"}) {
        addOriginal(QStringLiteral("GA000001"), QString::fromLatin1(path));
        ASSERT_TRUE(RecordPhotoDelete(session, PhotoDelete{PhotoKind::Accident, {"GA000001", path, {}}}));
    }
    std::atomic<int> writes{0};
    std::atomic<bool> inWrite{false}, waitedFor{false};
    RemoveDeletedOriginalsInBackground(session, [&](zav::db::BackgroundWriter::Work& work) {
        if (writes++ > 0)
            return;
        inWrite = true;
        // The first write, its originals removed, goes on once the window's write waits for it.
        QDeadlineTimer deadline(20000);
        while (!work.windowWaiting() && !deadline.hasExpired())
            QThread::msleep(1);
        waitedFor = work.windowWaiting();
    });
    zav::db::BackgroundWriter* removal = zav::core::BackgroundWork(session);
    ASSERT_NE(removal, nullptr);
    QDeadlineTimer deadline(20000);
    while (!inWrite && !deadline.hasExpired())
        QThread::msleep(1);
    ASSERT_TRUE(inWrite);

    EXPECT_NO_THROW(GetParam().write(session.database()));
    ASSERT_TRUE(removal->waitUntilDone(30000));
    EXPECT_TRUE(removal->failure().isEmpty()) << removal->failure().toStdString();
    EXPECT_TRUE(waitedFor);
    EXPECT_EQ(writes, GetParam().givesWay ? 2 : 1);
    QSqlQuery q = session.database().exec(QStringLiteral("SELECT count(*) FROM gafelder1 WHERE GutachtenNr = 'GA000003'"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_TRUE(originals().isEmpty());
    EXPECT_TRUE(records().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Writes, WindowWriteDuringRemoval,
    ::testing::Values(
        WindowWrite{"TransactionThatReadFirst",
                    [](zav::db::Database& db) {
                        // Begun for reading only: its write then begins inside the read.
                        zav::db::Transaction transaction(db, {}, zav::db::Transaction::Lock::Deferred);
                        QSqlQuery read = db.exec(QStringLiteral("SELECT count(*) FROM main.tblBilderUC"));
                        read.next();
                        read.finish();
                        db.exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr) VALUES ('GA000003')"));
                        transaction.commit();
                    },
                    true},
        WindowWrite{"ReadStillOpen",
                    [](zav::db::Database& db) {
                        QSqlQuery open = db.exec(QStringLiteral("SELECT GutachtenNr FROM gafelder1"));
                        open.next();
                        db.exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr) VALUES ('GA000003')"));
                    },
                    true},
        WindowWrite{"Alone",
                    [](zav::db::Database& db) {
                        db.exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr) VALUES ('GA000003')"));
                    },
                    false},
        WindowWrite{"ImmediateTransaction",
                    [](zav::db::Database& db) {
                        zav::db::Transaction transaction(db, {}, zav::db::Transaction::Lock::Immediate);
                        db.exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr) VALUES ('GA000003')"));
                        transaction.commit();
                    },
                    false}),
    [](const auto& info) { return std::string(info.param.name); });

// A read of the window that meets the lock of the removal's commit waits for
// that write to end, and the removal begins no further write until the read
// has gone on: it waits for one write at most, however many follow back to
// back. One write takes no more than 1 MiB of originals (at least one
// record), so that what the window waits for stays short.
TEST_F(PhotoSetTest, AWindowReadThatMeetsTheRemovalsLockWaitsForOneWriteAtMost)
{
    series(0, {0});
    constexpr int kRecords = 6;
    QByteArray camera(600'000, Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(camera.data()), camera.size() / 4);
    for (int i = 0; i < kRecords; ++i) {
        const QString path = QStringLiteral("/%1.jpg").arg(i);
        session.database().exec(QStringLiteral("INSERT INTO main.tblBilderUC (BildID, Ganummer, Bildbeschriftung1, "
                                               "BildBLOB) VALUES (1, 'GA000001', ?, ?)"),
                                {path, camera});
        ASSERT_TRUE(RecordPhotoDelete(session, PhotoDelete{PhotoKind::Accident, {"GA000001", path, {}}}));
    }
    constexpr int kHoldMs = 200;
    std::atomic<int> writes{0};
    RemoveDeletedOriginalsInBackground(session, [&](zav::db::BackgroundWriter::Work& work) {
        // Pages written out before the commit take the lock that keeps reads
        // out, as a commit does; it is held as long as a slow commit's.
        zav::db::Database& db = work.database();
        db.exec(QStringLiteral("PRAGMA main.cache_size = 5"));
        db.exec(QStringLiteral("INSERT INTO main.tblBilderUC (BildID, Ganummer, Bildbeschriftung1, BildBLOB) "
                               "VALUES (1, 'SPILL', '/spill', zeroblob(400000))"));
        db.exec(QStringLiteral("DELETE FROM main.tblBilderUC WHERE Ganummer = 'SPILL'"));
        ++writes;
        QThread::msleep(kHoldMs);
    });
    zav::db::BackgroundWriter* removal = zav::core::BackgroundWork(session);
    ASSERT_NE(removal, nullptr);
    QDeadlineTimer deadline(20000);
    while (writes == 0 && !deadline.hasExpired())
        QThread::msleep(1);
    ASSERT_GT(writes, 0);

    QElapsedTimer clock;
    clock.start();
    {
        QSqlQuery read = session.database().exec(QStringLiteral("SELECT GutachtenNr FROM gafelder1 LIMIT 1"));
        read.next();
    }
    const qint64 waited = clock.elapsed();
    EXPECT_GE(waited, kHoldMs / 4) << "the read met no lock";
    EXPECT_LT(waited, kHoldMs * 5 / 2);

    ASSERT_TRUE(removal->waitUntilDone(30000));
    EXPECT_TRUE(removal->failure().isEmpty()) << removal->failure().toStdString();
    EXPECT_GE(writes, kRecords);  // one original of 600 KB to a write
    EXPECT_TRUE(originals().isEmpty());
    EXPECT_TRUE(records().isEmpty());
}

// The program ends while the removal is in one of its writes: the write is
// rolled back, both files are whole, and the next start removes the originals.
TEST_F(PhotoSetTest, TheEndOfTheSessionDuringARemovalsWriteRollsItBackForTheNextStart)
{
    series(0, {0});
    for (const char* path : {"/a.jpg", "/b.jpg"}) {
        addOriginal(QStringLiteral("GA000001"), QString::fromLatin1(path));
        ASSERT_TRUE(RecordPhotoDelete(session, PhotoDelete{PhotoKind::Accident, {"GA000001", path, {}}}));
    }
    const QStringList before = originals();
    std::atomic<bool> inWrite{false}, stopped{false};
    RemoveDeletedOriginalsInBackground(session, [&](zav::db::BackgroundWriter::Work& work) {
        inWrite = true;
        QDeadlineTimer deadline(20000);
        while (!work.stopping() && !deadline.hasExpired())
            QThread::msleep(1);
        stopped = work.stopping();
    });
    QDeadlineTimer deadline(20000);
    while (!inWrite && !deadline.hasExpired())
        QThread::msleep(1);
    ASSERT_TRUE(inWrite);
    session.Disconnect();
    EXPECT_TRUE(stopped);

    EXPECT_FALSE(QFileInfo::exists(base.mainDb() + QStringLiteral("-journal")));
    for (const QString& file : {base.mainDb(), picFile(0)}) {
        zav::db::Database db(file);
        QSqlQuery check = db.exec(QStringLiteral("PRAGMA integrity_check"));
        ASSERT_TRUE(check.next());
        EXPECT_EQ(check.value(0).toString(), QStringLiteral("ok")) << file.toStdString();
    }
    session.ConnectDatabase();
    EXPECT_EQ(originals(), before);
    EXPECT_EQ(records(), before);
    RemoveDeletedOriginalsInBackground(session);
    ASSERT_TRUE(zav::core::BackgroundWork(session)->waitUntilDone(30000));
    EXPECT_TRUE(originals().isEmpty());
    EXPECT_TRUE(records().isEmpty());
}

// Two workstations start at once, both with the removal of the same originals
// in the background while their windows write: every due original goes, each
// once, the one whose photo keeps a copy stays with its record, no write of a
// window fails, and both files are whole.
TEST_F(PhotoSetTest, TwoWorkstationsRemovingTheSameOriginalsAtOnceWhileTheirWindowsWrite)
{
    series(1, {0, 1});
    {
        zav::db::Transaction fill(session.database());
        for (int i = 0; i < 24; ++i) {
            // Distinct bytes of a camera original's entropy: two of them to a removal's write.
            QByteArray bytes(1'500'000, Qt::Uninitialized);
            QRandomGenerator random(quint32(i + 1));
            random.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
            const QString path = QStringLiteral("/%1.jpg").arg(i);
            session.database().exec(QStringLiteral("INSERT INTO main.tblBilderUC (BildID, Ganummer, "
                                                   "Bildbeschriftung1, BildBLOB) VALUES (?, 'GA000001', ?, ?)"),
                                    {i + 1, path, bytes});
            ASSERT_TRUE(RecordPhotoDelete(session, PhotoDelete{PhotoKind::Accident, {"GA000001", path, {}}}));
        }
        fill.commit();
    }
    addPhoto(0, QStringLiteral("tblBilderBLOB2ktmp"), 1, QStringLiteral("GA000002"), QStringLiteral("/kept.jpg"));
    addOriginal(QStringLiteral("GA000002"), QStringLiteral("/kept.jpg"));
    ASSERT_TRUE(RecordPhotoDelete(session, PhotoDelete{PhotoKind::Accident, {"GA000002", "/kept.jpg", {}}}));

    const QList<QList<QByteArray>> lines =
        zav::test::RunTwoAtOnce(QStringLiteral(ZAV_SWEEP_EXE), {base.mainDb(), QStringLiteral("background")}, 120000);
    ASSERT_EQ(lines.size(), 2);
    for (const QList<QByteArray>& out : lines) {
        ASSERT_EQ(out.size(), 2) << out.join(" | ").toStdString();
        const QList<QByteArray> window = out[0].split(' ');
        ASSERT_EQ(window.size(), 3) << out[0].toStdString();
        EXPECT_EQ(window[0], "window");
        EXPECT_GT(window[1].toInt(), 0);
        EXPECT_EQ(window[2], "0") << "writes of the window failed";
        EXPECT_EQ(out[1], "removal ok");
    }
    EXPECT_EQ(originals(), QStringList{"GA000002|/kept.jpg"});
    EXPECT_EQ(records(), QStringList{"GA000002|/kept.jpg"});
    for (const QString& name : {QStringLiteral("main"), QStringLiteral("gaPic0"), QStringLiteral("gaPic1")}) {
        QSqlQuery check = session.database().exec(
            QStringLiteral("PRAGMA %1.integrity_check").arg(zav::db::quoteIdentifier(name)));
        ASSERT_TRUE(check.next());
        EXPECT_EQ(check.value(0).toString(), QStringLiteral("ok")) << name.toStdString();
    }
}

// Two photos of one report whose path is NULL, as bases of earlier versions
// hold them: neither can be named, so neither original ever goes by a record,
// nor by the delete of one of them from its tab (its filter matches no row).
TEST_F(PhotoSetTest, TwoPhotosWithoutPathKeepTheirOriginals)
{
    series(0, {0});
    for (int id : {1, 2}) {
        zav::db::Database(picFile(0)).exec(
            QStringLiteral("INSERT INTO tblBilderBLOB2ktmp (BildID, Ganummer, Bildbeschriftung1, BildBLOB) "
                           "VALUES (?, 'GA000001', NULL, ?)"),
            {id, jpegOf(64, 48)});
        addOriginal(QStringLiteral("GA000001"), QString());
    }
    // A record of a photo with an empty path is no record of them.
    ASSERT_TRUE(RecordPhotoDelete(session, PhotoDelete{PhotoKind::Accident, {"GA000001", QStringLiteral(""), {}}}));
    const PhotoSet set = LoadPhotoSet(session, PhotoKind::Accident, false);
    ASSERT_EQ(set.rows.size(), 2u);
    EXPECT_TRUE(set.rows[0].sourcePath.isNull());
    EXPECT_EQ(DeletePhoto(session, PhotoKind::Accident, set.rows[0].key, set.rows[0].sourcePath), 0);
    EXPECT_EQ(RemoveDeletedOriginals(session), 1);  // the empty path's record, without original
    EXPECT_EQ(originals(), (QStringList{"GA000001|", "GA000001|"}));
    QSqlQuery q = session.database().exec(
        QStringLiteral("SELECT count(*) FROM main.tblBilderUC WHERE Bildbeschriftung1 IS NULL"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 2);
    EXPECT_EQ(LoadPhotoSet(session, PhotoKind::Accident, false).rows.size(), 2u);
    EXPECT_TRUE(records().isEmpty());
}

// Deleting a photo takes its original, a repair photo's too; a delete that
// fails half-way keeps the original while a copy stays.
TEST_F(PhotoSetTest, ADeletedPhotoTakesItsOriginalARepairPhotoToo)
{
    series(1, {0, 1});
    for (const int n : {0, 1}) {
        addPhoto(n, QStringLiteral("tblBilderBLOB2ktmp"), 1, QStringLiteral("GA000001"), QStringLiteral("/a.jpg"));
        addPhoto(n, QStringLiteral("tblBilderReparatur"), 1, QStringLiteral("GA000001RP"), QStringLiteral("/a.jpg"));
    }
    addOriginal(QStringLiteral("GA000001"), QStringLiteral("/a.jpg"));
    addOriginal(QStringLiteral("GA000001RP"), QStringLiteral("/a.jpg"));

    zav::db::Database(picFile(0)).exec(QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON tblBilderReparatur "
                                                      "BEGIN SELECT RAISE(ABORT, 'gesperrt'); END"));
    LoadPhotoSet(session, PhotoKind::Repair, false);
    EXPECT_THROW(DeletePhoto(session, PhotoKind::Repair, QStringLiteral("GA000001RP"), QStringLiteral("/a.jpg")),
                 zav::db::DbError);
    EXPECT_EQ(originals(), (QStringList{"GA000001|/a.jpg", "GA000001RP|/a.jpg"}));
    zav::db::Database(picFile(0)).exec(QStringLiteral("DROP TRIGGER keep"));

    LoadPhotoSet(session, PhotoKind::Repair, false);
    EXPECT_EQ(DeletePhoto(session, PhotoKind::Repair, QStringLiteral("GA000001RP"), QStringLiteral("/a.jpg")), 2);
    EXPECT_EQ(originals(), QStringList{"GA000001|/a.jpg"});
    LoadPhotoSet(session, PhotoKind::Accident, false);
    EXPECT_EQ(DeletePhoto(session, PhotoKind::Accident, QStringLiteral("GA000001"), QStringLiteral("/a.jpg")), 2);
    EXPECT_TRUE(originals().isEmpty());
    EXPECT_TRUE(shownCopies(1).isEmpty());
}

// A delete killed or refused part-way: other workstations' reads hold it at
// one of its writes (the picture databases' batches newest first, ten at a
// time, each with the record in ga.mdb, then the original in ga.mdb) until it
// is killed there or gives up after a short wait; a hold moves on by taking
// the next file before letting the last go. Without a hold it is killed once
// its copies are gone, before the original.
struct KilledDelete {
    PhotoKind kind;
    std::vector<int> holding;       // the picture databases holding the photo
    std::vector<const char*> held;  // the files whose locks it waits for, in turn
    bool refused;                   // it gives up waiting, and is not killed
    int copiesLeft;                 // of the photo's, after the kill
    bool recorded;                  // the record was committed before the kill
};

class KilledDeleteTest : public PhotoSetTest, public ::testing::WithParamInterface<KilledDelete> {};

TEST_P(KilledDeleteTest, AfterTheNextStartsThePhotoIsWholeOrWhollyGoneAndNothingElseTouched)
{
    const KilledDelete& c = GetParam();
    std::vector<int> all(12);
    std::iota(all.begin(), all.end(), 0);
    series(11, all);
    const QString table = c.kind == PhotoKind::Repair ? QStringLiteral("tblBilderReparatur")
                                                      : QStringLiteral("tblBilderBLOB2ktmp");
    const QString key = PhotoKey(c.kind, QStringLiteral("GA000001"));
    // Another photo beside it; another report's original whose copy is lost
    // stays whatever happens.
    for (const int n : c.holding)
        addPhoto(n, table, 1, key, QStringLiteral("/p.jpg"));
    addPhoto(11, table, 2, key, QStringLiteral("/q.jpg"));
    addOriginal(key, QStringLiteral("/p.jpg"));
    addOriginal(key, QStringLiteral("/q.jpg"));
    addOriginal(QStringLiteral("GA000002"), QStringLiteral("/p.jpg"));

    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QStringLiteral(ZAV_DELETEPHOTO_EXE),
                {base.mainDb(), QStringLiteral("GA000001"),
                 c.kind == PhotoKind::Repair ? QStringLiteral("repair") : QStringLiteral("accident"),
                 QStringLiteral("/p.jpg"), c.refused ? QStringLiteral("1000") : QStringLiteral("30000")});
    ASSERT_TRUE(zav::test::detail::WaitReady(child, QStringLiteral(ZAV_DELETEPHOTO_EXE)));
    {
        std::vector<std::unique_ptr<zav::db::Database>> readers;
        const auto hold = [&](const char* file) {
            readers.push_back(std::make_unique<zav::db::Database>(
                QDir(base.dbDir()).filePath(QString::fromLatin1(file) + QStringLiteral(".mdb"))));
            readers.back()->exec(QStringLiteral("BEGIN"));
            readers.back()->exec(QStringLiteral("SELECT count(*) FROM sqlite_master")).next();
        };
        const auto line = [&] {
            while (!child.canReadLine())
                if (!child.waitForReadyRead(20000))
                    return QByteArray("(nothing) ") + child.readAllStandardError();
            return child.readLine().trimmed();
        };
        if (!c.held.empty())
            hold(c.held.front());
        child.write("go\n");
        ASSERT_TRUE(child.waitForBytesWritten(10000));
        if (c.held.empty())
            ASSERT_EQ(line(), "copies deleted");
        else
            ASSERT_EQ(line(), "waiting");
        for (size_t i = 1; i < c.held.size(); ++i) {
            hold(c.held[i]);
            readers[i - 1]->exec(QStringLiteral("COMMIT"));
            ASSERT_EQ(line(), "waiting");
        }
        if (c.refused) {
            ASSERT_TRUE(child.waitForFinished(10000));
            EXPECT_EQ(child.exitCode(), 1);
            EXPECT_EQ(QString::fromUtf8(child.readAllStandardError()).trimmed(),
                      QStringLiteral("Die Datenbank wird gerade von einem anderen Arbeitsplatz beschrieben. Der "
                                     "Vorgang wurde abgebrochen, nichts davon wurde gespeichert. Bitte versuchen "
                                     "Sie es gleich noch einmal."));
        } else {
            child.kill();
            ASSERT_TRUE(child.waitForFinished(10000));
        }
        if (!readers.empty())
            readers.back()->exec(QStringLiteral("COMMIT"));
    }

    // The kill or the refusal left the original whatever it took of the
    // copies, and a record only beside what a batch took.
    session.ConnectDatabase();
    const QString p = key + QStringLiteral("|/p.jpg"), q = key + QStringLiteral("|/q.jpg");
    const QString other = QStringLiteral("GA000002|/p.jpg");
    int copies = 0;
    for (int n = 0; n <= 11; ++n)
        copies += int(rows(n, table).filter(QStringLiteral("|/p.jpg|")).size());
    EXPECT_EQ(copies, c.copiesLeft);
    EXPECT_EQ(sorted(originals()), sorted({p, q, other}));
    EXPECT_EQ(records(), c.recorded ? QStringList{p} : QStringList());
    // The next start: the photo whole (a copy left, the user deletes again) or wholly gone.
    const QStringList whole = c.copiesLeft > 0 ? sorted({p, q, other}) : sorted({q, other});
    const QStringList shown = c.copiesLeft > 0 ? QStringList{p, q} : QStringList{q};
    ASSERT_TRUE(RemoveDeletedOriginals(session, std::nullopt, 250).has_value());
    EXPECT_EQ(sorted(originals()), whole);
    EXPECT_EQ(shownCopies(11), shown);
    EXPECT_EQ(records(), c.recorded && c.copiesLeft > 0 ? QStringList{p} : QStringList());

    // The newest picture database missing at a start, the empty one offered
    // and taken, the old file put back later: no start took the photo's
    // original meanwhile.
    const QString away = picFile(11) + QStringLiteral(".away");
    ASSERT_TRUE(QFile::rename(picFile(11), away));
    dialogs.expectMessage(QStringLiteral("Die Bilddatenbank %1 fehlt.").arg(QDir::toNativeSeparators(picFile(11))),
                          zav::core::kConnectionErrorCaption, zav::ui::Buttons::YesNo, zav::ui::Answer::Yes,
                          zav::ui::Icon::None, true);
    ASSERT_TRUE(OfferEmptyPictureDatabase(session, picFile(11)));
    session.ConnectDatabase();
    ASSERT_TRUE(RemoveDeletedOriginals(session, std::nullopt, 250).has_value());
    ASSERT_TRUE(QFile::remove(picFile(11)));
    ASSERT_TRUE(QFile::rename(away, picFile(11)));
    session.ConnectDatabase();
    ASSERT_TRUE(RemoveDeletedOriginals(session, std::nullopt, 250).has_value());
    EXPECT_EQ(sorted(originals()), whole);
    EXPECT_EQ(shownCopies(11), shown);

    // The delete again completes it.
    selectReport(QStringLiteral("GA000001"));
    LoadPhotoSet(session, c.kind, false);
    DeletePhoto(session, c.kind, key, QStringLiteral("/p.jpg"));
    EXPECT_EQ(sorted(originals()), sorted({q, other}));
    EXPECT_EQ(shownCopies(11), QStringList{q});
    EXPECT_TRUE(records().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    AtEachWrite, KilledDeleteTest,
    ::testing::Values(
        // before the first batch's commit: a hold on either file of it
        KilledDelete{PhotoKind::Accident, {0, 11}, {"gaPic11"}, false, 2, false},
        KilledDelete{PhotoKind::Accident, {11}, {"gaPic11"}, false, 1, false},
        KilledDelete{PhotoKind::Repair, {0, 11}, {"ga"}, false, 2, false},
        // after the newest ten, in the next batch's commit
        KilledDelete{PhotoKind::Accident, {0, 11}, {"gaPic0"}, false, 1, true},
        KilledDelete{PhotoKind::Repair, {0, 11}, {"gaPic0"}, false, 1, true},
        // after every copy, before the original
        KilledDelete{PhotoKind::Accident, {0, 11}, {}, false, 0, true},
        KilledDelete{PhotoKind::Repair, {0, 11}, {}, false, 0, true},
        // refused: another workstation held a file of the first batch too long
        KilledDelete{PhotoKind::Accident, {11}, {"gaPic11"}, true, 1, false},
        KilledDelete{PhotoKind::Repair, {0, 11}, {"ga"}, true, 2, false}));

// A photo delete and a photo import on two workstations take the files in one
// order, ga.mdb first: a delete that begins while the import holds ga.mdb
// waits for it before taking a copy, so the import then gets the picture
// database at once, and both complete. Taken the other way round, each held
// one file and waited for the other's until one was refused.
TEST_F(PhotoSetTest, ADeleteWaitingForAnImportLeavesItThePictureDatabase)
{
    series(0, {0});
    addPhoto(0, QStringLiteral("tblBilderBLOB2ktmp"), 1, QStringLiteral("GA000001"), QStringLiteral("/p.jpg"));
    addOriginal(QStringLiteral("GA000001"), QStringLiteral("/p.jpg"));

    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QStringLiteral(ZAV_DELETEPHOTO_EXE), {base.mainDb(), QStringLiteral("GA000001"),
                                                      QStringLiteral("accident"), QStringLiteral("/p.jpg"),
                                                      QStringLiteral("30000")});
    ASSERT_TRUE(zav::test::detail::WaitReady(child, QStringLiteral(ZAV_DELETEPHOTO_EXE)));
    const auto line = [&] {
        while (!child.canReadLine())
            if (!child.waitForReadyRead(20000))
                return QByteArray("(nothing) ") + child.readAllStandardError();
        return child.readLine().trimmed();
    };
    {
        // The other workstation's import, in its order: the original into
        // ga.mdb, then (once the delete waits) the copy into the picture database.
        zav::db::Database import(base.mainDb());
        import.attach(QStringLiteral("gaPic0"));
        import.setBusyWaitMs(1500);
        zav::db::Transaction write(import);
        import.exec(QStringLiteral("INSERT INTO main.tblBilderUC (BildID, Ganummer, Bildbeschriftung1, BildBLOB) "
                                   "VALUES (2, 'GA000001', '/n.jpg', ?)"),
                    {jpegOf(64, 48)});
        child.write("go\n");
        ASSERT_TRUE(child.waitForBytesWritten(10000));
        ASSERT_EQ(line(), "waiting");
        EXPECT_NO_THROW(import.exec(QStringLiteral("INSERT INTO gaPic0.tblBilderBLOB2ktmp (BildID, Ganummer, "
                                                   "Bildbeschriftung1, BildBLOB) VALUES (2, 'GA000001', '/n.jpg', ?)"),
                                    {jpegOf(64, 48)}));
        EXPECT_NO_THROW(write.commit());
    }
    EXPECT_EQ(line(), "copies deleted");
    child.write("go\n");
    ASSERT_TRUE(child.waitForBytesWritten(10000));
    EXPECT_EQ(line(), "deleted");
    ASSERT_TRUE(child.waitForFinished(10000));
    EXPECT_EQ(child.exitCode(), 0);
    EXPECT_EQ(originals(), QStringList{"GA000001|/n.jpg"});
    EXPECT_EQ(shownCopies(0), QStringList{"GA000001|/n.jpg"});
    EXPECT_TRUE(records().isEmpty());
}


// A photo delete (its copies in two picture databases and its record go in
// one commit across three files), import (original and copy in one commit
// across two) or the start's background removal of an original through its
// record killed at each change of a file it makes; the base then reached
// by another path, as another workstation that names the base otherwise or
// an office that moved the folder after the crash: the folder renamed, and,
// as root, bound elsewhere with the old path hidden. There the README's check
// of a base (zav-check) opens it first, then the program. Every database is
// whole and the photo whole or wholly gone (a record stands for its original).
// In some runs another program switched one of the files to WAL after the
// program had opened the base, before the delete or import: SQLite follows
// the file's header at every transaction, and through WAL the commit across
// files would not be atomic.
struct KilledCommit {
    const char* work;      // "delete" or "import"
    const char* walFile;   // switched to WAL meanwhile, or empty
};

class KilledCommitTest : public PhotoSetTest, public ::testing::WithParamInterface<KilledCommit> {
protected:
    static QStringList filesOf(const QString& folder)
    {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }
    static bool copyFolder(const QString& from, const QString& to)
    {
        if (!QDir().mkpath(to))
            return false;
        for (const QString& name : filesOf(from))
            if (!QFile::copy(QDir(from).filePath(name), QDir(to).filePath(name)))
                return false;
        return true;
    }
    // What the check mode of the helper finds, one line each; `command` runs it.
    static QStringList findings(QStringList command)
    {
        QProcess check;
        check.start(command.takeFirst(), command);
        if (!check.waitForFinished(60000))
            return {QStringLiteral("no answer")};
        QStringList lines = QString::fromUtf8(check.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        if (check.exitStatus() != QProcess::NormalExit || check.exitCode() != 0)
            lines << QStringLiteral("check ended with %1: %2")
                         .arg(check.exitCode())
                         .arg(QString::fromUtf8(check.readAllStandardError()));
        return lines;
    }
};

TEST_P(KilledCommitTest, EveryPhotoWholeOrWhollyGoneWhicheverPathReachesTheBase)
{
    const QString kind = QString::fromLatin1(GetParam().work);
    const QString walFile = QString::fromLatin1(GetParam().walFile);
    const bool deleting = kind == u"delete";
    // The start's removal of an original whose photo's copies are gone: its
    // write is ga.mdb's alone, so every change of the helper counts.
    const bool removing = kind == u"removal";
    series(1, {0, 1});
    const QString table = QStringLiteral("tblBilderBLOB2ktmp");
    const QString photo = deleting || removing ? QStringLiteral("/p.jpg")
                                               : QDir(base.root()).filePath(QStringLiteral("neu.jpg"));
    if (deleting) {
        addPhoto(0, table, 1, QStringLiteral("GA000001"), photo);
        addPhoto(1, table, 1, QStringLiteral("GA000001"), photo);
        addOriginal(QStringLiteral("GA000001"), photo);
    } else if (removing) {
        // Large enough to fill pages of its own, which the removal zeroes.
        QByteArray bytes = jpegOf(320, 240);
        while (bytes.size() < 200'000)
            bytes += bytes;
        session.database().exec(QStringLiteral("INSERT INTO main.tblBilderUC (BildID, Ganummer, Bildbeschriftung1, "
                                               "BildBLOB) VALUES (1, 'GA000001', ?, ?)"),
                                {photo, bytes});
        ASSERT_TRUE(RecordPhotoDelete(session, PhotoDelete{PhotoKind::Accident, {"GA000001", photo, {}}}));
    } else {
        QFile file(photo);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(jpegOf(320, 240));
    }
    addPhoto(1, table, 2, QStringLiteral("GA000001"), QStringLiteral("/q.jpg"));
    addOriginal(QStringLiteral("GA000001"), QStringLiteral("/q.jpg"));

    const bool root = ::geteuid() == 0
                      && QProcess::execute(QStringLiteral("unshare"), {QStringLiteral("-m"), QStringLiteral("true")}) == 0;
    const QString p = QStringLiteral("GA000001|") + photo, q = QStringLiteral("GA000001|/q.jpg");
    const QDir db(QDir(base.dbDir()).filePath(QStringLiteral("..")));
    const auto run = [&](const QString& folder, const QString& killAt) {
        auto child = std::make_unique<QProcess>();
        child->start(QStringLiteral(ZAV_KILLEDCOMMIT_EXE),
                     {QDir(folder).filePath(QStringLiteral("ga.mdb")), kind, QStringLiteral("GA000001"), photo,
                      killAt});
        EXPECT_TRUE(zav::test::detail::WaitReady(*child, QStringLiteral(ZAV_KILLEDCOMMIT_EXE)));
        if (!walFile.isEmpty()) {
            // Another program, without the program's file layer.
            const QString file = QDir(folder).filePath(walFile);
            sqlite3* other = nullptr;
            EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(file).constData(), &other, SQLITE_OPEN_READWRITE, "unix"),
                      SQLITE_OK);
            EXPECT_EQ(sqlite3_exec(other, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(other);
            QFile f(file);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly) && f.read(20).endsWith("\x02\x02")) << "no WAL: " << file.toStdString();
        }
        child->write("go\n");
        EXPECT_TRUE(child->waitForFinished(60000));
        return child;
    };

    // Its changes of files, once through: the kills go at the first commit
    // across files, from the super-journal's first write to the journals'
    // removal (the removal's, of ga.mdb alone: from its first change, and in
    // the middle of each run of writes too), at the first change of each run
    // of changes of one kind to one file, and at the last of a run of writes
    // to a database (that one torn).
    std::vector<int> points;
    QStringList listed;
    {
        const QString work = db.filePath(QStringLiteral("K0"));
        ASSERT_TRUE(copyFolder(base.dbDir(), work));
        const auto child = run(work, QStringLiteral("list"));
        ASSERT_EQ(child->exitCode(), 0) << child->readAllStandardError().toStdString();
        const QStringList lines = QString::fromUtf8(child->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        listed = lines;
        QDir(work).removeRecursively();
        QString previous;
        bool inCommit = removing, superGone = false;
        int runBegan = 0;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QStringList f = lines[i].split(u' ');
            if (f.size() != 4 || f[0] != u"change")
                continue;
            const QString same = f[2] + u' ' + f[3];
            if (same != previous)
                runBegan = f[1].toInt();
            // The commit ends with its journals' removal after the super-journal's.
            if (superGone && !(f[2] != u"write" && f[3].endsWith(QStringLiteral("-journal"))))
                break;
            superGone = superGone || (f[2] == u"remove" && f[3].contains(QStringLiteral("-mj")));
            inCommit = inCommit || f[3].contains(QStringLiteral("-mj"));
            const QStringList next = i + 1 < lines.size() ? lines[i + 1].split(u' ') : QStringList();
            const bool last = next.size() != 4 || next[2] + u' ' + next[3] != f[2] + u' ' + f[3];
            if (inCommit && (same != previous || (last && f[3].endsWith(QStringLiteral(".mdb")))))
                points.push_back(f[1].toInt());
            // The removal's one file: in the middle of each run of writes too.
            if (removing && last && f[1].toInt() - runBegan > 1)
                points.push_back(runBegan + (f[1].toInt() - runBegan) / 2);
            previous = same;
        }
        // ... and once just past the end: it gets through.
        points.push_back(int(lines.size()));
    }
    ASSERT_GT(points.size(), 5u) << listed.join(QStringLiteral("; ")).toStdString();
    for (const int n : points) {
        const QString work = db.filePath(QStringLiteral("K%1").arg(n));
        ASSERT_TRUE(copyFolder(base.dbDir(), work));
        const auto child = run(work, QString::number(n));
        const bool killed = child->exitStatus() == QProcess::CrashExit;
        if (!killed) {
            ASSERT_EQ(child->exitCode(), 0) << child->readAllStandardError().toStdString();
            EXPECT_EQ(n, points.back());
        }

        // The folder as the kill left it, for the second way.
        const QString kept = work + QStringLiteral("-kept");
        ASSERT_TRUE(copyFolder(work, kept));
        // The README's check first, then the program; each line of the check
        // must say that its database is in order.
        const auto checkedFirst = [](QStringList check, const QStringList& program) {
            QStringList lines;
            for (const QString& line : findings(check))
                if (!line.endsWith(QStringLiteral(": in Ordnung")))
                    lines << QStringLiteral("check: ") + line;
            return lines + findings(program);
        };
        QList<QStringList> seen;
        if (root) {
            const QString bound = work + QStringLiteral("-bound");
            ASSERT_TRUE(QDir().mkpath(bound));
            // The old path hidden, the base at another.
            const auto throughBind = [&](const QStringList& command) {
                return QStringList{QStringLiteral("unshare"), QStringLiteral("-m"), QStringLiteral("sh"),
                                   QStringLiteral("-c"),
                                   QStringLiteral("mount --make-rprivate / && mount --bind \"$1\" \"$2\" && "
                                                  "mount -t tmpfs none \"$1\" && shift 2 && exec \"$@\""),
                                   QStringLiteral("sh"), work, bound}
                       + command;
            };
            seen << checkedFirst(throughBind({QStringLiteral(ZAV_CHECK_EXE), bound}),
                                 throughBind({QStringLiteral(ZAV_KILLEDCOMMIT_EXE),
                                              QDir(bound).filePath(QStringLiteral("ga.mdb")), QStringLiteral("check")}));
        }
        ASSERT_TRUE(QDir(work).removeRecursively());
        const QString moved = work + QStringLiteral("-moved");
        ASSERT_TRUE(QDir().rename(kept, moved));
        seen << checkedFirst({QStringLiteral(ZAV_CHECK_EXE), moved},
                             {QStringLiteral(ZAV_KILLEDCOMMIT_EXE), QDir(moved).filePath(QStringLiteral("ga.mdb")),
                              QStringLiteral("check")});

        for (const QStringList& lines : seen) {
            const auto count = [&](const QString& line) { return int(lines.count(line)); };
            const QString at = QStringLiteral("killed at change %1 of the %2: %3")
                                   .arg(n)
                                   .arg(kind, lines.join(QStringLiteral("; ")));
            EXPECT_TRUE(lines.filter(QRegularExpression(QStringLiteral("^(damaged|failed|check|no answer)")))
                            .isEmpty())
                << at.toStdString();
            const int copies = count(QStringLiteral("copy ") + p), original = count(QStringLiteral("original ") + p),
                      recorded = count(QStringLiteral("record ") + p);
            if (deleting) {
                // Both copies and the original, no record; or no copy, the original gone or recorded.
                EXPECT_TRUE((copies == 2 && original == 1 && recorded == 0)
                            || (copies == 0 && (original == 0 || recorded == 1)))
                    << at.toStdString();
            } else if (removing) {
                // The original with its record, or neither.
                EXPECT_TRUE(copies == 0 && original == recorded && original <= 1) << at.toStdString();
            } else {
                EXPECT_TRUE((copies == 1 && original == 1) || (copies == 0 && original == 0)) << at.toStdString();
            }
            EXPECT_EQ(count(QStringLiteral("copy ") + q), 1) << at.toStdString();
            EXPECT_EQ(count(QStringLiteral("original ") + q), 1) << at.toStdString();
        }
        QDir(moved).removeRecursively();
        QDir(work + QStringLiteral("-bound")).removeRecursively();
    }
}

// The start's removal of originals changes ga.mdb alone, and commits it
// alone: killed at each change of a file it makes, it leaves at most
// ga.mdb's own journal, which any SQLite client rolls back whole. So the
// sqlite3 shell may open the base first, by another path, and the program's
// start after it finds ga.mdb whole, each original with its record or
// neither. No run makes a super-journal.
class KilledRemoval : public KilledCommitTest {};

TEST_F(KilledRemoval, TheRemovalKilledAtEachWriteLeavesGaMdbWholeForAnyClient)
{
    series(1, {0, 1});
    // Three originals of 600 KB: three writes of their own.
    QStringList removed;
    for (int i = 1; i <= 3; ++i) {
        QByteArray bytes(600'000, Qt::Uninitialized);
        QRandomGenerator(quint32(i)).fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
        const QString path = QStringLiteral("/p%1.jpg").arg(i);
        session.database().exec(QStringLiteral("INSERT INTO main.tblBilderUC (BildID, Ganummer, Bildbeschriftung1, "
                                               "BildBLOB) VALUES (1, 'GA000001', ?, ?)"),
                                {path, bytes});
        ASSERT_TRUE(RecordPhotoDelete(session, PhotoDelete{PhotoKind::Accident, {"GA000001", path, {}}}));
        removed << QStringLiteral("GA000001|") + path;
    }
    addPhoto(1, QStringLiteral("tblBilderBLOB2ktmp"), 2, QStringLiteral("GA000001"), QStringLiteral("/q.jpg"));
    addOriginal(QStringLiteral("GA000001"), QStringLiteral("/q.jpg"));
    const QDir db(QDir(base.dbDir()).filePath(QStringLiteral("..")));
    const auto run = [&](const QString& folder, const QString& killAt) {
        auto child = std::make_unique<QProcess>();
        child->start(QStringLiteral(ZAV_KILLEDCOMMIT_EXE),
                     {QDir(folder).filePath(QStringLiteral("ga.mdb")), QStringLiteral("removal"),
                      QStringLiteral("GA000001"), QStringLiteral("/p1.jpg"), killAt});
        EXPECT_TRUE(zav::test::detail::WaitReady(*child, QStringLiteral(ZAV_KILLEDCOMMIT_EXE)));
        child->write("go\n");
        EXPECT_TRUE(child->waitForFinished(60000));
        return child;
    };
    const auto superJournals = [](const QString& folder) {
        return QDir(folder).entryList({QStringLiteral("*-mj*")}, QDir::Files | QDir::Hidden | QDir::System);
    };

    // Its changes once through: the kills go at the first and the last change
    // of each run of changes of one kind to one file, and in its middle.
    std::vector<int> points;
    {
        const QString work = db.filePath(QStringLiteral("R0"));
        ASSERT_TRUE(copyFolder(base.dbDir(), work));
        const auto child = run(work, QStringLiteral("list"));
        ASSERT_EQ(child->exitCode(), 0) << child->readAllStandardError().toStdString();
        const QStringList lines = QString::fromUtf8(child->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        QDir(work).removeRecursively();
        EXPECT_TRUE(lines.filter(QStringLiteral("-mj")).isEmpty()) << lines.join(QStringLiteral("; ")).toStdString();
        EXPECT_TRUE(lines.filter(QStringLiteral("gaPic")).isEmpty()) << lines.join(QStringLiteral("; ")).toStdString();
        int runBegan = 0;
        QString previous;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QStringList f = lines[i].split(u' ');
            if (f.size() != 4 || f[0] != u"change")
                continue;
            const QString same = f[2] + u' ' + f[3];
            const int n = f[1].toInt();
            if (same != previous) {
                runBegan = n;
                points.push_back(n);
            }
            const QStringList next = i + 1 < lines.size() ? lines[i + 1].split(u' ') : QStringList();
            if (next.size() != 4 || next[2] + u' ' + next[3] != same) {
                if (n - runBegan > 1)
                    points.push_back(runBegan + (n - runBegan) / 2);
                if (n != runBegan)
                    points.push_back(n);
            }
            previous = same;
        }
    }
    ASSERT_GT(points.size(), 10u);
    for (const int n : points) {
        const QString work = db.filePath(QStringLiteral("R%1").arg(n));
        ASSERT_TRUE(copyFolder(base.dbDir(), work));
        const auto child = run(work, QString::number(n));
        EXPECT_EQ(child->exitStatus(), QProcess::CrashExit) << "not killed at change " << n;
        const QString at = QStringLiteral("killed at change %1").arg(n);
        EXPECT_TRUE(superJournals(work).isEmpty()) << at.toStdString();
        // Another client first, by another path: it rolls ga.mdb's journal back
        // (one cut off before its header was whole is no journal to it).
        const QString moved = work + QStringLiteral("-moved");
        ASSERT_TRUE(QDir().rename(work, moved));
        QProcess shell;
        shell.start(QStringLiteral("sqlite3"), {QDir(moved).filePath(QStringLiteral("ga.mdb")),
                                                QStringLiteral("SELECT count(*) FROM tblBilderUC;")});
        ASSERT_TRUE(shell.waitForFinished(30000));
        EXPECT_EQ(shell.exitCode(), 0) << at.toStdString() << shell.readAllStandardError().toStdString();
        // Then the program.
        const QStringList lines =
            findings({QStringLiteral(ZAV_KILLEDCOMMIT_EXE), QDir(moved).filePath(QStringLiteral("ga.mdb")),
                      QStringLiteral("check")});
        const QString seen = at + QStringLiteral(": ") + lines.join(QStringLiteral("; "));
        EXPECT_TRUE(lines.filter(QRegularExpression(QStringLiteral("^(damaged|failed|no answer|check)"))).isEmpty())
            << seen.toStdString();
        for (const QString& photo : removed)
            EXPECT_EQ(lines.count(QStringLiteral("original ") + photo), lines.count(QStringLiteral("record ") + photo))
                << seen.toStdString();
        EXPECT_EQ(lines.count(QStringLiteral("original GA000001|/q.jpg")), 1) << seen.toStdString();
        EXPECT_EQ(lines.count(QStringLiteral("copy GA000001|/q.jpg")), 1) << seen.toStdString();
        QDir(moved).removeRecursively();
    }
}

INSTANTIATE_TEST_SUITE_P(PhotoCommits, KilledCommitTest,
                         ::testing::Values(KilledCommit{"delete", ""}, KilledCommit{"import", ""}, KilledCommit{"removal", ""},
                                           KilledCommit{"delete", "gaPic1.mdb"}, KilledCommit{"import", "ga.mdb"}),
                         [](const auto& info) {
                             QString name = QString::fromLatin1(info.param.work);
                             if (*info.param.walFile)
                                 name += QStringLiteral("_wal_") + QString::fromLatin1(info.param.walFile).chopped(4);
                             return name.toStdString();
                         });

}  // namespace
