#pragma once

// JPEG decoding and encoding on libjpeg-turbo. Every libjpeg failure ends in a
// JpegError; nothing here ends the process, and no C++ frame lies between a
// libjpeg call and the point its error handler jumps back to.
//
// Pictures come out upright: the EXIF orientation that phones and cameras
// record is applied on every decode, and sizes are reported as shown. The
// encoder writes no EXIF block, so an encoded picture is upright for every viewer.

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QSize>
#include <QString>

#include <stdexcept>

namespace zav::jpeg {

// Data that is no decodable JPEG, an image that cannot be encoded, or a file
// that cannot be read or written; `what()` and message() hold the German text.
class JpegError : public std::runtime_error {
public:
    explicit JpegError(const QString& message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

// Quality of every JPEG the program writes.
constexpr int kDefaultQuality = 90;

// Pictures beyond this many pixels are refused instead of decoded.
constexpr qint64 kMaxPixels = 400'000'000;

// The upright size, from the header alone. Throws JpegError when the data does
// not begin like a JPEG; damage further on is only found by a decode.
QSize readSize(QByteArrayView data);

// The whole picture at full size, as QImage::Format_RGB32. A warning of the
// decoder about damaged data (a truncated file among them) is an error: no
// half-grey picture is ever returned. Throws JpegError.
QImage decode(QByteArrayView data);

// The picture stretched to exactly `size` (both sides at least 1). The decoder
// scales by a DCT factor to the smallest size not below `size`, so a thumbnail
// never decodes the full picture; a smooth scale makes the rest. Throws JpegError.
QImage decodeScaled(QByteArrayView data, QSize size);

// decodeScaled to `width` pixels wide, the height in proportion (at least 1).
QImage decodeToWidth(QByteArrayView data, int width);

// Encodes a picture as a baseline JPEG (24-bit colour, 4:2:0) at `quality`.
// Transparency is dropped. Throws JpegError for a null image.
QByteArray encode(const QImage& image, int quality = kDefaultQuality);

// Writes to `dstFile` the JPEG of `srcFile` stretched to exactly width x height
// pixels, at quality 90. The target is written under a temporary name and
// renamed, so an existing file is replaced whole or left as it was. Throws
// JpegError for a missing or undecodable source, a size below 1 or a target
// that cannot be written.
void ResizeJpegFile(const QString& srcFile, const QString& dstFile, int width, int height);

}  // namespace zav::jpeg
