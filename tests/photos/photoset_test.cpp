#include "photos/photoset.h"
#include "photos/phototables.h"
#include "photoseries.h"
#include "platform/jpeg/jpeg.h"
#include "support/scratchfolder.h"
#include "support/twoprograms.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include <numeric>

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

// An original goes only when no picture database holds its photo, in any of
// its photo tables; the key compares ignoring case, the path exactly. Also
// past ten picture databases, more than one connection attaches at once.
TEST_F(PhotoSetTest, AnOriginalGoesOnlyWhenNoPictureDatabaseHoldsItsPhoto)
{
    std::vector<int> all(12);
    std::iota(all.begin(), all.end(), 0);
    series(11, all);
    addPhoto(0, QStringLiteral("tblBilderBLOB2ktmp"), 1, QStringLiteral("GA000001"), QStringLiteral("/oldest.jpg"));
    addPhoto(11, QStringLiteral("tblBilderReparatur"), 1, QStringLiteral("GA000001RP"), QStringLiteral("/newest.jpg"));
    addPhoto(5, QStringLiteral("tblBilderUC"), 1, QStringLiteral("GA000001"), QStringLiteral("/collected.jpg"));
    addPhoto(3, QStringLiteral("tblBilderBLOB2k"), 1, QStringLiteral("GA000001"), QStringLiteral("/residual.jpg"));
    addPhoto(1, QStringLiteral("tblBilderBLOB2ktmp"), 1, QStringLiteral("ga000001"), QStringLiteral("/case.jpg"));
    addPhoto(1, QStringLiteral("tblBilderBLOB2ktmp"), 1, QStringLiteral("GA000001"), QStringLiteral("/Path.jpg"));
    for (const char* kept : {"/oldest.jpg", "/collected.jpg", "/residual.jpg", "/case.jpg"})
        addOriginal(QStringLiteral("GA000001"), QString::fromLatin1(kept));
    addOriginal(QStringLiteral("GA000001RP"), QStringLiteral("/newest.jpg"));
    addOriginal(QVariant(), QStringLiteral("/no key.jpg"));  // no photo's: left alone
    // Without a copy: the path differs in case; the repair photo of a file
    // whose accident photo stays; a photo deleted everywhere.
    addOriginal(QStringLiteral("GA000001"), QStringLiteral("/path.jpg"));
    addOriginal(QStringLiteral("GA000001RP"), QStringLiteral("/oldest.jpg"));
    addOriginal(QStringLiteral("GA000001"), QStringLiteral("/gone.jpg"));

    // One photo's alone.
    EXPECT_EQ(RemoveOrphanedOriginals(session, PhotoIdentity{"GA000001", "/gone.jpg", std::nullopt}), 1);
    EXPECT_EQ(RemoveOrphanedOriginals(session, PhotoIdentity{"GA000001", "/oldest.jpg", std::nullopt}), 0);
    EXPECT_EQ(originals().size(), 8);
    // All of them.
    EXPECT_EQ(RemoveOrphanedOriginals(session), 2);
    EXPECT_EQ(originals(), (QStringList{"|/no key.jpg", "GA000001|/case.jpg", "GA000001|/collected.jpg",
                                        "GA000001|/oldest.jpg", "GA000001|/residual.jpg", "GA000001RP|/newest.jpg"}));
    EXPECT_EQ(RemoveOrphanedOriginals(session), 0);
    EXPECT_TRUE(dialogs.shown().isEmpty());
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
    EXPECT_EQ(RemoveOrphanedOriginals(session), std::nullopt);
    EXPECT_EQ(originals(), before);
    // The photo deleted meanwhile from what is there keeps its original too.
    selectReport(QStringLiteral("GA000001"));
    LoadPhotoSet(session, PhotoKind::Accident, false);
    EXPECT_EQ(DeletePhoto(session, PhotoKind::Accident, QStringLiteral("GA000001"), QStringLiteral("/gone.jpg")), 1);
    EXPECT_EQ(originals(), before);

    zav::test::WriteFile(picFile(1), "kein SQLite");
    session.ConnectDatabase();
    EXPECT_EQ(RemoveOrphanedOriginals(session), std::nullopt);
    EXPECT_EQ(originals(), before);

    ASSERT_TRUE(QFile::remove(picFile(1)));
    ASSERT_TRUE(QFile::rename(kept, picFile(1)));
    session.ConnectDatabase();
    EXPECT_EQ(RemoveOrphanedOriginals(session), 1);
    EXPECT_EQ(originals(), QStringList{"GA000001|/a.jpg"});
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

// A delete killed part-way: another workstation's read holds it at one of its
// writes (the picture databases' batches newest first, ten at a time, then
// the original in ga.mdb) until it is killed there.
struct KilledDelete {
    PhotoKind kind;
    const char* held;  // the file whose lock it waits for
    int copiesLeft;    // of the photo's two, after the kill
};

class KilledDeleteTest : public PhotoSetTest, public ::testing::WithParamInterface<KilledDelete> {};

TEST_P(KilledDeleteTest, AfterTheRestartsSweepNoOriginalIsLeftWithoutItsPhotoNorAPhotoWithoutItsOriginal)
{
    const KilledDelete& c = GetParam();
    std::vector<int> all(12);
    std::iota(all.begin(), all.end(), 0);
    series(11, all);
    const QString table = c.kind == PhotoKind::Repair ? QStringLiteral("tblBilderReparatur")
                                                      : QStringLiteral("tblBilderBLOB2ktmp");
    const QString key = PhotoKey(c.kind, QStringLiteral("GA000001"));
    // The photo lies in the oldest and the newest database, another photo beside it.
    for (const int n : {0, 11})
        addPhoto(n, table, 1, key, QStringLiteral("/p.jpg"));
    addPhoto(11, table, 2, key, QStringLiteral("/q.jpg"));
    addOriginal(key, QStringLiteral("/p.jpg"));
    addOriginal(key, QStringLiteral("/q.jpg"));

    const QString held = QDir(base.dbDir()).filePath(QString::fromLatin1(c.held) + QStringLiteral(".mdb"));
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QStringLiteral(ZAV_DELETEPHOTO_EXE),
                {base.mainDb(), QStringLiteral("GA000001"),
                 c.kind == PhotoKind::Repair ? QStringLiteral("repair") : QStringLiteral("accident"),
                 QStringLiteral("/p.jpg")});
    ASSERT_TRUE(zav::test::detail::WaitReady(child, QStringLiteral(ZAV_DELETEPHOTO_EXE)));
    {
        zav::db::Database reader(held);
        reader.exec(QStringLiteral("BEGIN"));
        reader.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")).next();
        child.write("go\n");
        ASSERT_TRUE(child.waitForBytesWritten(10000));
        while (!child.canReadLine())
            ASSERT_TRUE(child.waitForReadyRead(20000)) << child.readAllStandardError().toStdString();
        ASSERT_EQ(child.readLine().trimmed(), "waiting") << child.readAllStandardError().toStdString();
        child.kill();
        ASSERT_TRUE(child.waitForFinished(10000));
        reader.exec(QStringLiteral("COMMIT"));
    }

    // The kill left the original whatever it took of the copies; the next start sweeps.
    session.ConnectDatabase();
    const QString p = key + QStringLiteral("|/p.jpg"), q = key + QStringLiteral("|/q.jpg");
    int copies = 0;
    for (int n = 0; n <= 11; ++n)
        copies += int(rows(n, table).filter(QStringLiteral("|/p.jpg|")).size());
    EXPECT_EQ(copies, c.copiesLeft);
    EXPECT_EQ(originals(), (QStringList{p, q}));
    ASSERT_TRUE(RemoveOrphanedOriginals(session).has_value());
    EXPECT_EQ(originals(), shownCopies(11));
    EXPECT_EQ(originals(), c.copiesLeft > 0 ? (QStringList{p, q}) : QStringList{q});

    // The delete again completes it.
    selectReport(QStringLiteral("GA000001"));
    LoadPhotoSet(session, c.kind, false);
    DeletePhoto(session, c.kind, key, QStringLiteral("/p.jpg"));
    EXPECT_EQ(originals(), QStringList{q});
    EXPECT_EQ(shownCopies(11), QStringList{q});
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    AtEachWrite, KilledDeleteTest,
    ::testing::Values(KilledDelete{PhotoKind::Accident, "gaPic11", 2},  // before its first commit
                      KilledDelete{PhotoKind::Accident, "gaPic0", 1},   // after the newest ten
                      KilledDelete{PhotoKind::Accident, "ga", 0},       // after every copy, before the original
                      KilledDelete{PhotoKind::Repair, "gaPic0", 1},
                      KilledDelete{PhotoKind::Repair, "ga", 0}));

}  // namespace
