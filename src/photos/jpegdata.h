#pragma once

// The JPEG bytes that the photo tables keep in `BildBLOB`: finding the stream
// inside a stored value, and reading a value into a picture. Decoding errors
// are zav::jpeg::JpegError (platform/jpeg/jpeg.h).

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QSize>
#include <QString>

namespace zav::db {
class Table;
}

namespace zav::photos {

// The index of the first byte of the first start marker (FF D8) in `data`;
// -1 when there is none. Only pairs that lie wholly inside `data` count.
qsizetype FindJpegStartMarker(QByteArrayView data);

// The index just behind the last end marker (FF D9) in `data`, which is the
// length up to and including it; -1 when there is none. With the start marker
// it cuts a stored value to its JPEG stream, data[start, end), an embedded
// preview image staying inside.
qsizetype FindJpegEndMarker(QByteArrayView data);

// A photo read from a photo table or a file: its picture, its size, and the
// bytes it was read from.
struct JpegPhoto {
    QByteArray bytes;  // the stored value, unchanged
    QSize size{0, 0};  // the photo's full size, upright (EXIF orientation applied); 0 x 0 when empty
    QImage image;      // the picture, at full size or at the width asked for; null when empty

    int width() const { return size.width(); }
    int height() const { return size.height(); }

    // Writes the stored bytes unchanged: a photo that was only shown or
    // exported is never re-encoded, so nothing is lost and its EXIF block
    // stays. An empty photo writes an empty file. Throws JpegError when the
    // file cannot be written; an existing file is replaced whole or not at all.
    void saveToFile(const QString& path) const;
};

// Reads the bytes into a photo. `width` 0 decodes the whole picture; a width
// decodes a copy that wide, the height in proportion, without decoding the
// full picture (for thumbnails). Empty bytes give an empty photo (0 x 0)
// without error. Throws JpegError for bytes that are no decodable JPEG, a
// truncated or damaged one included.
JpegPhoto LoadJpegFromBytes(const QByteArray& bytes, int width = 0);

// LoadJpegFromBytes on the named BLOB field of the table's current row (NULL
// reads as empty). Throws DbError for a field the table does not have. The
// caller shows `image` where it wants it.
JpegPhoto LoadJpegFromBlobField(const db::Table& table, const QString& fieldName, int width = 0);

// LoadJpegFromBytes on a file's content. Throws JpegError for a file that
// cannot be read, or whose content is no decodable JPEG.
JpegPhoto LoadJpegFile(const QString& path, int width = 0);

}  // namespace zav::photos
