#include "platform/jpeg/jpeg.h"

#include <QFile>
#include <QSaveFile>
#include <QTransform>
#include <QtEndian>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#ifndef JCS_ALPHA_EXTENSIONS
#error "libjpeg-turbo is needed: the decoder writes QImage's 32-bit pixel layout directly"
#endif

namespace zav::jpeg {

JpegError::JpegError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}

namespace {

// QImage::Format_RGB32 in memory order, with 0xFF in the unused byte.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr J_COLOR_SPACE kQImageOrder = JCS_EXT_BGRA;
constexpr J_COLOR_SPACE kQImageOrderIn = JCS_EXT_BGRX;
#else
constexpr J_COLOR_SPACE kQImageOrder = JCS_EXT_ARGB;
constexpr J_COLOR_SPACE kQImageOrderIn = JCS_EXT_XRGB;
#endif

constexpr int kRowsPerCall = 16;

// ---------------------------------------------------------------------------
// The C boundary. libjpeg reports failures by calling error_exit, whose default
// ends the process; ours jumps back to the setjmp of the boundary function that
// made the libjpeg call. Those functions hold no object with a destructor
// (longjmp would skip it) and return false after a jump; the structs they work
// on belong to the C++ caller, which cleans up on every path.

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    int code;  // libjpeg's message code of the failure
    char text[JMSG_LENGTH_MAX];
};

[[noreturn]] void fail(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    err->code = err->pub.msg_code;
    err->pub.format_message(cinfo, err->text);
    std::longjmp(err->jump, 1);
}

void onErrorExit(j_common_ptr cinfo)
{
    fail(cinfo);
}

// A warning about the pixel data means a damaged picture (a truncated file
// gets grey rows); those about metadata leave every pixel intact.
bool harmlessWarning(const jpeg_error_mgr& e)
{
    switch (e.msg_code) {
    case JWRN_JFIF_MAJOR:
    case JWRN_ADOBE_XFORM:
    case JWRN_BOGUS_ICC:
    case JWRN_BOGUS_PROGRESSION:
        return true;
    case JWRN_EXTRANEOUS_DATA:
        // padding in front of the end marker, as some cameras write it
        return e.msg_parm.i[1] == 0xD9;
    default:
        return false;
    }
}

void onMessage(j_common_ptr cinfo, int level)
{
    if (level < 0 && !harmlessWarning(*cinfo->err))
        fail(cinfo);
}

void onOutput(j_common_ptr) {}

void install(ErrorManager& err)
{
    jpeg_std_error(&err.pub);
    err.pub.error_exit = onErrorExit;
    err.pub.emit_message = onMessage;
    err.pub.output_message = onOutput;
    err.code = 0;
    err.text[0] = '\0';
}

struct Decompressor {
    jpeg_decompress_struct info;
    ErrorManager err;

    Decompressor()
    {
        std::memset(&info, 0, sizeof info);
        install(err);
        info.err = &err.pub;
    }
    ~Decompressor() { jpeg_destroy_decompress(&info); }  // also safe when creation failed
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;
};

bool readHeaderC(Decompressor* d, const unsigned char* data, unsigned long size)
{
    if (setjmp(d->err.jump))
        return false;
    jpeg_create_decompress(&d->info);
    jpeg_mem_src(&d->info, data, size);
    jpeg_save_markers(&d->info, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&d->info, TRUE);
    return true;
}

bool startC(Decompressor* d)
{
    if (setjmp(d->err.jump))
        return false;
    jpeg_start_decompress(&d->info);
    return true;
}

bool readRowsC(Decompressor* d, unsigned char* bits, std::size_t stride)
{
    if (setjmp(d->err.jump))
        return false;
    JSAMPROW rows[kRowsPerCall];
    while (d->info.output_scanline < d->info.output_height) {
        const JDIMENSION first = d->info.output_scanline;
        const JDIMENSION count = std::min<JDIMENSION>(kRowsPerCall, d->info.output_height - first);
        for (JDIMENSION i = 0; i < count; ++i)
            rows[i] = bits + (first + i) * stride;
        jpeg_read_scanlines(&d->info, rows, count);
    }
    jpeg_finish_decompress(&d->info);
    return true;
}

// Grows a malloc'ed buffer; freed by the owning Compressor.
struct Destination {
    jpeg_destination_mgr pub;
    unsigned char* data;
    std::size_t capacity;
    std::size_t size;
};

void destinationInit(j_compress_ptr cinfo)
{
    auto* d = reinterpret_cast<Destination*>(cinfo->dest);
    d->pub.next_output_byte = d->data;
    d->pub.free_in_buffer = d->capacity;
}

boolean destinationFull(j_compress_ptr cinfo)
{
    auto* d = reinterpret_cast<Destination*>(cinfo->dest);
    const std::size_t grown = d->capacity * 2;
    auto* bigger = static_cast<unsigned char*>(std::realloc(d->data, grown));
    if (!bigger)
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
    d->data = bigger;
    d->pub.next_output_byte = bigger + d->capacity;
    d->pub.free_in_buffer = grown - d->capacity;
    d->capacity = grown;
    return TRUE;
}

void destinationTerm(j_compress_ptr cinfo)
{
    auto* d = reinterpret_cast<Destination*>(cinfo->dest);
    d->size = d->capacity - d->pub.free_in_buffer;
}

struct Compressor {
    jpeg_compress_struct info;
    ErrorManager err;
    Destination dest;

    explicit Compressor(std::size_t initialCapacity)
    {
        std::memset(&info, 0, sizeof info);
        install(err);
        info.err = &err.pub;
        std::memset(&dest, 0, sizeof dest);
        dest.pub.init_destination = destinationInit;
        dest.pub.empty_output_buffer = destinationFull;
        dest.pub.term_destination = destinationTerm;
        dest.data = static_cast<unsigned char*>(std::malloc(initialCapacity));
        dest.capacity = dest.data ? initialCapacity : 0;
    }
    ~Compressor()
    {
        jpeg_destroy_compress(&info);
        std::free(dest.data);
    }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;
};

bool compressC(Compressor* c, const unsigned char* bits, std::size_t stride, JDIMENSION width, JDIMENSION height,
               int quality)
{
    if (setjmp(c->err.jump))
        return false;
    jpeg_create_compress(&c->info);
    if (!c->dest.data)
        ERREXIT1(&c->info, JERR_OUT_OF_MEMORY, 0);
    c->info.dest = &c->dest.pub;
    c->info.image_width = width;
    c->info.image_height = height;
    c->info.input_components = 4;
    c->info.in_color_space = kQImageOrderIn;
    jpeg_set_defaults(&c->info);
    jpeg_set_quality(&c->info, quality, TRUE);
    jpeg_start_compress(&c->info, TRUE);
    JSAMPROW rows[kRowsPerCall];
    while (c->info.next_scanline < height) {
        const JDIMENSION first = c->info.next_scanline;
        const JDIMENSION count = std::min<JDIMENSION>(kRowsPerCall, height - first);
        for (JDIMENSION i = 0; i < count; ++i)
            rows[i] = const_cast<unsigned char*>(bits + (first + i) * stride);  // libjpeg only reads them
        jpeg_write_scanlines(&c->info, rows, count);
    }
    jpeg_finish_compress(&c->info);
    return true;
}

// ---------------------------------------------------------------------------
// The C++ side.

JpegError decodeError(const ErrorManager& err)
{
    switch (err.code) {
    case JERR_NO_SOI:
    case JERR_INPUT_EMPTY:
        return JpegError(QStringLiteral("Die Bilddaten sind kein JPEG-Bild."));
    case JWRN_JPEG_EOF:
        return JpegError(QStringLiteral("Das JPEG-Bild ist unvollständig."));
    default:
        return JpegError(QStringLiteral("Das JPEG-Bild ist beschädigt (%1).").arg(QString::fromLatin1(err.text)));
    }
}

JpegError tooLarge(QSize size)
{
    return JpegError(
        QStringLiteral("Das JPEG-Bild ist zu groß (%1 × %2 Pixel).").arg(size.width()).arg(size.height()));
}

JpegError badSize(QSize size)
{
    return JpegError(QStringLiteral("Die Bildgröße %1 × %2 ist ungültig.").arg(size.width()).arg(size.height()));
}

// The EXIF orientation (1 to 8) of the first EXIF block; 1 when there is none
// or it cannot be read.
int exifOrientation(jpeg_saved_marker_ptr markers)
{
    static const char kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
    for (jpeg_saved_marker_ptr m = markers; m; m = m->next) {
        if (m->marker != JPEG_APP0 + 1 || m->data_length < sizeof kExif + 8
            || std::memcmp(m->data, kExif, sizeof kExif) != 0)
            continue;
        const unsigned char* tiff = m->data + sizeof kExif;
        const std::size_t n = m->data_length - sizeof kExif;
        bool little;
        if (tiff[0] == 'I' && tiff[1] == 'I')
            little = true;
        else if (tiff[0] == 'M' && tiff[1] == 'M')
            little = false;
        else
            return 1;
        const auto u16 = [&](std::size_t at) -> unsigned {
            return little ? qFromLittleEndian<quint16>(tiff + at) : qFromBigEndian<quint16>(tiff + at);
        };
        const auto u32 = [&](std::size_t at) -> std::size_t {
            return little ? qFromLittleEndian<quint32>(tiff + at) : qFromBigEndian<quint32>(tiff + at);
        };
        if (u16(2) != 42)
            return 1;
        const std::size_t ifd = u32(4);
        if (ifd > n || n - ifd < 2)
            return 1;
        const unsigned entries = u16(ifd);
        for (unsigned i = 0; i < entries; ++i) {
            const std::size_t at = ifd + 2 + 12 * std::size_t(i);
            if (at + 12 > n)
                return 1;
            if (u16(at) != 0x0112)
                continue;
            const unsigned value = u16(at + 8);
            return u16(at + 2) == 3 && value >= 1 && value <= 8 ? int(value) : 1;
        }
        return 1;
    }
    return 1;
}

bool swapsSides(int orientation)
{
    return orientation >= 5;
}

QImage turnUpright(const QImage& image, int orientation)
{
    switch (orientation) {
    case 2:
        return image.mirrored(true, false);
    case 3:
        return image.mirrored(true, true);
    case 4:
        return image.mirrored(false, true);
    case 5:
        return image.mirrored(false, true).transformed(QTransform().rotate(90));
    case 6:
        return image.transformed(QTransform().rotate(90));
    case 7:
        return image.mirrored(true, false).transformed(QTransform().rotate(90));
    case 8:
        return image.transformed(QTransform().rotate(270));
    default:
        return image;
    }
}

// Header read: the upright size, the orientation, and the decompressor ready to start.
struct Header {
    QSize stored;
    int orientation = 1;
    QSize upright() const { return swapsSides(orientation) ? stored.transposed() : stored; }
};

Header readHeader(Decompressor& d, QByteArrayView data)
{
    if (!readHeaderC(&d, reinterpret_cast<const unsigned char*>(data.data()), static_cast<unsigned long>(data.size())))
        throw decodeError(d.err);
    Header h;
    h.stored = QSize(int(d.info.image_width), int(d.info.image_height));
    if (qint64(h.stored.width()) * h.stored.height() > kMaxPixels)
        throw tooLarge(h.stored);
    h.orientation = exifOrientation(d.info.marker_list);
    return h;
}

// Adobe's CMYK JPEGs store the values inverted; libjpeg hands them over as they are.
void cmykToRgb(QImage& image, bool inverted)
{
    for (int y = 0; y < image.height(); ++y) {
        uchar* p = image.scanLine(y);
        QRgb* out = reinterpret_cast<QRgb*>(p);
        for (int x = 0; x < image.width(); ++x, p += 4) {
            int c = p[0], m = p[1], ye = p[2], k = p[3];
            if (!inverted) {
                c = 255 - c;
                m = 255 - m;
                ye = 255 - ye;
                k = 255 - k;
            }
            out[x] = qRgb(c * k / 255, m * k / 255, ye * k / 255);
        }
    }
}

// Decodes with the size that `wanted` picks from the upright size; an invalid
// size from it means full size.
QImage decodeWith(QByteArrayView data, const std::function<QSize(QSize)>& wanted)
{
    Decompressor d;
    const Header h = readHeader(d, data);

    QSize target = wanted(h.upright());
    if (target.isValid()) {
        if (target.width() < 1 || target.height() < 1)
            throw badSize(target);
        if (swapsSides(h.orientation))
            target.transpose();
        // the smallest DCT scale that still covers the target on both sides
        unsigned num = 1;
        for (; num < 8; ++num) {
            const qint64 w = (qint64(h.stored.width()) * num + 7) / 8;
            const qint64 ht = (qint64(h.stored.height()) * num + 7) / 8;
            if (w >= target.width() && ht >= target.height())
                break;
        }
        d.info.scale_num = num;
        d.info.scale_denom = 8;
    }
    const bool cmyk = d.info.jpeg_color_space == JCS_CMYK || d.info.jpeg_color_space == JCS_YCCK;
    d.info.out_color_space = cmyk ? JCS_CMYK : kQImageOrder;

    if (!startC(&d))
        throw decodeError(d.err);
    QImage image(int(d.info.output_width), int(d.info.output_height), QImage::Format_RGB32);
    if (image.isNull())
        throw tooLarge(h.stored);
    if (!readRowsC(&d, image.bits(), std::size_t(image.bytesPerLine())))
        throw decodeError(d.err);
    if (cmyk)
        cmykToRgb(image, d.info.saw_Adobe_marker);

    if (target.isValid() && image.size() != target)
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return turnUpright(image, h.orientation);
}

}  // namespace

QSize readSize(QByteArrayView data)
{
    Decompressor d;
    return readHeader(d, data).upright();
}

QImage decode(QByteArrayView data)
{
    return decodeWith(data, [](QSize) { return QSize(); });
}

QImage decodeScaled(QByteArrayView data, QSize size)
{
    if (size.width() < 1 || size.height() < 1)
        throw badSize(size);
    return decodeWith(data, [size](QSize) { return size; });
}

QImage decodeToWidth(QByteArrayView data, int width)
{
    if (width < 1)
        throw badSize(QSize(width, 0));
    return decodeWith(data, [width](QSize upright) {
        const qint64 height = (qint64(upright.height()) * width * 2 + upright.width()) / (2 * qint64(upright.width()));
        return QSize(width, int(std::max<qint64>(1, height)));
    });
}

QByteArray encode(const QImage& image, int quality)
{
    if (image.isNull())
        throw JpegError(QStringLiteral("Ein leeres Bild kann nicht als JPEG gespeichert werden."));
    const QImage rgb = image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
    Compressor c(std::size_t(rgb.width()) * std::size_t(rgb.height()) / 2 + 16384);
    if (!compressC(&c, rgb.constBits(), std::size_t(rgb.bytesPerLine()), JDIMENSION(rgb.width()),
                   JDIMENSION(rgb.height()), quality))
        throw JpegError(QStringLiteral("Das Bild kann nicht als JPEG gespeichert werden (%1).")
                            .arg(QString::fromLatin1(c.err.text)));
    return QByteArray(reinterpret_cast<const char*>(c.dest.data), qsizetype(c.dest.size));
}

void ResizeJpegFile(const QString& srcFile, const QString& dstFile, int width, int height)
{
    if (width < 1 || height < 1)
        throw badSize(QSize(width, height));
    QFile in(srcFile);
    if (!in.open(QIODevice::ReadOnly))
        throw JpegError(QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden.").arg(srcFile));
    const QByteArray data = in.readAll();
    in.close();
    QImage image;
    try {
        image = decodeScaled(data, QSize(width, height));
    } catch (const JpegError& e) {
        throw JpegError(QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden: %2").arg(srcFile, e.message()));
    }
    const QByteArray bytes = encode(image, kDefaultQuality);

    QSaveFile out(dstFile);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw JpegError(QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden.").arg(dstFile));
}

}  // namespace zav::jpeg
