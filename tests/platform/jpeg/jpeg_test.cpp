/*
 * Tests the JPEG module's decoding, scaled decoding, header reading, EXIF orientation, encoding
 * and file resizing by feeding it pictures from the module's own encoder, Qt's writer and libjpeg
 * driven directly, then checking sizes, corner colours and the German error messages. Most inputs
 * start from the four-colour `quarters` fixture and are altered byte by byte at well-known JPEG
 * markers, such as frame headers, quantisation tables, scan starts and the end marker, to make
 * damaged, foreign or unsupported files. Many cases are run through several decode entry points,
 * so each one must reach the same result or the same message.
 */
#include "platform/jpeg/jpeg.h"
#include "support/jpegfixtures.h"
#include "support/libjpegwriter.h"
#include "support/scratchfolder.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

using zav::jpeg::decode;
using zav::jpeg::decodeScaled;
using zav::jpeg::decodeToWidth;
using zav::jpeg::encode;
using zav::jpeg::JpegError;
using zav::jpeg::readSize;
using zav::jpeg::ResizeJpegFile;
using namespace zav::test::jpegfixtures;

namespace {

// A JPEG written by libjpeg directly from raw samples, for the colour spaces
// and modes our encoder does not write.
QByteArray libjpegFile(const std::vector<unsigned char>& samples, int width, int height, J_COLOR_SPACE space,
                       int components, bool progressive, bool arithmetic = false)
{
    // Every row is copied out of the caller's interleaved sample buffer, so `samples` must hold at
    // least width × height × components bytes in row-major order.
    return zav::test::libjpegWrite(width, height, {space, components, 95, progressive, arithmetic},
                                   [&](int y, unsigned char* row) {
                                       // For example, 48 pixels of RGB give a stride of 144 bytes,
                                       // and row y starts at byte y × 144.
                                       const std::size_t stride = std::size_t(width) * std::size_t(components);
                                       std::copy_n(samples.data() + std::size_t(y) * stride, stride, row);
                                   });
}

std::vector<unsigned char> rgbSamples(const QImage& image)
{
    std::vector<unsigned char> s;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb px = image.pixel(x, y);
            // Pixels are appended row by row as interleaved R, G, B bytes, which is the layout
            // `libjpegFile` expects for JCS_RGB with three components.
            s.insert(s.end(), {uchar(qRed(px)), uchar(qGreen(px)), uchar(qBlue(px))});
        }
    return s;
}

// The first luminance quantisation value, which tells the quality a file was written at.
int firstLuminanceQuantValue(const QByteArray& jpeg)
{
    // Only the header is read: after `jpeg_read_header` the tables from the DQT segments are
    // filled. If table 0 is missing, the function gives -1 and does not fail.
    jpeg_decompress_struct d{};
    jpeg_error_mgr err{};
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size());
    jpeg_read_header(&d, TRUE);
    // Entry 0 of table 0 is the DC step of the luminance table. With libjpeg's scaling at quality
    // 90 (factor 200 − 2·90 = 20), the standard value 16 becomes (16·20 + 50) / 100 = 3.
    const int value = d.quant_tbl_ptrs[0] ? d.quant_tbl_ptrs[0]->quantval[0] : -1;
    jpeg_destroy_decompress(&d);
    return value;
}

QByteArray pngBytes()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A real PNG of the fixture picture, used as well-formed data that is not a JPEG.
    quarters(32, 32).save(&buffer, "PNG");
    return bytes;
}

QByteArray randomBytes()
{
    // A fixed seed makes the 4096 bytes the same on every run.
    QRandomGenerator random(17);
    QByteArray bytes(4096, Qt::Uninitialized);
    for (char& c : bytes)
        c = char(random.bounded(256));
    bytes[0] = 0x42;  // so the test does not depend on the seed giving FF D8
    return bytes;
}

TEST(JpegTest, EncodedPictureDecodesToItsSizeAndColours)
{
    const QByteArray jpeg = encode(quarters(64, 48));
    ASSERT_GT(jpeg.size(), 4);
    // A JPEG starts with the SOI marker FF D8, followed by the FF of the next marker, and ends
    // with the EOI marker FF D9.
    EXPECT_EQ(jpeg.left(3), QByteArray("\xFF\xD8\xFF", 3));
    EXPECT_EQ(jpeg.right(2), QByteArray("\xFF\xD9", 2));
    EXPECT_EQ(firstLuminanceQuantValue(jpeg), 3);  // quality 90
    EXPECT_EQ(readSize(jpeg), QSize(64, 48));
    const QImage image = decode(jpeg);
    EXPECT_EQ(image.size(), QSize(64, 48));
    // Whatever the source colour space, decoding gives 32-bit RGB.
    EXPECT_EQ(image.format(), QImage::Format_RGB32);
    expectCorners(image, {kRed, kGreen, kBlue, kWhite});
}

TEST(JpegTest, DecodesPicturesOfOtherWriters)
{
    // The same picture comes from several writers, and every one must decode to the same corner
    // colours.
    const QImage rgb = quarters(48, 32);
    QByteArray qtWritten;
    {
        QBuffer buffer(&qtWritten);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(90);
        ASSERT_TRUE(writer.write(rgb)) << writer.errorString().toStdString();
    }
    // One grey sample of value 200 per pixel, for a single-component file.
    const std::vector<unsigned char> grey(48 * 32, 200);
    // Adobe's convention, as Photoshop writes CMYK: the values stored inverted.
    std::vector<unsigned char> cmyk;
    for (int i = 0; i < 48 * 32; ++i)
        cmyk.insert(cmyk.end(), {255, 0, 0, 255});  // C 0, M 100 %, Y 100 %, K 0: red

    struct Case {
        const char* name;
        QByteArray jpeg;
        Corners want;
    } cases[] = {
        {"Qt's writer", qtWritten, {kRed, kGreen, kBlue, kWhite}},
        {"progressive", libjpegFile(rgbSamples(rgb), 48, 32, JCS_RGB, 3, true), {kRed, kGreen, kBlue, kWhite}},
        {"grey", libjpegFile(grey, 48, 32, JCS_GRAYSCALE, 1, false), {qRgb(200, 200, 200), qRgb(200, 200, 200),
                                                                       qRgb(200, 200, 200), qRgb(200, 200, 200)}},
        {"CMYK", libjpegFile(cmyk, 48, 32, JCS_CMYK, 4, false), {kRed, kRed, kRed, kRed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = decode(c.jpeg);
        EXPECT_EQ(image.size(), QSize(48, 32));
        expectCorners(image, c.want);
        // A quarter-size scaled decode must keep the same corner colours, so the scaling path also
        // handles every colour space.
        expectCorners(decodeScaled(c.jpeg, QSize(12, 8)), c.want);
    }
}

TEST(JpegTest, ScaledDecodeGivesExactlyTheAskedSize)
{
    const QByteArray landscape = encode(quarters(1600, 1200));
    const QByteArray portrait = encode(quarters(1200, 1600));
    struct Case {
        QSize asked;
    } cases[] = {{{100, 75}}, {{100, 100}}, {{199, 1}}, {{800, 600}}, {{800, 800}}, {{1600, 1200}}, {{2000, 1500}}};
    for (const Case& c : cases) {
        // The trace key packs the size as width·10000 + height; 800 × 600 shows as 8000600.
        SCOPED_TRACE(c.asked.width() * 10000 + c.asked.height());
        const QImage image = decodeScaled(landscape, c.asked);
        EXPECT_EQ(image.size(), c.asked);
        // Corners are checked only when the picture is more than 8 pixels high, since a strip like
        // 199 × 1 has no distinct quarters.
        if (c.asked.height() > 8)
            expectCorners(image, {kRed, kGreen, kBlue, kWhite});
    }
    EXPECT_EQ(decodeToWidth(landscape, 100).size(), QSize(100, 75));
    // Width 100 keeps the aspect: 1600·100/1200 = 133.3 rounds to 133.
    EXPECT_EQ(decodeToWidth(portrait, 100).size(), QSize(100, 133));
    // 3·100/4000 = 0.075 would round to 0; the expected height is at least 1.
    EXPECT_EQ(decodeToWidth(encode(quarters(4000, 3)), 100).size(), QSize(100, 1));

    // A zero or negative dimension must be refused with a message naming both numbers.
    for (const QSize bad : {QSize(0, 600), QSize(800, -1)}) {
        try {
            decodeScaled(landscape, bad);
            ADD_FAILURE() << "no error";
        } catch (const JpegError& e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("Die Bildgröße %1 × %2 ist ungültig.").arg(bad.width()).arg(bad.height()));
        }
    }
}

TEST(JpegTest, DamagedOrForeignDataIsAnErrorAndTheNextPictureDecodes)
{
    const QByteArray good = encode(quarters(320, 240));
    QByteArray huge = good;  // the frame header claims 65000 x 65000 pixels
    // The first SOF0 marker (FF C0) is the baseline frame header; after the marker come the length
    // (2 bytes), the precision (1), the height (2) and the width (2).
    const qsizetype frame = huge.indexOf(QByteArray("\xFF\xC0", 2));
    ASSERT_GT(frame, 0);
    for (const int at : {5, 7})
        huge[frame + at] = char(0xFD), huge[frame + at + 1] = char(0xE8);
    QByteArray paddedBeforeEnd = good;
    // Three zero bytes go just before the two-byte EOI marker.
    paddedBeforeEnd.insert(paddedBeforeEnd.size() - 2, QByteArray(3, '\0'));

    struct Case {
        const char* name;
        QByteArray data;
        QString message;
    } cases[] = {
        {"empty", QByteArray(), QStringLiteral("Die Bilddaten sind kein JPEG-Bild.")},
        {"PNG", pngBytes(), QStringLiteral("Die Bilddaten sind kein JPEG-Bild.")},
        {"random bytes", randomBytes(), QStringLiteral("Die Bilddaten sind kein JPEG-Bild.")},
        {"truncated in the pixels", good.left(good.size() / 2), QStringLiteral("Das JPEG-Bild ist unvollständig.")},
        {"truncated in the header", good.left(40), QStringLiteral("Das JPEG-Bild ist unvollständig.")},
        {"too large", huge, QStringLiteral("Das JPEG-Bild ist zu groß (65000 × 65000 Pixel).")},
        {"stray bytes in the pixels", good.left(good.size() / 2) + QByteArray("\xFF\xD0\xFF\xD0", 4) + good.mid(good.size() / 2),
         QStringLiteral("Das JPEG-Bild ist beschädigt (Corrupt JPEG data: premature end of data segment).")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each bad input goes through `decode`, `decodeScaled` and `decodeToWidth`, and every one
        // must throw the same message.
        for (int way = 0; way < 3; ++way) {
            try {
                if (way == 0)
                    decode(c.data);
                else if (way == 1)
                    decodeScaled(c.data, QSize(40, 30));
                else
                    decodeToWidth(c.data, 100);
                ADD_FAILURE() << "no error, way " << way;
            } catch (const JpegError& e) {
                EXPECT_EQ(e.message(), c.message) << "way " << way;
                // `what()` must give the same text as `message()`, so callers that use only the
                // standard exception interface see it too.
                EXPECT_EQ(QString::fromStdString(e.what()), c.message);
            }
            // After every failure a good picture must still decode, so no failed call may leave
            // state behind that spoils the next one.
            EXPECT_EQ(decodeToWidth(good, 100).size(), QSize(100, 75));
        }
    }
    // Padding in front of the end marker, as some cameras write it, harms no pixel.
    expectCorners(decode(paddedBeforeEnd), {kRed, kGreen, kBlue, kWhite});
}

QByteArray progressiveOf(const QImage& image)
{
    return libjpegFile(rgbSamples(image), image.width(), image.height(), JCS_RGB, 3, true);
}

// The decoder judges by the pixels, not by the wording of libjpeg's warning.
TEST(JpegTest, DamageInThePictureDataIsRefusedHarmlessIrregularitiesAreNot)
{
    const QImage picture = withNoise(quarters(480, 360), 12, 5);
    const QByteArray good = encode(picture);
    const QByteArray progressive = progressiveOf(picture);
    // The first DQT marker (FF DB), where padding is later inserted between header segments.
    const qsizetype quant = good.indexOf(QByteArray("\xFF\xDB", 2));
    ASSERT_GT(quant, 0);
    // The last SOS marker (FF DA); cutting the file there drops the final progressive scan.
    const qsizetype lastScan = progressive.lastIndexOf(QByteArray("\xFF\xDA", 2));
    ASSERT_GT(lastScan, 0);

    QByteArray overwritten = good;  // as a faulty card or transfer leaves it
    {
        QRandomGenerator random(3);
        // 4000 bytes centred on the middle of the file are overwritten with seeded random values.
        for (qsizetype i = good.size() / 2 - 2000; i < good.size() / 2 + 2000; ++i)
            overwritten[i] = char(random.bounded(256));
    }
    // More than the decoder reads ahead as picture data, as a camera's fill or as damage.
    QByteArray garbageBeforeEnd = good;
    // 221 bytes of 0x5A are inserted in front of EOI; unlike the zero and FF fill below, this must
    // be reported as damage.
    garbageBeforeEnd.insert(good.size() - 2, QByteArray(221, '\x5A'));
    QByteArray fillBeforeEnd = good;
    // The same length, 110 + 111 = 221 bytes, but made of zeros and FF bytes, must decode without
    // error.
    fillBeforeEnd.insert(good.size() - 2, QByteArray(110, '\0') + QByteArray(111, '\xFF'));

    const struct Case {
        const char* name;
        QByteArray data;
        QString message;  // empty: decodes; else the message or, open at its end, how it begins
    } cases[] = {
        {"overwritten in the middle", overwritten, QStringLiteral("Das JPEG-Bild ist beschädigt (")},
        {"other bytes in front of the end marker", garbageBeforeEnd,
         QStringLiteral("Das JPEG-Bild ist beschädigt (Corrupt JPEG data: ")},
        {"truncated in the pixels", good.left(good.size() * 2 / 3), QStringLiteral("Das JPEG-Bild ist unvollständig.")},
        {"progressive, ends before its last scan", progressive.left(lastScan),
         QStringLiteral("Das JPEG-Bild ist unvollständig.")},
        {"two padding bytes between header segments",
         good.left(quant) + QByteArray("\0\0", 2) + good.mid(quant), QString()},
        {"fill in front of the end marker", fillBeforeEnd, QString()},
        {"no end marker", good.left(good.size() - 2), QString()},
        {"progressive without an end marker", progressive.left(progressive.size() - 2), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int way = 0; way < 2; ++way) {
            try {
                // Only the full decode and the scaled decode are tried here, at a quarter of 480 ×
                // 360.
                const QImage image = way == 0 ? decode(c.data) : decodeScaled(c.data, QSize(120, 90));
                EXPECT_TRUE(c.message.isEmpty()) << "decoded, way " << way;
                expectCorners(image, {kRed, kGreen, kBlue, kWhite});
            } catch (const JpegError& e) {
                // A wanted message ending in "(" or a space is a prefix; the actual text must
                // start with it and close with ")." around libjpeg's own wording.
                if (c.message.endsWith(u'(') || c.message.endsWith(u' '))
                    EXPECT_TRUE(e.message().startsWith(c.message) && e.message().endsWith(QStringLiteral(")."))) << e.what();
                else
                    EXPECT_EQ(e.message(), c.message) << "way " << way;
            }
        }
    }
}

// Every failure of libjpeg says in German what kind it is.
TEST(JpegTest, FormsTheLibraryCannotDecodeHaveTheirOwnMessages)
{
    const QByteArray good = encode(quarters(64, 48));
    const qsizetype frame = good.indexOf(QByteArray("\xFF\xC0", 2));
    ASSERT_GT(frame, 0);
    QByteArray twelveBit = good;
    // Byte 4 after the SOF0 marker is the sample precision; changing 8 to 12 makes a 12-bit frame.
    twelveBit[frame + 4] = 12;  // sample precision
    QByteArray lossless = good;
    // Turning the marker byte to C3 makes the frame header SOF3, the lossless process.
    lossless[frame + 1] = char(0xC3);
    QByteArray hierarchical = good;
    // C5 is SOF5, a differential frame of the hierarchical process.
    hierarchical[frame + 1] = char(0xC5);
    const struct Case {
        const char* name;
        QByteArray data;
        QString message;
    } cases[] = {
        {"12 bit", twelveBit,
         QStringLiteral("Das JPEG-Bild ist mit 12 Bit je Farbwert gespeichert; das wird nicht unterstützt.")},
        {"lossless", lossless,
         QStringLiteral("Das JPEG-Bild ist verlustfrei komprimiert (Lossless-JPEG); das wird nicht unterstützt.")},
        {"hierarchical", hierarchical,
         QStringLiteral("Das JPEG-Bild ist hierarchisch komprimiert; das wird nicht unterstützt.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int way = 0; way < 2; ++way) {
            try {
                // Both the header-only `readSize` and the full `decode` must refuse these forms
                // with the same message.
                way == 0 ? (void)readSize(c.data) : (void)decode(c.data);
                ADD_FAILURE() << "no error, way " << way;
            } catch (const JpegError& e) {
                EXPECT_EQ(e.message(), c.message);
            }
        }
    }

    // Arithmetic coding: decoded where the library has it, its own message where not.
    const QImage image = quarters(64, 48);
    const QByteArray arithmetic = libjpegFile(rgbSamples(image), 64, 48, JCS_RGB, 3, false, true);
#ifdef D_ARITH_CODING_SUPPORTED
    expectCorners(decode(arithmetic), {kRed, kGreen, kBlue, kWhite});
#else
    try {
        decode(arithmetic);
        ADD_FAILURE() << "no error";
    } catch (const JpegError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Das JPEG-Bild ist arithmetisch kodiert; das wird nicht unterstützt."));
    }
#endif
}

// A progressive decode keeps every coefficient; the estimate from the header
// says so before anything is decoded.
TEST(JpegTest, TheHeaderTellsWhatADecodeNeeds)
{
    const QImage picture = quarters(800, 600);
    const zav::jpeg::HeaderInfo baseline = zav::jpeg::readHeaderInfo(encode(picture));
    const zav::jpeg::HeaderInfo progressive = zav::jpeg::readHeaderInfo(progressiveOf(picture));
    EXPECT_EQ(baseline.coefficientBytes, 0);
    // every block of the luminance at least, 2 bytes per coefficient
    EXPECT_GE(progressive.coefficientBytes, 100LL * 75 * 64 * 2);
    EXPECT_EQ(progressive.size, QSize(800, 600));
    // The full RGB32 picture at 4 bytes per pixel: 1920000 bytes.
    const qint64 full = 800LL * 600 * 4;
    EXPECT_GE(baseline.decodeBytes(), full);
    EXPECT_LT(baseline.decodeBytes(QSize(100, 75)), full);
    // A progressive decode must budget for its kept coefficients even when the output is small.
    EXPECT_GE(progressive.decodeBytes(QSize(100, 75)), progressive.coefficientBytes);
    // Orientation 6 turns the picture a quarter, so `size` is the upright 600 × 800 while `stored`
    // keeps the encoded 800 × 600.
    const zav::jpeg::HeaderInfo turned = zav::jpeg::readHeaderInfo(withOrientation(encode(picture), 6, false));
    EXPECT_EQ(turned.orientation, 6);
    EXPECT_EQ(turned.size, QSize(600, 800));
    EXPECT_EQ(turned.stored, QSize(800, 600));
}

TEST(JpegTest, ExifOrientationTurnsThePictureUpright)
{
    const QByteArray plain = encode(quarters(48, 32));
    struct Case {
        int orientation;
        QSize size;
        Corners want;
    } cases[] = {
        {1, {48, 32}, {kRed, kGreen, kBlue, kWhite}},   {2, {48, 32}, {kGreen, kRed, kWhite, kBlue}},
        {3, {48, 32}, {kWhite, kBlue, kGreen, kRed}},   {4, {48, 32}, {kBlue, kWhite, kRed, kGreen}},
        {5, {32, 48}, {kRed, kBlue, kGreen, kWhite}},   {6, {32, 48}, {kBlue, kRed, kWhite, kGreen}},
        {7, {32, 48}, {kWhite, kGreen, kBlue, kRed}},   {8, {32, 48}, {kGreen, kWhite, kRed, kBlue}},
        {9, {48, 32}, {kRed, kGreen, kBlue, kWhite}},  // not a valid value: left as stored
    };
    for (const Case& c : cases) {
        for (const bool bigEndian : {false, true}) {
            // The trace key is orientation·10 + byte order, so 61 means orientation 6 written
            // big-endian.
            SCOPED_TRACE(c.orientation * 10 + bigEndian);
            const QByteArray jpeg = withOrientation(plain, c.orientation, bigEndian);
            EXPECT_EQ(readSize(jpeg), c.size);
            const QImage image = decode(jpeg);
            EXPECT_EQ(image.size(), c.size);
            expectCorners(image, c.want);
            // Half size is taken after orientation, for example 16 × 24 for the turned cases.
            const QImage half = decodeScaled(jpeg, c.size / 2);
            EXPECT_EQ(half.size(), c.size / 2);
            expectCorners(half, c.want);
            // For 48 × 32, width 16 gives 16·32/48 = 10.67, which rounds to 11; for 32 × 48 it
            // gives 24.
            EXPECT_EQ(decodeToWidth(jpeg, 16).size(), QSize(16, qRound(16.0 * c.size.height() / c.size.width())));
        }
    }
    // An EXIF block whose directory lies beyond its end is ignored, not read past.
    QByteArray broken = withOrientation(plain, 6, false);
    // The index skips SOI (2 bytes), the APP1 marker and length (4), the EXIF header (6), and the
    // TIFF byte order and magic (4), to land on the first byte of the little-endian IFD0 offset.
    broken[2 + 4 + 6 + 4] = char(0x70);  // IFD0 offset 0x70, the block is shorter
    EXPECT_EQ(readSize(broken), QSize(48, 32));
    expectCorners(decode(broken), {kRed, kGreen, kBlue, kWhite});
}

TEST(JpegTest, EncodingANullImageIsAnError)
{
    try {
        encode(QImage());
        ADD_FAILURE() << "no error";
    } catch (const JpegError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Ein leeres Bild kann nicht als JPEG gespeichert werden."));
    }
}

TEST(JpegTest, ResizeJpegFileStretchesToTheGivenSizeAtQuality90)
{
    zav::test::Folder folder;
    const QString src = folder.write(QStringLiteral("NotScaled1.jpg"), encode(quarters(1600, 1200)));
    // The destination already holds other bytes, so each resize must replace the whole file.
    const QString dst = folder.write(QStringLiteral("ScaledWord1.jpg"), QByteArray("old content"));

    struct Case {
        int width, height;
    } cases[] = {{800, 600}, {800, 800}, {1600, 1200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width * 10000 + c.height);
        ResizeJpegFile(src, dst, c.width, c.height);
        const QByteArray written = folder.read(QStringLiteral("ScaledWord1.jpg"));
        EXPECT_EQ(readSize(written), QSize(c.width, c.height));
        // The value 3 shows the resized file was written at quality 90.
        EXPECT_EQ(firstLuminanceQuantValue(written), 3);
        expectCorners(decode(written), {kRed, kGreen, kBlue, kWhite});
    }
    // After three resizes, the folder must hold only the source and the destination, with no other
    // file left by the writes.
    EXPECT_EQ(folder.entries(), QStringList({QStringLiteral("NotScaled1.jpg"), QStringLiteral("ScaledWord1.jpg")}));
}

TEST(JpegTest, ResizeJpegFileFailuresSayWhatWentWrong)
{
    zav::test::Folder folder;
    const QString src = folder.write(QStringLiteral("a.jpg"), encode(quarters(160, 120)));
    const QString png = folder.write(QStringLiteral("b.jpg"), pngBytes());
    const QString missing = folder.at(QStringLiteral("fehlt.jpg"));
    // The parent folder does not exist, so the write must fail.
    const QString noFolder = folder.at(QStringLiteral("fehlt/c.jpg"));
    const QString dst = folder.at(QStringLiteral("d.jpg"));
    struct Case {
        QString src, dst;
        int width, height;
        QString message;
    } cases[] = {
        {missing, dst, 80, 60, QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden.").arg(missing)},
        {png, dst, 80, 60,
         QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden: Die Bilddaten sind kein JPEG-Bild.").arg(png)},
        {src, noFolder, 80, 60, QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden.").arg(noFolder)},
        {src, dst, 0, 60, QStringLiteral("Die Bildgröße 0 × 60 ist ungültig.")},
    };
    for (const Case& c : cases) {
        // The wanted message doubles as the trace label.
        SCOPED_TRACE(c.message.toStdString());
        try {
            ResizeJpegFile(c.src, c.dst, c.width, c.height);
            ADD_FAILURE() << "no error";
        } catch (const JpegError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
    // None of the failing cases may create the destination file.
    EXPECT_FALSE(folder.exists(QStringLiteral("d.jpg")));
}

}  // namespace
