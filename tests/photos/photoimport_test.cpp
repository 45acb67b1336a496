/*
 * Tests the photo import and export with Google Test against a temporary base folder with its main
 * database and numbered picture databases. Most tests write JPEG fixtures to disk, set the
 * IMG_WIDTH_FOR_WORD row in System, run ImportPhotoFiles or ExportPhotos, and then read back the
 * rows and BildBLOB bytes of tblBilderUC, tblBilderBLOB2ktmp and tblBilderReparatur. The fixture's
 * series() must run before any database call, because it opens the session the helpers query. The
 * last two tests start two workstation processes that share one base folder, release them
 * together, and then count rows in the main and gaPic0 databases.
 */
#include "photos/photoimport.h"
#include "photos/picturedb.h"
#include "photoseries.h"
#include "support/jpegfixtures.h"
#include "support/libjpegwriter.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

using namespace zav::photos;
using zav::db::DbError;
using namespace zav::test::jpegfixtures;

namespace {

// Adds file writing, the scaling width and BLOB lookup to the series fixture; every helper uses
// the session that series() opened.
class PhotoImportTest : public zav::test::PhotoSeriesFixture {
protected:
    // Writes the bytes under the base root and returns the absolute path, which later serves as
    // the Bildbeschriftung1 key. Parent folders are made first, so names such as "g/07.jpg" or
    // "export/a/Static/1.JPG" work.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = QDir(base.root()).filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // Deletes before inserting so that at most one width row exists. An invalid QVariant leaves no
    // row at all, which is the "no width" case.
    void setWidthForWord(const QVariant& width)
    {
        session.database().exec(QStringLiteral("DELETE FROM System WHERE Feld = 'IMG_WIDTH_FOR_WORD'"));
        if (width.isValid())
            session.database().exec(
                QStringLiteral("INSERT INTO System (Feld, Typ, WertInteger) VALUES ('IMG_WIDTH_FOR_WORD', 'System', ?)"),
                {width});
    }
    // Finds the picture by the file path stored in Bildbeschriftung1 and returns an empty array
    // when no row matches.
    QByteArray blobOf(const QString& table, const QString& path)
    {
        QSqlQuery q = session.database().exec(
            QStringLiteral("SELECT BildBLOB FROM %1 WHERE Bildbeschriftung1 = ?").arg(table), {path});
        return q.next() ? q.value(0).toByteArray() : QByteArray();
    }
};

// A progressive JPEG of the size written row by row by libjpeg, so that
// making it needs no picture of its size in memory.
QByteArray progressiveJpeg(int width, int height)
{
    zav::test::LibjpegOptions options;
    options.quality = 85;
    options.progressive = true;
    // The callback fills one RGB row at a time, three bytes per pixel.
    return zav::test::libjpegWrite(width, height, options, [&](int y, unsigned char* row) {
        for (int x = 0; x < width; ++x) {
            row[std::size_t(x) * 3] = uchar(x * 255 / width);
            row[std::size_t(x) * 3 + 1] = uchar(y * 255 / height);
            // Blue alternates in 64-pixel squares: at x=64, y=0 it is (1^0)&1 = 1, so 200; at
            // x=64, y=64 it is 0, so 40.
            row[std::size_t(x) * 3 + 2] = uchar(((x / 64) ^ (y / 64)) & 1 ? 200 : 40);
        }
    });
}

// A figure of /proc/self/status in bytes ("VmRSS", "VmHWM").
qint64 memoryFigure(const char* name)
{
    // Returns -1 when the file cannot be opened or the figure is absent, for example on a system
    // without /proc.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(name))
            return line.mid(qsizetype(std::strlen(name)) + 1).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

// The cases fit an integer factor of width / target, with no copy when the factor is below 2.
// 1600/800 gives 2, so 800x600; 1599/800 gives 1, so none; 3000/800 gives 3, so 1000x666 with
// 2000/3 truncated; 2399/800 gives 2, so 1199x900. A width of zero or below never scales.
TEST(WordCopySize, TheScaleTableAt800)
{
    const struct {
        QSize in;
        int width;
        std::optional<QSize> out;
    } cases[] = {
        {{1600, 1200}, 800, QSize(800, 600)}, {{1599, 1200}, 800, std::nullopt},
        {{3000, 2000}, 800, QSize(1000, 666)}, {{2399, 1800}, 800, QSize(1199, 900)},
        {{3000, 2000}, 0, std::nullopt},       {{3000, 2000}, -5, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WordCopySize(c.in, c.width), c.out) << c.in.width() << " at " << c.width;
}

TEST_F(PhotoImportTest, FiveFilesGiveFiveRowsInEachOfTheThreeTables)
{
    // Picture database 0 is the only one and the newest.
    series(0, {0});
    setWidthForWord(800);
    QStringList files;
    for (int i = 0; i < 5; ++i)
        files << writeFile(QStringLiteral("fotos/%1.JPG").arg(i), jpegOf(i == 0 ? 1600 : 1600 - i, 1200));
    QList<int> steps;
    const ImportResult r = ImportPhotoFiles(session, PhotoKind::Accident, QStringLiteral("GA000001"), files,
                                            [&](int p) { steps << p; });
    EXPECT_EQ(r.imported, 5);
    // Progress is reported once per file as a percentage of the list: (i+1)*100/5.
    EXPECT_EQ(steps, (QList<int>{20, 40, 60, 80, 100}));
    EXPECT_EQ(mainRows(QStringLiteral("tblBilderUC")).size(), 5);
    EXPECT_EQ(mainRows(QStringLiteral("tblBilderBLOB2ktmp")).size(), 5);
    const QStringList copied = rows(0, QStringLiteral("tblBilderBLOB2ktmp"));
    // The working table in the main database and picture database 0 must hold the same rows.
    EXPECT_EQ(copied, mainRows(QStringLiteral("tblBilderBLOB2ktmp")));
    ASSERT_EQ(copied.size(), 5);
    EXPECT_TRUE(copied[0].contains(QStringLiteral("|GA000001|") + files[0] + u'|'));
    // The full file in tblBilderUC; the Word copy halves 1600 and keeps 1599.
    QFile f(files[0]);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(blobOf(QStringLiteral("tblBilderUC"), files[0]), f.readAll());
    EXPECT_EQ(zav::jpeg::readSize(blobOf(QStringLiteral("tblBilderBLOB2ktmp"), files[0])), QSize(800, 600));
    EXPECT_EQ(zav::jpeg::readSize(blobOf(QStringLiteral("tblBilderBLOB2ktmp"), files[1])), QSize(1599, 1200));
}

TEST_F(PhotoImportTest, WithoutAWidthTheOriginalBytesAreKept)
{
    // Covers both a missing width row and a width of 0. The session is opened only on the first
    // pass, and both passes reuse it.
    for (const QVariant& width : {QVariant(), QVariant(0)}) {
        if (!session.isConnected())
            series(0, {0});
        setWidthForWord(width);
        const QByteArray bytes = jpegOf(3000, 100);
        const QString file = writeFile(QStringLiteral("w%1.jpg").arg(width.toString()), bytes);
        ImportPhotoFiles(session, PhotoKind::Accident, QStringLiteral("GA000001"), {file});
        // A 3000-wide photo is not scaled without a positive width, so the stored copy equals the
        // file.
        EXPECT_EQ(blobOf(QStringLiteral("tblBilderBLOB2ktmp"), file), bytes);
    }
}

TEST_F(PhotoImportTest, RepairPhotosGoToTheRepairTableOfTheNewestDatabaseOnly)
{
    // Database 1 is the newest, so neither kind of import may write to database 0.
    series(1, {0, 1});  // after a roll-over to number 1
    setWidthForWord(800);
    const QString file = writeFile(QStringLiteral("r.jpg"), jpegOf(200, 100));
    ImportPhotoFiles(session, PhotoKind::Repair, QStringLiteral("GA000001RP"), {file});
    ImportPhotoFiles(session, PhotoKind::Accident, QStringLiteral("GA000001"), {file});
    EXPECT_TRUE(rows(0, QStringLiteral("tblBilderReparatur")).isEmpty());
    EXPECT_TRUE(rows(0, QStringLiteral("tblBilderBLOB2ktmp")).isEmpty());
    EXPECT_EQ(rows(1, QStringLiteral("tblBilderReparatur")).size(), 1);
    EXPECT_TRUE(rows(1, QStringLiteral("tblBilderReparatur"))[0].contains(QStringLiteral("|GA000001RP|")));
    EXPECT_EQ(rows(1, QStringLiteral("tblBilderBLOB2ktmp")).size(), 1);
}

TEST_F(PhotoImportTest, ADamagedFileStopsTheImportAndTheOnesBeforeStay)
{
    series(0, {0});
    setWidthForWord(800);
    const QByteArray good = jpegOf(100, 100);
    // The middle file holds only the first half of a valid JPEG.
    const QStringList files{writeFile(QStringLiteral("1.jpg"), good),
                            writeFile(QStringLiteral("2.jpg"), good.left(good.size() / 2)),
                            writeFile(QStringLiteral("3.jpg"), good)};
    // The error propagates out of the import. The first file stays stored, and the third is never
    // reached, so exactly one row remains.
    EXPECT_THROW(ImportPhotoFiles(session, PhotoKind::Accident, QStringLiteral("GA000001"), files),
                 zav::jpeg::JpegError);
    EXPECT_EQ(mainRows(QStringLiteral("tblBilderUC")).size(), 1);
    EXPECT_EQ(rows(0, QStringLiteral("tblBilderBLOB2ktmp")).size(), 1);
}

// What a camera, phone or scanner hands over: picture data damaged in the
// middle is refused and nothing of it stored; padding and a missing end
// marker are imported; forms the library cannot decode say which.
TEST_F(PhotoImportTest, FilesAreJudgedByTheirPixels)
{
    series(0, {0});
    setWidthForWord(320);
    const QByteArray good = zav::jpeg::encode(withNoise(quarters(640, 480), 12, 1));
    QByteArray damaged = good;
    for (qsizetype i = good.size() / 2 - 1000; i < good.size() / 2 + 1000; ++i)
        damaged[i] = char((i * 7919) & 0xFF);
    // FF DB starts the quantisation table segment and FF C0 the baseline frame header, both
    // standard JPEG markers.
    const qsizetype quant = good.indexOf(QByteArray("\xFF\xDB", 2));
    const qsizetype frame = good.indexOf(QByteArray("\xFF\xC0", 2));
    QByteArray twelveBit = good;
    // In the frame header, offset 4 from the marker is the sample precision byte, after the two
    // marker bytes and the two length bytes; setting it to 12 declares 12-bit samples.
    twelveBit[frame + 4] = 12;
    const struct Case {
        const char* name;
        QByteArray bytes;
        QString error;  // empty: imported; else how the message after the file's name begins
    } cases[] = {
        {"damaged.jpg", damaged, QStringLiteral("Das JPEG-Bild ist beschädigt (Corrupt JPEG data: ")},
        {"padded.jpg", good.left(quant) + QByteArray("\0\0", 2) + good.mid(quant), QString()},
        {"noend.jpg", good.left(good.size() - 2), QString()},
        {"12bit.jpg", twelveBit,
         QStringLiteral("Das JPEG-Bild ist mit 12 Bit je Farbwert gespeichert; das wird nicht unterstützt.")},
    };
    // Counts the accepted cases, so the row checks after each case prove that a refused file left
    // no row in either table.
    int stored = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = writeFile(QString::fromLatin1(c.name), c.bytes);
        try {
            ImportPhotoFiles(session, PhotoKind::Accident, QStringLiteral("GA000001"), {file});
            EXPECT_TRUE(c.error.isEmpty());
            ++stored;
            // Width 320 halves the 640x480 picture, and the corners must still decode to the
            // upright colours.
            expectCorners(zav::jpeg::decode(blobOf(QStringLiteral("tblBilderBLOB2ktmp"), file)),
                          uprightCorners(1));
        } catch (const zav::jpeg::JpegError& e) {
            // The message is the file's path in a fixed prefix followed by the case's reason, and
            // the check compares only its beginning.
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Das Bild \"%1\" kann nicht gelesen werden: ").arg(file)
                                               + c.error))
                << e.what();
            EXPECT_FALSE(c.error.isEmpty());
        }
        EXPECT_EQ(mainRows(QStringLiteral("tblBilderUC")).size(), stored);
        EXPECT_EQ(rows(0, QStringLiteral("tblBilderBLOB2ktmp")).size(), stored);
    }
}

// Phones record "turned" in a tag; Word and LibreOffice show the stored
// frame. Every Word copy is upright in its pixels, scaled or not.
TEST_F(PhotoImportTest, EveryWordCopyIsUprightInItsPixels)
{
    series(0, {0});
    const QByteArray plain = zav::jpeg::encode(quarters(1200, 900));
    for (const int widthForWord : {800, 600}) {
        setWidthForWord(widthForWord);
        for (int orientation = 1; orientation <= 8; ++orientation) {
            SCOPED_TRACE(orientation * 1000 + widthForWord);
            // Orientations 5 to 8 swap width and height when shown upright, so the expected stored
            // size becomes 900x1200.
            const QByteArray tagged = withOrientation(plain, orientation, orientation % 2 == 0);
            const QString file = writeFile(QStringLiteral("o%1-%2.jpg").arg(orientation).arg(widthForWord), tagged);
            ASSERT_EQ(ImportPhotoFiles(session, PhotoKind::Accident, QStringLiteral("GA000001"), {file}).imported, 1);
            const QByteArray copy = blobOf(QStringLiteral("tblBilderBLOB2ktmp"), file);
            const zav::jpeg::HeaderInfo info = zav::jpeg::readHeaderInfo(copy);
            const QSize upright = orientation >= 5 ? QSize(900, 1200) : QSize(1200, 900);
            EXPECT_EQ(info.orientation, 1);
            // the factor comes from the width as shown: 1200 / 600, 900 / 600 is 1
            EXPECT_EQ(info.stored, widthForWord == 600 && orientation < 5 ? upright / 2 : upright);
            expectCorners(zav::jpeg::decode(copy), uprightCorners(orientation));
            // Rotation and scaling touch only the copy; tblBilderUC keeps the tagged file
            // unchanged.
            EXPECT_EQ(blobOf(QStringLiteral("tblBilderUC"), file), tagged);  // the original as it came
        }
    }
    // A photo without a tag and no wider than Word keeps its bytes.
    setWidthForWord(800);
    const QString file = writeFile(QStringLiteral("plain.jpg"), plain);
    ImportPhotoFiles(session, PhotoKind::Accident, QStringLiteral("GA000001"), {file});
    EXPECT_EQ(blobOf(QStringLiteral("tblBilderBLOB2ktmp"), file), plain);
}

// Photos are written in groups of at most 20 (here no time limit cuts them
// shorter): a write that fails in the third group of 50 photos keeps the
// forty of the first two, and nothing of the third.
TEST_F(PhotoImportTest, AFailureInTheThirdGroupKeepsTheFirstTwoGroupsAndNothingOfTheThird)
{
    series(0, {0});
    // A width of 32 makes the 64 to 113 pixel wide photos scale by 2 or 3, so every photo goes
    // through decoding.
    setWidthForWord(32);
    QStringList files;
    for (int i = 0; i < 50; ++i)
        files << writeFile(QStringLiteral("g/%1.jpg").arg(i, 2, 10, QLatin1Char('0')), jpegOf(64 + i, 48));
    // the 45th photo cannot be written; no row may be rewritten after its insert either
    session.database().exec(QStringLiteral("CREATE TEMP TRIGGER inject BEFORE INSERT ON main.tblBilderUC WHEN "
                                           "NEW.Bildbeschriftung1 LIKE '%/44.jpg' BEGIN SELECT RAISE(ABORT, 'injected'); "
                                           "END"));
    // Any UPDATE on tblBilderUC aborts, so the test fails if the import rewrites rows after
    // inserting them.
    session.database().exec(QStringLiteral("CREATE TEMP TRIGGER rewrite AFTER UPDATE ON main.tblBilderUC BEGIN "
                                           "SELECT RAISE(ABORT, 'rewritten'); END"));
    try {
        // The last argument sets groups of 20 and a time limit large enough that only the count
        // ends a group.
        ImportPhotoFiles(session, PhotoKind::Accident, QStringLiteral("GA000001"), files, {}, false, {20, 3'600'000});
        FAIL() << "no error";
    } catch (const DbError& e) {
        // The error text joins the trigger's RAISE message with the database driver's own text.
        EXPECT_EQ(e.message(), QStringLiteral("Datenbankfehler: injected Unable to fetch row"));
    }
    session.database().exec(QStringLiteral("DROP TRIGGER temp.inject"));
    session.database().exec(QStringLiteral("DROP TRIGGER temp.rewrite"));
    EXPECT_EQ(mainRows(QStringLiteral("tblBilderUC")).size(), 40);
    EXPECT_EQ(mainRows(QStringLiteral("tblBilderBLOB2ktmp")).size(), 40);
    const QStringList copied = rows(0, QStringLiteral("tblBilderBLOB2ktmp"));
    ASSERT_EQ(copied.size(), 40);
    EXPECT_EQ(copied, mainRows(QStringLiteral("tblBilderBLOB2ktmp")));  // with the working table's BildID
    // Index 39 is the last photo of the second group and was stored with BildID 40, the same ID as
    // in tblBilderUC.
    EXPECT_TRUE(copied[39].startsWith(QStringLiteral("40|GA000001|") + files[39] + u'|'));
    EXPECT_TRUE(mainRows(QStringLiteral("tblBilderUC"))[39].startsWith(QStringLiteral("40|")));
}

// "Bild Neu" of ten progressive 8000 x 6000 photos: each needs about 160 MB
// to decode, so only as many run at once as fit in the budget.
TEST_F(PhotoImportTest, LargeProgressivePhotosAreDecodedWithinTheMemoryBudget)
{
    series(0, {0});
    setWidthForWord(800);
    const QByteArray large = progressiveJpeg(8000, 6000);
    // One photo alone needs more than 140 MB to decode, so ten decoded at once would far exceed
    // the budget the assertion at the end allows.
    ASSERT_GT(zav::jpeg::readHeaderInfo(large).decodeBytes(QSize(800, 600)), 140LL << 20);
    QStringList files;
    for (int i = 0; i < 10; ++i)
        files << writeFile(QStringLiteral("large/%1.jpg").arg(i), large);

    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    ASSERT_TRUE(clear.open(QIODevice::WriteOnly));
    // Writing 5 to clear_refs resets VmHWM to the current resident size.
    ASSERT_EQ(clear.write("5"), 1);  // the peak starts again from here
    clear.close();
    const qint64 before = memoryFigure("VmRSS");
    ASSERT_GT(before, 0);
    EXPECT_EQ(ImportPhotoFiles(session, PhotoKind::Accident, QStringLiteral("GA000001"), files).imported, 10);
    const qint64 peak = memoryFigure("VmHWM");
    std::fprintf(stderr, "peak %lld MB above the %lld MB before\n", (peak - before) >> 20, before >> 20);
    // The 100 MB margin above kImportDecodeBudget covers memory used outside decoding.
    EXPECT_LT(peak - before, kImportDecodeBudget + (100LL << 20));
    EXPECT_EQ(zav::jpeg::readSize(blobOf(QStringLiteral("tblBilderBLOB2ktmp"), files[9])), QSize(800, 600));
}

TEST_F(PhotoImportTest, TheSameDat3ExportTwiceAddsNothing)
{
    series(1, {0, 1});
    setWidthForWord(800);
    writeFile(QStringLiteral("export/a/Static/1.JPG"), jpegOf(100, 80));
    writeFile(QStringLiteral("export/a/Static/2.jpg"), jpegOf(100, 80));
    // Sd3PhotoFiles returns the .JPG and .jpg files but not the text file, as the size check of 2
    // shows.
    writeFile(QStringLiteral("export/a/Static/note.txt"), "x");
    const QStringList files = Sd3PhotoFiles(QDir(base.root()).filePath(QStringLiteral("export")));
    ASSERT_EQ(files.size(), 2);
    // The fifth argument turns on the duplicate check that the second import depends on.
    EXPECT_EQ(ImportPhotoFiles(session, PhotoKind::Accident, QStringLiteral("GA000001"), files, {}, true).imported, 2);
    // The working table no longer holds them: only the picture databases do.
    session.database().exec(QStringLiteral("DELETE FROM tblBilderBLOB2ktmp"));
    const ImportResult again = ImportPhotoFiles(session, PhotoKind::Accident, QStringLiteral("GA000001"), files, {}, true);
    EXPECT_EQ(again.imported, 0);
    // With the working table emptied, the second import is skipped only because the picture
    // database already holds the files, and the skipped list equals the input.
    EXPECT_EQ(again.skipped, files);
    EXPECT_EQ(rows(1, QStringLiteral("tblBilderBLOB2ktmp")).size(), 2);
}

TEST_F(PhotoImportTest, ExportNamesOrderAndBytes)
{
    series(0, {0});
    selectReport(QStringLiteral("GA000002"));
    // Renames the report so that the export names carry GA123456, with the reports table reopened
    // to pick up the change.
    session.database().exec(QStringLiteral("UPDATE gafelder1 SET GutachtenNr = 'GA123456' WHERE GutachtenNr = 'GA000002'"));
    session.table(zav::db::kReports).reopen();
    selectReport(QStringLiteral("GA123456"));
    const QByteArray first = jpegOf(30, 20, Qt::red), second = jpegOf(40, 20, Qt::green), third = jpegOf(50, 20);
    // The number after the path sets the order: the third picture has 3, the first has 1, and the
    // second has 2.
    addPhoto(0, QStringLiteral("tblBilderBLOB2ktmp"), 1, QStringLiteral("GA123456"), QStringLiteral("/a"), 3, third);
    addPhoto(0, QStringLiteral("tblBilderBLOB2ktmp"), 2, QStringLiteral("GA123456"), QStringLiteral("/b"), 1, first);
    addPhoto(0, QStringLiteral("tblBilderBLOB2ktmp"), 3, QStringLiteral("GA123456"), QStringLiteral("/c"), 2, second);
    addPhoto(0, QStringLiteral("tblBilderReparatur"), 1, QStringLiteral("GA123456RP"), QStringLiteral("/r"), 0, first);

    const QString ub = PrintFolder(base.root(), PhotoKind::Accident);
    QDir().mkpath(ub);
    for (const char* stale : {"Unfallbild-GA1234563.jpg", "Unfallbild-GA1234564.jpg"})
        writeFile(QStringLiteral("Druck/UB/") + QLatin1String(stale), "old");
    EXPECT_EQ(ExportPhotos(session, PhotoKind::Accident, true, ub), 3);
    const QStringList names = QDir(ub).entryList(QDir::Files, QDir::Name);
    // Names are numbered from 0 in the order value, not in insertion order or BildID.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Unfallbild-GA1234560.jpg"), QStringLiteral("Unfallbild-GA1234561.jpg"),
                                  QStringLiteral("Unfallbild-GA1234562.jpg")}));
    const QByteArray expected[] = {first, second, third};
    for (int n = 0; n < 3; ++n) {
        QFile f(QDir(ub).filePath(names[n]));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), expected[n]) << n;
    }

    const QString rb = PrintFolder(base.root(), PhotoKind::Repair);  // made when missing
    EXPECT_EQ(ExportPhotos(session, PhotoKind::Repair, false, rb), 1);
    EXPECT_TRUE(QFile::exists(QDir(rb).filePath(QStringLiteral("Reparaturbild-GA1234560.jpg"))));
}

TEST_F(PhotoImportTest, AReportNumberThatIsNoPlainNameIsRefused)
{
    // Path separators, an empty name, a leading dot and a space are all refused.
    for (const char* bad : {"../x", "a/b", "", ".x", "GA 1"})
        EXPECT_FALSE(IsPlainReportNumber(QString::fromLatin1(bad))) << bad;
    EXPECT_TRUE(IsPlainReportNumber(QStringLiteral("GA123456")));
    series(0, {0});
    session.database().exec(QStringLiteral("UPDATE gafelder1 SET GutachtenNr = '../x' WHERE GutachtenNr = 'GA000001'"));
    session.table(zav::db::kReports).reopen();
    selectReport(QStringLiteral("../x"));
    try {
        ExportPhotos(session, PhotoKind::Accident, false, PrintFolder(base.root(), PhotoKind::Accident));
        FAIL();
    } catch (const DbError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Die Gutachtennummer \"../x\" kann nicht Teil eines Dateinamens sein."));
    }
    // The refused number writes nothing that escapes the print folder.
    EXPECT_FALSE(QDir(base.root()).exists(QStringLiteral("x")));
}

}  // namespace

namespace {

// Two workstations on one base folder, each a process of its own: both
// connect, then both are let go together.
class Workstations {
public:
    void start(const QString& mainDb, const QStringList& args)
    {
        // Each process is owned by a unique_ptr in m_processes and is deleted with the object.
        auto* p = new QProcess;
        m_processes.emplace_back(p);
        p->setProcessChannelMode(QProcess::SeparateChannels);
        p->start(QStringLiteral(ZAV_WORKSTATION_EXE), QStringList{mainDb} + args);
    }
    // The count each printed after "done", in the order started.
    QList<int> run()
    {
        for (const auto& p : m_processes) {
            EXPECT_TRUE(p->waitForStarted(10000));
            while (!p->canReadLine()) {
                if (!p->waitForReadyRead(30000)) {
                    ADD_FAILURE() << p->readAllStandardError().toStdString();
                    return {};
                }
            }
            EXPECT_EQ(p->readLine().trimmed(), "ready");
        }
        for (const auto& p : m_processes)
            p->write("go\n");
        QList<int> counts;
        for (const auto& p : m_processes) {
            EXPECT_TRUE(p->waitForFinished(240000));
            EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
            const QByteArray out = p->readAllStandardOutput().trimmed();
            counts << (out.startsWith("done ") ? out.mid(5).toInt() : -1);
        }
        return counts;
    }

private:
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

// Writes count JPEGs named IMG_0000.jpg and up. The noise seed repeats every five files, so the
// contents are not all distinct, but each path is.
QStringList writePhotos(const QString& folder, int count, int width, int height)
{
    QDir().mkpath(folder);
    QStringList files;
    for (int i = 0; i < count; ++i) {
        files << QDir(folder).filePath(QStringLiteral("IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
        QFile f(files.back());
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(zav::jpeg::encode(withNoise(quarters(width, height), 8, quint32(i % 5))));
    }
    return files;
}

// Returns the first column of the first row, or -1 when the query yields no row.
qint64 countOf(zav::db::Database& db, const QString& sql)
{
    QSqlQuery q = db.exec(sql);
    return q.next() ? q.value(0).toLongLong() : -1;
}

TEST(PhotoImportWorkstations, TwoImportingTheSameFilesWithTheDuplicateCheckStoreEachOnce)
{
    zav::test::TempBase base;
    {
        zav::db::Database main(base.mainDb());
        // Width 320 halves each 640x480 photo.
        main.exec(QStringLiteral("INSERT INTO System (Feld, Typ, WertInteger) VALUES ('IMG_WIDTH_FOR_WORD', 'System', 320)"));
    }
    const QStringList files = writePhotos(QDir(base.root()).filePath(QStringLiteral("fotos")), 50, 640, 480);
    Workstations two;
    for (int i = 0; i < 2; ++i)
        two.start(base.mainDb(), QStringList{QStringLiteral("import"), QStringLiteral("GA000001")} + files);
    const QList<int> imported = two.run();
    ASSERT_EQ(imported.size(), 2);
    // The counts add up to 50 only if each photo was stored by exactly one workstation.
    EXPECT_EQ(imported[0] + imported[1], 50);

    zav::db::Database main(base.mainDb());
    EXPECT_EQ(countOf(main, QStringLiteral("SELECT count(*) FROM tblBilderUC")), 50);
    // Each workstation's working table is its own; the shared picture database holds each photo once.
    EXPECT_EQ(countOf(main, QStringLiteral("SELECT count(DISTINCT Bildbeschriftung1) FROM gaPic0.tblBilderBLOB2ktmp")),
              50);
    EXPECT_EQ(countOf(main, QStringLiteral("SELECT count(*) FROM gaPic0.tblBilderBLOB2ktmp")), 50);
}

TEST(PhotoImportWorkstations, AnImportOf200PhotosAndTwentyNewCasesAtOnceBothFinish)
{
    zav::test::TempBase base;
    {
        zav::db::Database main(base.mainDb());
        // Width 400 halves each 800x600 photo.
        main.exec(QStringLiteral("INSERT INTO System (Feld, Typ, WertInteger) VALUES ('IMG_WIDTH_FOR_WORD', 'System', 400)"));
        // A customer row is inserted before the "cases" workstation runs.
        main.exec(QStringLiteral("INSERT INTO Kunden (KundenNr, Nachname_Anspruchsteller_AST) VALUES (1, 'Berger')"));
    }
    const QStringList files = writePhotos(QDir(base.root()).filePath(QStringLiteral("fotos")), 200, 800, 600);
    Workstations two;
    two.start(base.mainDb(), QStringList{QStringLiteral("import"), QStringLiteral("GA000001")} + files);
    // The second process creates 20 new cases while the first imports 200 photos.
    two.start(base.mainDb(), {QStringLiteral("cases"), QStringLiteral("20")});
    EXPECT_EQ(two.run(), (QList<int>{200, 20}));

    zav::db::Database main(base.mainDb());
    EXPECT_EQ(countOf(main, QStringLiteral("SELECT count(*) FROM tblBilderUC")), 200);
    EXPECT_EQ(countOf(main, QStringLiteral("SELECT count(*) FROM gaPic0.tblBilderBLOB2ktmp")), 200);
    // Only new cases have numbers beginning with VG, so 20 here means each created case was
    // stored.
    EXPECT_EQ(countOf(main, QStringLiteral("SELECT count(*) FROM gafelder1 WHERE GutachtenNr LIKE 'VG%'")), 20);
}

}  // namespace
