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

// What the header tells of a picture.
struct HeaderInfo {
    QSize size;          // upright, as shown
    QSize stored;        // as stored, before the EXIF orientation
    int orientation = 1; // the EXIF orientation, 1 to 8; 1 ("normal") without one
    // What libjpeg keeps of the whole picture while it decodes a progressive
    // (or otherwise multi-scan) file: every coefficient; 0 for a single scan.
    qint64 coefficientBytes = 0;

    QSize upright() const { return swapsSides() ? stored.transposed() : stored; }
    bool swapsSides() const;
    // The memory a decode needs at its peak, in bytes: to `target` (upright;
    // decodeScaled) or, when invalid, at full size. An estimate from the
    // header that errs on the high side.
    qint64 decodeBytes(QSize target = QSize()) const;
};

// The header of a JPEG. Throws JpegError as readSize does.
HeaderInfo readHeaderInfo(QByteArrayView data);

// The upright size, from the header alone. Throws JpegError when the data does
// not begin like a JPEG; damage further on is only found by a decode.
QSize readSize(QByteArrayView data);

// The whole picture at full size, as QImage::Format_RGB32. What decides is
// the pixels: a warning of the decoder while it reads the picture data
// (corrupt entropy data, bad restart markers, data that ends before the last
// row or, progressive, before the last refinement) and bytes other than
// 0x00/0xFF fill skipped in front of a marker behind the header are errors,
// so no half-grey or noisy picture is ever returned; padding between header
// segments and a missing end marker behind complete data are not. Every
// failure has a German text of its kind: no JPEG, incomplete, damaged (with
// libjpeg's words), a form not supported (12 bit, lossless, hierarchical,
// arithmetic coding where the library lacks it), too large, not enough
// memory. Throws JpegError.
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
