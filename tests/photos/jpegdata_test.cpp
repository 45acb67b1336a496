/*
 * Tests the JPEG helpers against hand-built byte strings, generated images and a temporary picture
 * table. Marker search is checked on byte views, and loading is checked from raw bytes, from a
 * table's BLOB field row by row, and from files on disk. Saving is checked to write back exactly
 * the bytes a photo was loaded from. The helpers build a camera-like JPEG with an inserted EXIF
 * segment, a PNG and random bytes, so that each loader meets valid, foreign and truncated input.
 */
#include "photos/jpegdata.h"
#include "platform/db/database.h"
#include "platform/db/schema.h"
#include "platform/db/table.h"
#include "platform/jpeg/jpeg.h"
#include "support/scratchfolder.h"
#include "support/tempbase.h"

#include <QBuffer>
#include <QPainter>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <optional>

using zav::db::Database;
using zav::db::DbError;
using zav::db::Table;
using zav::jpeg::JpegError;
using zav::photos::FindJpegEndMarker;
using zav::photos::FindJpegStartMarker;
using zav::photos::JpegPhoto;
using zav::photos::LoadJpegFile;
using zav::photos::LoadJpegFromBlobField;
using zav::photos::LoadJpegFromBytes;

namespace {

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

TEST(JpegMarkerTest, FindsTheFirstStartAndTheLastEndMarker)
{
    // `buffer` holds more bytes than the search may look at: `count` of them.
    struct Case {
        const char* name;
        QByteArray buffer;
        qsizetype count;
        // Expected offsets, with -1 for not found; `end` is the index just past the D9 of the last
        // FF D9 pair, so for FF D8 00 FF D9 00 FF D9 00 it is 8, not 5.
        qsizetype start, end;
    } cases[] = {
        {"stream with two bytes behind it", hex("FFD8FFE000104A46FFD90000"), 12, 0, 10},
        {"one byte in front", hex("00FFD8FFD9"), 5, 1, 5},
        {"FF in front of the start marker", hex("FFFFD8FFD9"), 5, 1, 5},
        {"end marker twice", hex("FFD800FFD900FFD900"), 9, 0, 8},
        {"embedded preview stays inside", hex("FFD8AAFFD8BBFFD9CCFFD9DD"), 12, 0, 11},
        {"last byte FF, D9 beyond count", hex("FFD81234FFD9"), 5, 0, -1},
        {"FF D8 cut by count", hex("00FFD8"), 2, -1, -1},
        {"no markers", hex("0102030405"), 5, -1, -1},
        {"D8 FF is no marker", hex("D8FFD9FF"), 4, -1, 3},
        {"count 1", hex("FFD8"), 1, -1, -1},
        {"count 0", QByteArray(), 0, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The view ends at `count`, so in "last byte FF, D9 beyond count" the search sees FF D8 12
        // 34 FF and must report no end marker even though the buffer holds one.
        const QByteArrayView data = QByteArrayView(c.buffer).first(c.count);
        EXPECT_EQ(FindJpegStartMarker(data), c.start);
        EXPECT_EQ(FindJpegEndMarker(data), c.end);
    }
    // the cut of the first case: the first ten bytes
    const QByteArray value = hex("FFD8FFE000104A46FFD90000");
    // With start 0 and end 10, mid(0, 10) keeps the stream through its end marker and drops the
    // two trailing zero bytes.
    EXPECT_EQ(value.mid(FindJpegStartMarker(value), FindJpegEndMarker(value) - FindJpegStartMarker(value)),
              hex("FFD8FFE000104A46FFD9"));
}

QImage picture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(30, 90, 200));
    // The temporary QPainter is destroyed at the end of this statement, which ends painting before
    // the image is returned; the yellow quarter keeps the picture from being one flat colour.
    QPainter(&image).fillRect(0, 0, width / 2, height / 2, Qt::yellow);
    return image;
}

// A camera-like file: EXIF with orientation 6 (stored 160 x 120, shown
// 120 x 160) behind the start marker, and bytes behind the end marker.
QByteArray cameraJpeg()
{
    const QByteArray plain = zav::jpeg::encode(picture(160, 120));
    // The TIFF block is 26 bytes, so the payload with its six-byte "Exif" header is 32 bytes.
    const QByteArray tiff = hex("49492A0008000000" "0100" "120103000100000006000000" "00000000");
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray app1 = hex("FFE1");
    app1 += char(0);
    // The segment length is big-endian and counts its own two bytes: 32 + 2 = 34, which fits in
    // the low byte as long as the payload stays under 254 bytes.
    app1 += char(payload.size() + 2);
    // The APP1 segment goes right after the two-byte start marker, and five zero bytes follow the
    // end marker.
    return plain.left(2) + app1 + payload + plain.mid(2) + QByteArray(5, '\0');
}

QByteArray pngBytes()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture(16, 16).save(&buffer, "PNG");
    return bytes;
}

QByteArray randomBytes()
{
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    QRandomGenerator random(3);
    QByteArray bytes(2000, Qt::Uninitialized);
    for (char& c : bytes)
        c = char(random.bounded(256));
    // The data cannot begin with 0xFF, so it never starts with a start marker.
    bytes[0] = 0x11;
    return bytes;
}

class JpegDataTest : public ::testing::Test {
protected:
    zav::test::TempBase base;
    // Members are built in declaration order, so `base` exists before `db` opens its main
    // database.
    Database db{base.mainDb()};
};

TEST_F(JpegDataTest, BlobFieldsLoadOrFailRowByRowAndTheNextRowStillLoads)
{
    const QByteArray camera = cameraJpeg();
    const QByteArray good = zav::jpeg::encode(picture(64, 48));
    struct Case {
        const char* name;
        QVariant stored;
        QSize size;         // when it loads
        QString error;      // when it does not
    } cases[] = {
        {"empty", QByteArray(""), QSize(0, 0), {}},
        {"NULL", QVariant(), QSize(0, 0), {}},
        {"camera photo", camera, QSize(120, 160), {}},
        {"PNG", pngBytes(), {}, QStringLiteral("Die Bilddaten sind kein JPEG-Bild.")},
        {"random bytes", randomBytes(), {}, QStringLiteral("Die Bilddaten sind kein JPEG-Bild.")},
        {"truncated", camera.left(camera.size() / 2), {}, QStringLiteral("Das JPEG-Bild ist unvollständig.")},
        {"after the failures", good, QSize(64, 48), {}},
    };
    zav::db::CreateConnectionTables(db);
    int id = 0;
    // Ids run from 1 in case order, and the table is ordered by BildID, so the cursor meets the
    // rows in the order of `cases`.
    for (const Case& c : cases)
        db.exec(QStringLiteral("INSERT INTO tblBilderBLOB2ktmp (BildID, BildBLOB, Ganummer) VALUES (?, ?, 'G-1')"),
                {++id, c.stored});
    Table table(db, QStringLiteral("temp.tblBilderBLOB2ktmp"));
    table.setIndexFieldNames(QStringLiteral("BildID"));
    table.open();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Width 0 keeps the stored size; width 60 scales to height qRound(60 * h / w): 80 for the
        // 120 x 160 camera photo, 45 for the 64 x 48 picture.
        for (const int width : {0, 60}) {
            try {
                const JpegPhoto photo = LoadJpegFromBlobField(table, QStringLiteral("BildBLOB"), width);
                EXPECT_TRUE(c.error.isEmpty()) << "loaded, expected " << c.error.toStdString();
                EXPECT_EQ(photo.size, c.size);
                // The stored bytes come back unchanged, EXIF and trailing bytes included; NULL
                // reads as an empty array.
                EXPECT_EQ(photo.bytes, c.stored.toByteArray());
                if (c.size.isEmpty())
                    EXPECT_TRUE(photo.image.isNull());
                else if (width == 0)
                    EXPECT_EQ(photo.image.size(), c.size);
                else
                    EXPECT_EQ(photo.image.size(), QSize(60, qRound(60.0 * c.size.height() / c.size.width())));
            } catch (const JpegError& e) {
                EXPECT_EQ(e.message(), c.error);
            }
        }
        // The cursor moves on after a failed row too, so "after the failures" shows that an error
        // leaves the next row loadable.
        table.next();
    }
    table.first();
    // An unknown field name raises a database error, not a JPEG error.
    EXPECT_THROW(LoadJpegFromBlobField(table, QStringLiteral("Bild"), 0), DbError);
}

TEST(JpegPhotoTest, SavingWritesTheStoredBytesUnchanged)
{
    zav::test::Folder folder;
    const QByteArray camera = cameraJpeg();
    // The file already holds other content, so the later checks show that each save replaces it
    // completely.
    const QString file = folder.write(QStringLiteral("Bild_0.jpg"), QByteArray("an older, longer picture file"));

    LoadJpegFromBytes(camera).saveToFile(file);
    EXPECT_EQ(folder.read(QStringLiteral("Bild_0.jpg")), camera);  // EXIF and trailing bytes kept

    const JpegPhoto empty = LoadJpegFromBytes(QByteArray());
    EXPECT_EQ(empty.width(), 0);
    EXPECT_EQ(empty.height(), 0);
    // Saving an empty photo leaves an empty file rather than the previous bytes.
    empty.saveToFile(file);
    EXPECT_EQ(folder.read(QStringLiteral("Bild_0.jpg")), QByteArray());

    const QString noFolder = folder.at(QStringLiteral("Druck/UB/Bild_0.jpg"));
    try {
        LoadJpegFromBytes(camera).saveToFile(noFolder);
        ADD_FAILURE() << "no error";
    } catch (const JpegError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden.").arg(noFolder));
    }
    EXPECT_EQ(folder.entries(), QStringList{QStringLiteral("Bild_0.jpg")});
}

TEST(JpegPhotoTest, LoadsFiles)
{
    zav::test::Folder folder;
    const QByteArray camera = cameraJpeg();
    const QString good = folder.write(QStringLiteral("IMG_0001.JPG"), camera);
    const QString broken = folder.write(QStringLiteral("IMG_0002.JPG"), camera.left(300));
    const QString missing = folder.at(QStringLiteral("IMG_0003.JPG"));

    const JpegPhoto photo = LoadJpegFile(good, 100);
    EXPECT_EQ(photo.bytes, camera);
    EXPECT_EQ(photo.size, QSize(120, 160));
    // Scaled to width 100, the shown 120 x 160 photo becomes 100 x qRound(133.3) = 133.
    EXPECT_EQ(photo.image.size(), QSize(100, 133));

    struct Case {
        QString path, message;
    } cases[] = {
        {broken, QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden: Das JPEG-Bild ist unvollständig.").arg(broken)},
        {missing, QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden.").arg(missing)},
    };
    for (const Case& c : cases) {
        try {
            LoadJpegFile(c.path);
            ADD_FAILURE() << "no error for " << c.path.toStdString();
        } catch (const JpegError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
}

}  // namespace
