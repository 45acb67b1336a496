/*
 * Tests the residual-value photos of a report, using the photo-series fixture's session, dialogs
 * and progress recorder. The covered operations are: checking report numbers that may name a file,
 * trimming stored bytes to a JPEG stream, replacing a report's residual photos in the working
 * database and picture database 0, loading a set for display, and saving a set as files. The
 * fixture's dump turns a whole table into sorted strings, so a single expectation compares both
 * databases before and after an operation. Dialog answers are queued before each call, in the
 * order the code asks them.
 */
#include "photos/residualphotos.h"

#include "core/session.h"
#include "photos/photoseries.h"
#include "platform/db/database.h"
#include "platform/db/table.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace zav::photos;
using zav::db::Database;
using zav::db::DbError;
using zav::ui::Answer;
using zav::ui::Buttons;

namespace {

// The question and confirmation texts the replacement shows, and the captions of its result and
// save messages.
const QString kQuestion =
    QStringLiteral("Sollen die bisherigen Bilder für die Restwert-Anfrage mit den Fahrzeugbildern überschrieben werden ?");
const QString kQuestionCaption = QStringLiteral("Achtung, Restwert-Bilder gehen verloren");
const QString kSure = QStringLiteral("Sind Sie sicher ");
const QString kSureCaption = QStringLiteral("Bestätigen Sie ");
const QString kCopiedCaption = QStringLiteral(" Fahrzeugbilder Restwert");
const QString kSavedCaption = QStringLiteral("Bilder wurden unter folgenden Pfad gespeichert:  ");

class ResidualPhotosTest : public zav::test::PhotoSeriesFixture {
protected:
    // Every row of tblBilderBLOB2k as "BildID|Ganummer|path|caption|order|hex of the bytes".
    static QStringList dump(Database& db, const QString& table)
    {
        // Sorting by Ganummer, BildID and rowid gives a fixed order even for duplicate ids. hex()
        // makes the bytes comparable as text, and a NULL caption becomes an empty field.
        QSqlQuery q = db.exec(QStringLiteral("SELECT BildID, Ganummer, Bildbeschriftung1, Bildbeschriftung, BildOrder, "
                                             "hex(BildBLOB) FROM %1 ORDER BY Ganummer, BildID, rowid")
                                  .arg(table));
        QStringList rows;
        while (q.next())
            rows << QStringLiteral("%1|%2|%3|%4|%5|%6")
                        .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                             q.value(3).toString(), q.value(4).toString(), q.value(5).toString());
        return rows;
    }
    // The working copy is read through the session's own connection.
    QStringList mainSet() { return dump(session.database(), QStringLiteral("tblBilderBLOB2k")); }
    QStringList storedSet()
    {
        // Picture database 0 is opened afresh on each call, so the rows are read from the file
        // itself.
        Database file(picFile(0));
        return dump(file, QStringLiteral("tblBilderBLOB2k"));
    }

    void addMain(const QString& table, int id, const QString& key, const QString& path, int order,
                 const QByteArray& bytes, const QString& extension = {})
    {
        // An empty extension is stored as NULL rather than as an empty string.
        session.database().exec(QStringLiteral("INSERT INTO %1 (BildID, Ganummer, Bildbeschriftung1, BildBLOB, "
                                               "BildOrder, ImageFileExtension) VALUES (?, ?, ?, ?, ?, ?)")
                                    .arg(table),
                                {id, key, path, bytes, order, extension.isEmpty() ? QVariant() : QVariant(extension)});
    }

    // Two reports with residual photos in both databases, an archive page of
    // the first, and the first report's vehicle photos in the picture database
    // only, with bytes around their JPEG stream.
    void twoReports()
    {
        series(0, {0});
        red = jpegOf(40, 30, Qt::red);
        blue = jpegOf(30, 40, Qt::blue);
        // The junk before and the bytes after the red JPEG test trimming: the replaced rows must
        // hold the red bytes exactly.
        addPhoto(0, QStringLiteral("tblBilderBLOB2ktmp"), 5, QStringLiteral("GA000001"), QStringLiteral("/f/a.jpg"), 2,
                 QByteArray("junk") + red + QByteArray("\0\0tail", 6));
        addPhoto(0, QStringLiteral("tblBilderBLOB2ktmp"), 6, QStringLiteral("GA000001"), QStringLiteral("/f/b.jpg"), 1,
                 QByteArray("\x00\xFF", 2) + blue);
        addPhoto(0, QStringLiteral("tblBilderBLOB2ktmp"), 7, QStringLiteral("GA000002"), QStringLiteral("/f/c.jpg"), 1,
                 red);
        // The same three stored rows are added to the picture database here and to the working
        // copy below, so both start identical.
        for (const char* table : {"tblBilderBLOB2k"}) {
            addPhoto(0, QString::fromLatin1(table), 20, QStringLiteral("GA000001"), QStringLiteral("/alt/1.jpg"), 1, red);
            addPhoto(0, QString::fromLatin1(table), 21, QStringLiteral("GA000002"), QStringLiteral("/alt/2.jpg"), 1, blue);
            addPhoto(0, QString::fromLatin1(table), 22, QStringLiteral("GA000001DOC"), QStringLiteral("/doc/1.pdf"), 1,
                     red);
        }
        addMain(QStringLiteral("tblBilderBLOB2k"), 20, QStringLiteral("GA000001"), QStringLiteral("/alt/1.jpg"), 1, red);
        addMain(QStringLiteral("tblBilderBLOB2k"), 21, QStringLiteral("GA000002"), QStringLiteral("/alt/2.jpg"), 1, blue);
        addMain(QStringLiteral("tblBilderBLOB2k"), 22, QStringLiteral("GA000001DOC"), QStringLiteral("/doc/1.pdf"), 1,
                red);
        // The photo tabs showed the second report last.
        addMain(QStringLiteral("tblBilderBLOB2ktmp"), 7, QStringLiteral("GA000002"), QStringLiteral("/f/c.jpg"), 1, red);
    }

    // Queues Yes to the overwrite question and then Yes to the confirmation, in the order they are
    // asked.
    void answerBoth()
    {
        dialogs.expectMessage(kQuestion, kQuestionCaption, Buttons::YesNo, Answer::Yes);
        dialogs.expectMessage(kSure, kSureCaption, Buttons::YesNo, Answer::Yes);
    }

    QByteArray red;
    QByteArray blue;
};

// GA, VG and AG followed by six digits are accepted. Lower case, five or seven digits, another
// prefix, path characters, a newline and an empty string are refused.
TEST(ResidualPhotoNames, ReportNumbersThatMayNameAFile)
{
    const struct {
        const char* number;
        bool ok;
    } cases[] = {{"GA000123", true},  {"VG123456", true},   {"AG000001", true},  {"ga000123", false},
                 {"GA00012", false},  {"GA0001234", false}, {"XX000123", false}, {"GA/../1", false},
                 {"GA00012\n", false}, {"", false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsResidualReportNumber(QString::fromLatin1(c.number)), c.ok) << c.number;
}

// Bytes are kept from the first FFD8 through the last FFD9. For example, "00 FFD8 AA FFD9 BB FFD9
// CC" keeps everything from FFD8 through the second FFD9, including the inner FFD9. Without a
// start marker, without an end marker, or with the end before the start, the input is returned
// unchanged.
TEST(ResidualPhotoNames, TrimmedJpegCutsFromFirstStartToLastEnd)
{
    const struct {
        QByteArray stored;
        QByteArray expected;
    } cases[] = {
        {QByteArray::fromHex("FFD8FFE000FFD90000"), QByteArray::fromHex("FFD8FFE000FFD9")},
        {QByteArray::fromHex("00FFD8AAFFD9BBFFD9CC"), QByteArray::fromHex("FFD8AAFFD9BBFFD9")},
        {QByteArray::fromHex("0011FFD9"), QByteArray::fromHex("0011FFD9")},  // no start: kept
        {QByteArray::fromHex("FFD80011"), QByteArray::fromHex("FFD80011")},  // no end: kept
        {QByteArray::fromHex("FFD9FFD8"), QByteArray::fromHex("FFD9FFD8")},  // end before start: kept
        {QByteArray(), QByteArray()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TrimmedJpeg(c.stored).toHex(), c.expected.toHex()) << c.stored.toHex().constData();
}

TEST_F(ResidualPhotosTest, ReplaceChangesOnlyThisReportInBothDatabasesWithTrimmedBytes)
{
    twoReports();
    // Clearing the positions leaves only this call's progress to compare.
    progress.positions.clear();
    answerBoth();
    dialogs.expectMessage(QStringLiteral("Es wurden 2 Bilder übernommen !"), kCopiedCaption);

    // GA000001's two working photos are copied. Its old residual row, 20, is dropped, while the
    // DOC row and GA000002's row are left alone.
    EXPECT_EQ(ReplaceResidualPhotos(session), 2);

    const QString redHex = QString::fromLatin1(red.toHex().toUpper());
    // The highest BildID is 22, so the copies get 23 and 24 in turn. Their captions are empty, and
    // their orders, 2 and 1, come with them.
    const QString blueHex = QString::fromLatin1(blue.toHex().toUpper());
    // The new rows are numbered after the highest BildID of the working copy.
    const QStringList expected = {
        QStringLiteral("23|GA000001|/f/a.jpg||2|") + redHex,
        QStringLiteral("24|GA000001|/f/b.jpg||1|") + blueHex,
        QStringLiteral("22|GA000001DOC|/doc/1.pdf||1|") + redHex,
        QStringLiteral("21|GA000002|/alt/2.jpg||1|") + blueHex,
    };
    EXPECT_EQ(mainSet(), expected);
    EXPECT_EQ(storedSet(), expected);
    EXPECT_FALSE(progress.visible);
    // The progress runs 0, 50 and 100, then resets to 0, and the dialog ends hidden.
    EXPECT_EQ(progress.positions, (QVector<int>{0, 50, 100, 0}));
}

TEST_F(ResidualPhotosTest, AFailureMidwayChangesNeitherDatabase)
{
    twoReports();
    // The stored copy refuses the new rows, after the working copy took them.
    Database(picFile(0)).exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON tblBilderBLOB2k "
                                             "BEGIN SELECT RAISE(ABORT, 'Datenträger voll'); END"));
    const QStringList mainBefore = mainSet();
    const QStringList storedBefore = storedSet();
    answerBoth();

    // The trigger's abort surfaces as a DbError. The working copy's rows, already inserted, must
    // be rolled back as well.
    EXPECT_THROW(ReplaceResidualPhotos(session), DbError);

    EXPECT_EQ(mainSet(), mainBefore);
    EXPECT_EQ(storedSet(), storedBefore);
    // The progress dialog is hidden even when the replacement throws.
    EXPECT_FALSE(progress.visible);
}

TEST_F(ResidualPhotosTest, AnsweringNoAtEitherQuestionChangesNothing)
{
    for (const bool noAtFirst : {true, false}) {
        SCOPED_TRACE(noAtFirst ? "first" : "second");
        if (noAtFirst) {
            // Only the first round builds the data; the second round reuses it.
            twoReports();
            dialogs.expectMessage(kQuestion, kQuestionCaption, Buttons::YesNo, Answer::No);
        } else {
            dialogs.expectMessage(kQuestion, kQuestionCaption, Buttons::YesNo, Answer::Yes);
            dialogs.expectMessage(kSure, kSureCaption, Buttons::YesNo, Answer::No);
        }
        const QStringList mainBefore = mainSet();
        const QStringList storedBefore = storedSet();
        // -1 marks a cancelled replacement, as distinct from a count of copied photos.
        EXPECT_EQ(ReplaceResidualPhotos(session), -1);
        EXPECT_EQ(mainSet(), mainBefore);
        EXPECT_EQ(storedSet(), storedBefore);
        // The check confirms that every queued dialog was asked, so a No really stopped the flow
        // at that question.
        dialogs.verify();
    }
}

TEST_F(ResidualPhotosTest, ShowLoadsTheStoredSetWhenTheWorkingCopyHasNone)
{
    series(0, {0});
    const QByteArray tall = jpegOf(50, 100);
    addPhoto(0, QStringLiteral("tblBilderBLOB2k"), 3, QStringLiteral("GA000001"), QStringLiteral("/p/3.jpg"), 2, tall);
    addPhoto(0, QStringLiteral("tblBilderBLOB2k"), 4, QStringLiteral("GA000001"), QStringLiteral("/p/4.jpg"), 1,
             jpegOf(200, 100));
    addPhoto(0, QStringLiteral("tblBilderBLOB2k"), 5, QStringLiteral("GA000001"), QStringLiteral("/p/5.jpg"), 3,
             QByteArray("kein Bild"));
    addPhoto(0, QStringLiteral("tblBilderBLOB2k"), 6, QStringLiteral("GA000001DOC"), QStringLiteral("/p/6.jpg"), 0, tall);
    addPhoto(0, QStringLiteral("tblBilderBLOB2k"), 7, QStringLiteral("GA000002"), QStringLiteral("/p/7.jpg"), 0, tall);
    Database(picFile(0)).exec(QStringLiteral("INSERT INTO tblBilderBLOB2k (BildID, Ganummer, Bildbeschriftung1, "
                                             "BildBLOB, BildOrder, ImageFileExtension) VALUES "
                                             "(8, 'GA000001', '/p/8.jpg', ?, 4, 'Jpg'), "
                                             "(9, 'GA000001', '/p/9.pdf', ?, 0, 'pdf')"),
                              {tall, tall});
    // Row 5's bytes are not an image, so its BildID is reported in a message.
    dialogs.expectMessage(QStringLiteral("5"), QStringLiteral("Fehlerhaftes Bild, BildId:"));

    const ResidualPhotoSet set = LoadResidualPhotos(session);

    EXPECT_TRUE(set.loadedFromPictureDb);
    ASSERT_EQ(set.photos.size(), 3u);
    // The photos come sorted by BildOrder: 4 (order 1), 3 (order 2) and 8 (order 4). Row 5 is
    // unreadable and row 9, a pdf, is left out. Thumbnails are 100 wide, so 200×100 gives height
    // 50 and 50×100 gives height 200.
    const int ids[] = {4, 3, 8};
    const int heights[] = {50, 200, 200};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(set.photos[size_t(i)].row.bildId, ids[i]);
        EXPECT_EQ(set.photos[size_t(i)].index, i);
        EXPECT_EQ(set.photos[size_t(i)].thumbnail.size(), QSize(100, heights[i]));
    }
    // The working copy holds the report's stored rows now, with their numbers.
    EXPECT_EQ(mainRows(QStringLiteral("tblBilderBLOB2k")).size(), 5);
    EXPECT_EQ(session.table(zav::db::kPhotos).recordCount(), 5);

    // A second showing reads the working copy only.
    addPhoto(0, QStringLiteral("tblBilderBLOB2k"), 10, QStringLiteral("GA000001"), QStringLiteral("/p/10.jpg"), 0, tall);
    dialogs.expectMessage(QStringLiteral("5"), QStringLiteral("Fehlerhaftes Bild, BildId:"));
    // Row 10 exists only in the picture database, so a load that reads the working copy still
    // finds three photos, and row 5 is reported again.
    const ResidualPhotoSet again = LoadResidualPhotos(session);
    EXPECT_FALSE(again.loadedFromPictureDb);
    EXPECT_EQ(again.photos.size(), 3u);
}

TEST_F(ResidualPhotosTest, SaveNamesFilesByReportAndIndexAndNamesTheFolder)
{
    series(0, {0});
    ResidualPhotoSet set;
    set.reportNumber = QStringLiteral("GA000123");
    for (int i = 0; i < 3; ++i) {
        ResidualPhoto photo;
        photo.index = i;
        photo.row.bytes = QByteArray("bytes ") + QByteArray::number(i);
        set.photos.push_back(photo);
    }
    const QString folder = session.layout().residualPhotoFolder();
    ASSERT_TRUE(QDir().mkpath(folder));
    // This file is named for index 3, which the set lacks, and the save must delete it.
    QFile stale(QDir(folder).filePath(QStringLiteral("RWBild-GA0001233.jpg")));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    // The message names the folder in native separators with a trailing separator.
    dialogs.expectMessage(QDir::toNativeSeparators(folder + u'/'), kSavedCaption);

    // The count is the number of files written, one per photo.
    EXPECT_EQ(SaveResidualPhotos(session, set, folder), 3);

    // The file name is "RWBild-", the report number and the index, so GA000123 with index 2 gives
    // RWBild-GA0001232.jpg.
    QFile third(QDir(folder).filePath(QStringLiteral("RWBild-GA0001232.jpg")));
    ASSERT_TRUE(third.open(QIODevice::ReadOnly));
    EXPECT_EQ(third.readAll(), QByteArray("bytes 2"));
    EXPECT_FALSE(stale.exists());
    EXPECT_EQ(progress.statuses.last(), QStringLiteral("Bilder wurden gespeicher unter \\Druck\\RW\\RWBild2.jpg\n"));
    EXPECT_TRUE(folder.endsWith(QStringLiteral("/Druck/RW")));
}

TEST_F(ResidualPhotosTest, SaveMakesTheFolderAndRefusesAReportNumberThatIsNoName)
{
    series(0, {0});
    const QString folder = QDir(base.root()).filePath(QStringLiteral("neu/Druck/RW"));
    ResidualPhotoSet set;
    set.photos.push_back(ResidualPhoto{});
    set.reportNumber = QStringLiteral("GA000001/../x");
    // The invalid report number is refused before anything is made, so the folder must not exist
    // afterwards.
    EXPECT_THROW(SaveResidualPhotos(session, set, folder), DbError);
    EXPECT_FALSE(QDir(folder).exists());

    set.reportNumber = QStringLiteral("GA000001");
    dialogs.expectMessage(QDir::toNativeSeparators(folder + u'/'), kSavedCaption);
    // The missing folder, parents included, is created by the save.
    EXPECT_EQ(SaveResidualPhotos(session, set, folder), 1);
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath(QStringLiteral("RWBild-GA0000010.jpg"))));

    // Nothing to save: the box names no folder.
    dialogs.expectMessage(QString(), kSavedCaption);
    // An empty set writes nothing and returns 0. It also removes the file written above, and the
    // message names no folder.
    EXPECT_EQ(SaveResidualPhotos(session, ResidualPhotoSet{QStringLiteral("GA000001"), {}, false}, folder), 0);
    EXPECT_FALSE(QFile::exists(QDir(folder).filePath(QStringLiteral("RWBild-GA0000010.jpg"))));
}

}  // namespace
