#pragma once

// Photos with a camera photo's entropy, made at benchmark time: a 4000 x 3000
// scene (gradient sky, 300 shapes) with sensor noise, at JPEG quality 92, about
// 3 to 5 MB as cameras write them. Flat or zero-filled data decodes and stores
// several times faster than real photos and would flatter every figure.

#include "platform/jpeg/jpeg.h"

#include <QByteArray>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>

namespace zav::bench {

// A camera sensor's noise of -8..7 on every channel, the same for a seed.
inline void AddSensorNoise(QImage& image, int seed)
{
    quint32 state = quint32(seed) * 2654435761u + 12345u;
    for (int y = 0; y < image.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            const int n = int((state >> 24) & 15) - 8;
            const QRgb px = row[x];
            row[x] = qRgb(qBound(0, qRed(px) + n, 255), qBound(0, qGreen(px) + n, 255), qBound(0, qBlue(px) + n, 255));
        }
    }
}

inline QByteArray PhotoLikeJpeg(int seed, int width = 4000, int height = 3000)
{
    QRandomGenerator random(quint32(seed) * 7919u + 1u);
    QImage image(width, height, QImage::Format_RGB32);
    {
        QPainter p(&image);
        QLinearGradient sky(0, 0, 0, height);
        sky.setColorAt(0, QColor::fromHsv(200 + random.bounded(30), 120, 230));
        sky.setColorAt(1, QColor::fromHsv(random.bounded(360), 40, 70));
        p.fillRect(image.rect(), sky);
        for (int i = 0; i < 300; ++i) {
            QColor c = QColor::fromHsv(random.bounded(360), random.bounded(40, 220), random.bounded(40, 255));
            p.setBrush(c);
            p.setPen(QPen(c.darker(150), random.bounded(1, 12)));
            p.drawEllipse(QRect(random.bounded(-200, width), random.bounded(-200, height),
                                random.bounded(20, width * 9 / 40), random.bounded(20, height * 7 / 30)));
        }
    }
    AddSensorNoise(image, seed);
    return jpeg::encode(image, 92);
}

// The same photo with a JPEG comment segment after its application segments:
// the same pixels as other bytes, so no cache keyed by the bytes can answer
// for a photo it has not decoded.
inline QByteArray WithComment(const QByteArray& jpeg, const QByteArray& comment)
{
    qsizetype at = 2;  // after the start of image
    while (at + 4 <= jpeg.size() && uchar(jpeg[at]) == 0xFF && (uchar(jpeg[at + 1]) & 0xF0) == 0xE0)
        at += 2 + (uchar(jpeg[at + 2]) << 8 | uchar(jpeg[at + 3]));
    const qsizetype length = 2 + comment.size();
    QByteArray segment("\xFF\xFE", 2);
    segment.append(char(length >> 8)).append(char(length & 0xFF)).append(comment);
    return QByteArray(jpeg).insert(at, segment);
}

}  // namespace zav::bench
