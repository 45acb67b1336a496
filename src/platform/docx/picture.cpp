/*
 * Reads a picture's size in pixels and its density from a JPEG or PNG header without decoding the
 * image. readImageInfo picks the reader by the file's signature. readJpeg walks the marker
 * segments until a frame header gives the size, and readPng takes the size from IHDR, then scans
 * the chunks before the image data for pHYs. Both fill one ImageInfo, whose 96 dpi default stays
 * when no usable density turns up.
 */
#include "picture.h"

#include <cstdint>

namespace zav::docx {

namespace {

// Big-endian reads with no bounds check of their own: each caller first makes sure the bytes lie
// inside `b`.
uint32_t be16(const QByteArray& b, qsizetype i) { return (uint8_t(b[i]) << 8) | uint8_t(b[i + 1]); }
uint32_t be32(const QByteArray& b, qsizetype i) { return (be16(b, i) << 16) | be16(b, i + 2); }

void useDensity(ImageInfo& info, double x, double y)
{
    // A density below 1, such as a JFIF header holding 0 in both fields, is ignored and 96 stays.
    if (x >= 1 && y >= 1) {
        info.dpiX = x;
        info.dpiY = y;
    }
}

std::optional<ImageInfo> readJpeg(const QByteArray& b)
{
    ImageInfo info;
    info.format = ImageInfo::Format::Jpeg;
    // Starts after the FF D8 start marker that readImageInfo has already matched.
    qsizetype i = 2;
    while (i + 4 <= b.size()) {
        if (uint8_t(b[i]) != 0xFF)
            return std::nullopt;
        const uint8_t marker = uint8_t(b[i + 1]);
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        // These markers stand alone with no length, so only their two bytes are skipped.
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            i += 2;
            continue;
        }
        // The length counts its own two bytes but not the marker. For example, length 17 at i = 2
        // gives a payload at 6..20 and the next marker at 21.
        const qsizetype length = be16(b, i + 2);
        const qsizetype data = i + 4;
        if (length < 2 || data + length - 2 > b.size())
            return std::nullopt;
        // JFIF unit 1 is dots per inch and 2 is dots per centimetre, hence the factor 2.54. Unit 0
        // gives only an aspect ratio and keeps the default.
        if (marker == 0xE0 && length >= 16 && b.mid(data, 5) == QByteArray("JFIF\0", 5)) {
            const uint8_t units = uint8_t(b[data + 7]);
            const double x = be16(b, data + 8), y = be16(b, data + 10);
            if (units == 1)
                useDensity(info, x, y);
            else if (units == 2)
                useDensity(info, x * 2.54, y * 2.54);
        }
        // C4, C8 and CC fall in the frame-header range but are not frame headers. A frame header
        // holds a precision byte, then height, then width.
        const bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (sof && length >= 7) {
            info.height = int(be16(b, data + 1));
            info.width = int(be16(b, data + 3));
            return info.width > 0 && info.height > 0 ? std::optional<ImageInfo>(info) : std::nullopt;
        }
        if (marker == 0xDA || marker == 0xD9)
            return std::nullopt;  // image data before any frame header
        i = data + length - 2;
    }
    return std::nullopt;
}

std::optional<ImageInfo> readPng(const QByteArray& b)
{
    // IHDR must be the first chunk, after the 8-byte signature and a 4-byte length. 33 bytes is
    // the signature plus the whole IHDR chunk.
    if (b.size() < 33 || b.mid(12, 4) != "IHDR")
        return std::nullopt;
    ImageInfo info;
    info.format = ImageInfo::Format::Png;
    info.width = int(be32(b, 16));
    info.height = int(be32(b, 20));
    if (info.width <= 0 || info.height <= 0)
        return std::nullopt;
    qsizetype i = 8;
    while (i + 12 <= b.size()) {
        const qsizetype length = be32(b, i);
        const QByteArray type = b.mid(i + 4, 4);
        if (type == "IDAT" || type == "IEND")
            break;
        // pHYs unit 1 means pixels per metre, so multiplying by 0.0254 gives dpi; for example,
        // 3780 becomes about 96.
        if (type == "pHYs" && length >= 9 && i + 8 + 9 <= b.size() && uint8_t(b[i + 16]) == 1)
            useDensity(info, be32(b, i + 8) * 0.0254, be32(b, i + 12) * 0.0254);
        // Each chunk is its length, type, data and CRC: 12 bytes plus the data.
        i += 12 + length;
    }
    return info;
}

}  // namespace

std::optional<ImageInfo> readImageInfo(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xD8"))
        return readJpeg(bytes);
    if (bytes.startsWith("\x89PNG\r\n\x1A\n"))
        return readPng(bytes);
    return std::nullopt;
}

}  // namespace zav::docx
