#pragma once

// JPEG pictures for tests that must tell orientations apart: four solid
// quarters, their corners checked after lossy coding, and an EXIF
// orientation block put in front of a JPEG as cameras put it.

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <cstdlib>

namespace zav::test::jpegfixtures {

inline const QRgb kRed = qRgb(255, 0, 0);
inline const QRgb kGreen = qRgb(0, 255, 0);
inline const QRgb kBlue = qRgb(0, 0, 255);
inline const QRgb kWhite = qRgb(255, 255, 255);

// Four solid quarters, red | green over blue | white: enough to tell every
// mirror and rotation apart after lossy coding.
inline QImage quarters(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(0, 0, width / 2, height / 2, QColor(kRed));
    p.fillRect(width / 2, 0, width - width / 2, height / 2, QColor(kGreen));
    p.fillRect(0, height / 2, width / 2, height - height / 2, QColor(kBlue));
    p.fillRect(width / 2, height / 2, width - width / 2, height - height / 2, QColor(kWhite));
    return image;
}

// The picture with a camera sensor's noise of +-`amplitude`, so that it has
// a camera photo's entropy: damage lands in real picture data, decoding
// takes a photo's time.
inline QImage withNoise(QImage image, int amplitude, quint32 seed)
{
    QRandomGenerator random{seed};
    for (int y = 0; y < image.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int n = int(random.bounded(2 * amplitude)) - amplitude;
            row[x] = qRgb(qBound(0, qRed(row[x]) + n, 255), qBound(0, qGreen(row[x]) + n, 255),
                          qBound(0, qBlue(row[x]) + n, 255));
        }
    }
    return image;
}

inline bool near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) < 40 && std::abs(qGreen(a) - qGreen(b)) < 40
        && std::abs(qBlue(a) - qBlue(b)) < 40;
}

struct Corners {
    QRgb topLeft, topRight, bottomLeft, bottomRight;
};

// The colours a little inside each corner, where JPEG's blocks are solid.
inline void expectCorners(const QImage& image, const Corners& want)
{
    const int r = image.width() - 1 - image.width() / 8, b = image.height() - 1 - image.height() / 8;
    const int l = image.width() / 8, t = image.height() / 8;
    EXPECT_TRUE(near(image.pixel(l, t), want.topLeft)) << "top left " << std::hex << image.pixel(l, t);
    EXPECT_TRUE(near(image.pixel(r, t), want.topRight)) << "top right " << std::hex << image.pixel(r, t);
    EXPECT_TRUE(near(image.pixel(l, b), want.bottomLeft)) << "bottom left " << std::hex << image.pixel(l, b);
    EXPECT_TRUE(near(image.pixel(r, b), want.bottomRight)) << "bottom right " << std::hex << image.pixel(r, b);
}

// The corners of quarters() as a viewer shows a picture stored with the
// EXIF `orientation` (1 to 8).
inline Corners uprightCorners(int orientation)
{
    switch (orientation) {
    case 2: return {kGreen, kRed, kWhite, kBlue};
    case 3: return {kWhite, kBlue, kGreen, kRed};
    case 4: return {kBlue, kWhite, kRed, kGreen};
    case 5: return {kRed, kBlue, kGreen, kWhite};
    case 6: return {kBlue, kRed, kWhite, kGreen};
    case 7: return {kWhite, kGreen, kBlue, kRed};
    case 8: return {kGreen, kWhite, kRed, kBlue};
    default: return {kRed, kGreen, kBlue, kWhite};
    }
}

// The JPEG with an EXIF block holding only an orientation, placed behind the
// start marker as cameras place it.
inline QByteArray withOrientation(const QByteArray& jpeg, int orientation, bool bigEndian)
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

}  // namespace zav::test::jpegfixtures
