#include "photos/photoimport.h"
#include "photos/picturedb.h"
#include "photoseries.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace zav::photos;
using zav::db::DbError;

namespace {

class PhotoImportTest : public zav::test::PhotoSeriesFixture {
protected:
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = QDir(base.root()).filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    void setWidthForWord(const QVariant& width)
    {
        session.database().exec(QStringLiteral("DELETE FROM System WHERE Feld = 'IMG_WIDTH_FOR_WORD'"));
        if (width.isValid())
            session.database().exec(
                QStringLiteral("INSERT INTO System (Feld, Typ, WertInteger) VALUES ('IMG_WIDTH_FOR_WORD', 'System', ?)"),
                {width});
    }
    QByteArray blobOf(const QString& table, const QString& path)
    {
        QSqlQuery q = session.database().exec(
            QStringLiteral("SELECT BildBLOB FROM %1 WHERE Bildbeschriftung1 = ?").arg(table), {path});
        return q.next() ? q.value(0).toByteArray() : QByteArray();
    }
};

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
    series(0, {0});
    setWidthForWord(800);
    QStringList files;
    for (int i = 0; i < 5; ++i)
        files << writeFile(QStringLiteral("fotos/%1.JPG").arg(i), jpegOf(i == 0 ? 1600 : 1600 - i, 1200));
    QList<int> steps;
    const ImportResult r = ImportPhotoFiles(session, PhotoKind::Accident, QStringLiteral("GA000001"), files,
                                            [&](int p) { steps << p; });
    EXPECT_EQ(r.imported, 5);
    EXPECT_EQ(steps, (QList<int>{20, 40, 60, 80, 100}));
    EXPECT_EQ(mainRows(QStringLiteral("tblBilderUC")).size(), 5);
    EXPECT_EQ(mainRows(QStringLiteral("tblBilderBLOB2ktmp")).size(), 5);
    const QStringList copied = rows(0, QStringLiteral("tblBilderBLOB2ktmp"));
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
    for (const QVariant& width : {QVariant(), QVariant(0)}) {
        if (!session.isConnected())
            series(0, {0});
        setWidthForWord(width);
        const QByteArray bytes = jpegOf(3000, 100);
        const QString file = writeFile(QStringLiteral("w%1.jpg").arg(width.toString()), bytes);
        ImportPhotoFiles(session, PhotoKind::Accident, QStringLiteral("GA000001"), {file});
        EXPECT_EQ(blobOf(QStringLiteral("tblBilderBLOB2ktmp"), file), bytes);
    }
}

TEST_F(PhotoImportTest, RepairPhotosGoToTheRepairTableOfTheNewestDatabaseOnly)
{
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
    const QStringList files{writeFile(QStringLiteral("1.jpg"), good),
                            writeFile(QStringLiteral("2.jpg"), good.left(good.size() / 2)),
                            writeFile(QStringLiteral("3.jpg"), good)};
    EXPECT_THROW(ImportPhotoFiles(session, PhotoKind::Accident, QStringLiteral("GA000001"), files),
                 zav::jpeg::JpegError);
    EXPECT_EQ(mainRows(QStringLiteral("tblBilderUC")).size(), 1);
    EXPECT_EQ(rows(0, QStringLiteral("tblBilderBLOB2ktmp")).size(), 1);
}

TEST_F(PhotoImportTest, TheSameDat3ExportTwiceAddsNothing)
{
    series(1, {0, 1});
    setWidthForWord(800);
    writeFile(QStringLiteral("export/a/Static/1.JPG"), jpegOf(100, 80));
    writeFile(QStringLiteral("export/a/Static/2.jpg"), jpegOf(100, 80));
    writeFile(QStringLiteral("export/a/Static/note.txt"), "x");
    const QStringList files = Sd3PhotoFiles(QDir(base.root()).filePath(QStringLiteral("export")));
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(ImportPhotoFiles(session, PhotoKind::Accident, QStringLiteral("GA000001"), files, {}, true).imported, 2);
    // The working table no longer holds them: only the picture databases do.
    session.database().exec(QStringLiteral("DELETE FROM tblBilderBLOB2ktmp"));
    const ImportResult again = ImportPhotoFiles(session, PhotoKind::Accident, QStringLiteral("GA000001"), files, {}, true);
    EXPECT_EQ(again.imported, 0);
    EXPECT_EQ(again.skipped, files);
    EXPECT_EQ(rows(1, QStringLiteral("tblBilderBLOB2ktmp")).size(), 2);
}

TEST_F(PhotoImportTest, ExportNamesOrderAndBytes)
{
    series(0, {0});
    selectReport(QStringLiteral("GA000002"));
    session.database().exec(QStringLiteral("UPDATE gafelder1 SET GutachtenNr = 'GA123456' WHERE GutachtenNr = 'GA000002'"));
    session.table(QStringLiteral("gafelder1")).reopen();
    selectReport(QStringLiteral("GA123456"));
    const QByteArray first = jpegOf(30, 20, Qt::red), second = jpegOf(40, 20, Qt::green), third = jpegOf(50, 20);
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
    for (const char* bad : {"../x", "a/b", "", ".x", "GA 1"})
        EXPECT_FALSE(IsPlainReportNumber(QString::fromLatin1(bad))) << bad;
    EXPECT_TRUE(IsPlainReportNumber(QStringLiteral("GA123456")));
    series(0, {0});
    session.database().exec(QStringLiteral("UPDATE gafelder1 SET GutachtenNr = '../x' WHERE GutachtenNr = 'GA000001'"));
    session.table(QStringLiteral("gafelder1")).reopen();
    selectReport(QStringLiteral("../x"));
    try {
        ExportPhotos(session, PhotoKind::Accident, false, PrintFolder(base.root(), PhotoKind::Accident));
        FAIL();
    } catch (const DbError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Die Gutachtennummer \"../x\" kann nicht Teil eines Dateinamens sein."));
    }
    EXPECT_FALSE(QDir(base.root()).exists(QStringLiteral("x")));
}

}  // namespace
