#include "platform/jpeg/jpeg.h"
#include "support/scratchfolder.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <gtest/gtest.h>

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

namespace {

const QRgb kRed = qRgb(255, 0, 0);
const QRgb kGreen = qRgb(0, 255, 0);
const QRgb kBlue = qRgb(0, 0, 255);
const QRgb kWhite = qRgb(255, 255, 255);

// Four solid quarters, red | green over blue | white: enough to tell every
// mirror and rotation apart after lossy coding.
QImage quarters(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(0, 0, width / 2, height / 2, QColor(kRed));
    p.fillRect(width / 2, 0, width - width / 2, height / 2, QColor(kGreen));
    p.fillRect(0, height / 2, width / 2, height - height / 2, QColor(kBlue));
    p.fillRect(width / 2, height / 2, width - width / 2, height - height / 2, QColor(kWhite));
    return image;
}

bool near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) < 40 && std::abs(qGreen(a) - qGreen(b)) < 40
        && std::abs(qBlue(a) - qBlue(b)) < 40;
}

struct Corners {
    QRgb topLeft, topRight, bottomLeft, bottomRight;
};

// The colours a little inside each corner, where JPEG's blocks are solid.
void expectCorners(const QImage& image, const Corners& want)
{
    const int r = image.width() - 1 - image.width() / 8, b = image.height() - 1 - image.height() / 8;
    const int l = image.width() / 8, t = image.height() / 8;
    EXPECT_TRUE(near(image.pixel(l, t), want.topLeft)) << "top left " << std::hex << image.pixel(l, t);
    EXPECT_TRUE(near(image.pixel(r, t), want.topRight)) << "top right " << std::hex << image.pixel(r, t);
    EXPECT_TRUE(near(image.pixel(l, b), want.bottomLeft)) << "bottom left " << std::hex << image.pixel(l, b);
    EXPECT_TRUE(near(image.pixel(r, b), want.bottomRight)) << "bottom right " << std::hex << image.pixel(r, b);
}

// A JPEG written by libjpeg directly from raw samples, for the colour spaces
// and modes our encoder does not write.
QByteArray libjpegFile(const std::vector<unsigned char>& samples, int width, int height, J_COLOR_SPACE space,
                       int components, bool progressive)
{
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = JDIMENSION(width);
    c.image_height = JDIMENSION(height);
    c.input_components = components;
    c.in_color_space = space;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 95, TRUE);
    if (progressive)
        jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        auto* row = const_cast<unsigned char*>(samples.data() + c.next_scanline * width * components);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
    std::free(out);
    return bytes;
}

std::vector<unsigned char> rgbSamples(const QImage& image)
{
    std::vector<unsigned char> s;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb px = image.pixel(x, y);
            s.insert(s.end(), {uchar(qRed(px)), uchar(qGreen(px)), uchar(qBlue(px))});
        }
    return s;
}

// The first luminance quantisation value, which tells the quality a file was written at.
int firstLuminanceQuantValue(const QByteArray& jpeg)
{
    jpeg_decompress_struct d{};
    jpeg_error_mgr err{};
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size());
    jpeg_read_header(&d, TRUE);
    const int value = d.quant_tbl_ptrs[0] ? d.quant_tbl_ptrs[0]->quantval[0] : -1;
    jpeg_destroy_decompress(&d);
    return value;
}

// The JPEG with an EXIF block holding only an orientation, placed behind the
// start marker as cameras place it.
QByteArray withOrientation(const QByteArray& jpeg, int orientation, bool bigEndian)
{
    QByteArray tiff;
    const auto u16 = [&](int v) {
        if (bigEndian)
            tiff += char(v >> 8), tiff += char(v & 0xFF);
        else
            tiff += char(v & 0xFF), tiff += char(v >> 8);
    };
    const auto u32 = [&](int v) {
        if (bigEndian)
            u16(v >> 16), u16(v & 0xFFFF);
        else
            u16(v & 0xFFFF), u16(v >> 16);
    };
    tiff += bigEndian ? "MM" : "II";
    u16(42);
    u32(8);  // IFD0 follows the header
    u16(2);  // two entries: an unrelated one first
    u16(0x010F), u16(2), u32(4), tiff += QByteArray("ACME", 4);  // Make
    u16(0x0112), u16(3), u32(1), u16(orientation), u16(0);       // Orientation
    u32(0);                                                      // no IFD1
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xFF\xE1", 2);
    segment += char((payload.size() + 2) >> 8);
    segment += char((payload.size() + 2) & 0xFF);
    segment += payload;
    return jpeg.left(2) + segment + jpeg.mid(2);
}

QByteArray pngBytes()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    quarters(32, 32).save(&buffer, "PNG");
    return bytes;
}

QByteArray randomBytes()
{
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
    EXPECT_EQ(jpeg.left(3), QByteArray("\xFF\xD8\xFF", 3));
    EXPECT_EQ(jpeg.right(2), QByteArray("\xFF\xD9", 2));
    EXPECT_EQ(firstLuminanceQuantValue(jpeg), 3);  // quality 90
    EXPECT_EQ(readSize(jpeg), QSize(64, 48));
    const QImage image = decode(jpeg);
    EXPECT_EQ(image.size(), QSize(64, 48));
    EXPECT_EQ(image.format(), QImage::Format_RGB32);
    expectCorners(image, {kRed, kGreen, kBlue, kWhite});
}

TEST(JpegTest, DecodesPicturesOfOtherWriters)
{
    const QImage rgb = quarters(48, 32);
    QByteArray qtWritten;
    {
        QBuffer buffer(&qtWritten);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(90);
        ASSERT_TRUE(writer.write(rgb)) << writer.errorString().toStdString();
    }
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
        SCOPED_TRACE(c.asked.width() * 10000 + c.asked.height());
        const QImage image = decodeScaled(landscape, c.asked);
        EXPECT_EQ(image.size(), c.asked);
        if (c.asked.height() > 8)
            expectCorners(image, {kRed, kGreen, kBlue, kWhite});
    }
    EXPECT_EQ(decodeToWidth(landscape, 100).size(), QSize(100, 75));
    EXPECT_EQ(decodeToWidth(portrait, 100).size(), QSize(100, 133));
    EXPECT_EQ(decodeToWidth(encode(quarters(4000, 3)), 100).size(), QSize(100, 1));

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
    const qsizetype frame = huge.indexOf(QByteArray("\xFF\xC0", 2));
    ASSERT_GT(frame, 0);
    for (const int at : {5, 7})
        huge[frame + at] = char(0xFD), huge[frame + at + 1] = char(0xE8);
    QByteArray paddedBeforeEnd = good;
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
        {"no end marker", good.left(good.size() - 2), QStringLiteral("Das JPEG-Bild ist unvollständig.")},
        {"too large", huge, QStringLiteral("Das JPEG-Bild ist zu groß (65000 × 65000 Pixel).")},
        {"stray bytes in the pixels", good.left(good.size() / 2) + QByteArray("\xFF\xD0\xFF\xD0", 4) + good.mid(good.size() / 2),
         QStringLiteral("Das JPEG-Bild ist beschädigt (Corrupt JPEG data: premature end of data segment).")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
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
                EXPECT_EQ(QString::fromStdString(e.what()), c.message);
            }
            EXPECT_EQ(decodeToWidth(good, 100).size(), QSize(100, 75));
        }
    }
    // Padding in front of the end marker, as some cameras write it, harms no pixel.
    expectCorners(decode(paddedBeforeEnd), {kRed, kGreen, kBlue, kWhite});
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
            SCOPED_TRACE(c.orientation * 10 + bigEndian);
            const QByteArray jpeg = withOrientation(plain, c.orientation, bigEndian);
            EXPECT_EQ(readSize(jpeg), c.size);
            const QImage image = decode(jpeg);
            EXPECT_EQ(image.size(), c.size);
            expectCorners(image, c.want);
            const QImage half = decodeScaled(jpeg, c.size / 2);
            EXPECT_EQ(half.size(), c.size / 2);
            expectCorners(half, c.want);
            EXPECT_EQ(decodeToWidth(jpeg, 16).size(), QSize(16, qRound(16.0 * c.size.height() / c.size.width())));
        }
    }
    // An EXIF block whose directory lies beyond its end is ignored, not read past.
    QByteArray broken = withOrientation(plain, 6, false);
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
    const QString dst = folder.write(QStringLiteral("ScaledWord1.jpg"), QByteArray("old content"));

    struct Case {
        int width, height;
    } cases[] = {{800, 600}, {800, 800}, {1600, 1200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width * 10000 + c.height);
        ResizeJpegFile(src, dst, c.width, c.height);
        const QByteArray written = folder.read(QStringLiteral("ScaledWord1.jpg"));
        EXPECT_EQ(readSize(written), QSize(c.width, c.height));
        EXPECT_EQ(firstLuminanceQuantValue(written), 3);
        expectCorners(decode(written), {kRed, kGreen, kBlue, kWhite});
    }
    EXPECT_EQ(folder.entries(), QStringList({QStringLiteral("NotScaled1.jpg"), QStringLiteral("ScaledWord1.jpg")}));
}

TEST(JpegTest, ResizeJpegFileFailuresSayWhatWentWrong)
{
    zav::test::Folder folder;
    const QString src = folder.write(QStringLiteral("a.jpg"), encode(quarters(160, 120)));
    const QString png = folder.write(QStringLiteral("b.jpg"), pngBytes());
    const QString missing = folder.at(QStringLiteral("fehlt.jpg"));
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
        SCOPED_TRACE(c.message.toStdString());
        try {
            ResizeJpegFile(c.src, c.dst, c.width, c.height);
            ADD_FAILURE() << "no error";
        } catch (const JpegError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
    EXPECT_FALSE(folder.exists(QStringLiteral("d.jpg")));
}

}  // namespace
