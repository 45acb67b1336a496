/*
 * Locates a JPEG stream's markers inside stored bytes and turns bytes into a JpegPhoto. The
 * BLOB-field and file loaders both hand their bytes to LoadJpegFromBytes, which decodes only when
 * there are bytes.
 */
#include "photos/jpegdata.h"

#include "platform/base/ownfiles.h"
#include "platform/db/table.h"
#include "platform/jpeg/jpeg.h"

#include <QFile>

namespace zav::photos {

qsizetype FindJpegStartMarker(QByteArrayView data)
{
    // Stops one short of the end so data[i + 1] stays inside; fewer than two bytes return -1 at
    // once.
    for (qsizetype i = 0; i + 1 < data.size(); ++i)
        if (uchar(data[i]) == 0xFF && uchar(data[i + 1]) == 0xD8)
            return i;
    return -1;
}

qsizetype FindJpegEndMarker(QByteArrayView data)
{
    // Scans backward so the last end marker wins: for 10 bytes ending in FF D9 it finds i = 8 and
    // returns 10.
    for (qsizetype i = data.size() - 2; i >= 0; --i)
        if (uchar(data[i]) == 0xFF && uchar(data[i + 1]) == 0xD9)
            return i + 2;
    return -1;
}

void JpegPhoto::saveToFile(const QString& path) const
{
    if (!WriteFileWhole(path, bytes))
        throw jpeg::JpegError(QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden.").arg(path));
}

JpegPhoto LoadJpegFromBytes(const QByteArray& bytes, int width)
{
    JpegPhoto photo;
    photo.bytes = bytes;
    if (bytes.isEmpty())
        return photo;
    photo.size = jpeg::readSize(bytes);
    photo.image = width > 0 ? jpeg::decodeToWidth(bytes, width) : jpeg::decode(bytes);
    return photo;
}

JpegPhoto LoadJpegFromBlobField(const db::Table& table, const QString& fieldName, int width)
{
    return LoadJpegFromBytes(table.value(fieldName).toByteArray(), width);
}

JpegPhoto LoadJpegFile(const QString& path, int width)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        throw jpeg::JpegError(QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden.").arg(path));
    const QByteArray bytes = in.readAll();
    try {
        // A decoding error is thrown again with the file's path in front of its message.
        return LoadJpegFromBytes(bytes, width);
    } catch (const jpeg::JpegError& e) {
        throw jpeg::JpegError(QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden: %2").arg(path, e.message()));
    }
}

}  // namespace zav::photos
