#include "platform/jpeg/jpeg.h"

#include "platform/base/ownfiles.h"

#include <QFile>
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

// Where a decode stands when libjpeg warns: the same warning means
// different things in the header, in the picture data and behind it.
enum class Phase { Header, Pixels, Trailer };

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    int code;  // libjpeg's message code of the failure
    char text[JMSG_LENGTH_MAX];
    Phase phase;
    bool sawEof;         // the data ended before the end marker
    const unsigned char* data;  // the decoded bytes, to look at skipped ones
    std::size_t size;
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

// True when the `count` bytes just skipped in front of a marker are 0x00 or
// 0xFF fill. The marker reader has synced the source to the first FF of
// the marker, so they lie right in front of it.
bool skippedFill(j_common_ptr cinfo, const ErrorManager& err, unsigned count)
{
    if (!cinfo->is_decompressor || !err.data)
        return false;
    const jpeg_source_mgr* src = reinterpret_cast<j_decompress_ptr>(cinfo)->src;
    const unsigned char* at = src ? src->next_input_byte : nullptr;
    if (!at || at < err.data + count || at > err.data + err.size)
        return false;
    return std::all_of(at - count, at, [](unsigned char b) { return b == 0x00 || b == 0xFF; });
}

// The rule is the pixels: a warning raised while the picture data is read
// means rows that are noise or grey, and refuses the file; what leaves every
// pixel intact passes. libjpeg's own fill on a missing end marker (a fake end
// marker) raises JWRN_JPEG_EOF: alone it only says the end marker is missing;
// data that really ended early also raises JWRN_HIT_MARKER (below), or leaves
// a progressive picture unrefined (checked after the decode).
bool harmlessWarning(j_common_ptr cinfo, ErrorManager& err)
{
    const jpeg_error_mgr& e = err.pub;
    switch (e.msg_code) {
    case JWRN_JFIF_MAJOR:
    case JWRN_ADOBE_XFORM:
    case JWRN_BOGUS_ICC:
    case JWRN_BOGUS_PROGRESSION:
        return true;
    case JWRN_EXTRANEOUS_DATA:
        // padding between header segments, or a camera's fill in front of the
        // end marker; anything else behind picture data is data the decoder
        // lost its way in
        return err.phase == Phase::Header || skippedFill(cinfo, err, unsigned(e.msg_parm.i[0]));
    case JWRN_JPEG_EOF:
        err.sawEof = true;
        return err.phase != Phase::Header;
    default:
        return false;
    }
}

void onMessage(j_common_ptr cinfo, int level)
{
    if (level < 0 && !harmlessWarning(cinfo, *reinterpret_cast<ErrorManager*>(cinfo->err)))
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
    err.phase = Phase::Header;
    err.sawEof = false;
    err.data = nullptr;
    err.size = 0;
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
    d->err.data = data;
    d->err.size = size;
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
    d->err.phase = Phase::Pixels;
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
    // A progressive picture whose data ended between scans lacks refinement:
    // every coefficient must have had its last bit.
    if (d->info.progressive_mode && d->info.coef_bits) {
        for (int c = 0; c < d->info.num_components; ++c)
            for (int k = 0; k < DCTSIZE2; ++k)
                if (d->info.coef_bits[c][k] != 0)
                    ERREXIT(&d->info, JWRN_JPEG_EOF);
    }
    d->err.phase = Phase::Trailer;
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

JpegError tooLarge(QSize size)
{
    return JpegError(
        QStringLiteral("Das JPEG-Bild ist zu groß (%1 × %2 Pixel).").arg(size.width()).arg(size.height()));
}

// `form` completes "Das JPEG-Bild ist ...".
JpegError unsupported(const QString& form)
{
    return JpegError(QStringLiteral("Das JPEG-Bild ist %1; das wird nicht unterstützt.").arg(form));
}

// Every failure of libjpeg in German, by its kind: not a JPEG, incomplete,
// a form the library cannot decode, too large, not enough memory, and
// damaged (with libjpeg's own words on the damage).
JpegError decodeError(const ErrorManager& err, QSize size)
{
    switch (err.code) {
    case JERR_NO_SOI:
    case JERR_INPUT_EMPTY:
        return JpegError(QStringLiteral("Die Bilddaten sind kein JPEG-Bild."));
    case JWRN_JPEG_EOF:
    case JERR_INPUT_EOF:
        return JpegError(QStringLiteral("Das JPEG-Bild ist unvollständig."));
    case JWRN_HIT_MARKER:
        return err.sawEof ? JpegError(QStringLiteral("Das JPEG-Bild ist unvollständig."))
                          : JpegError(QStringLiteral("Das JPEG-Bild ist beschädigt (%1).").arg(QString::fromLatin1(err.text)));
    case JERR_BAD_PRECISION:
        return unsupported(QStringLiteral("mit %1 Bit je Farbwert gespeichert").arg(err.pub.msg_parm.i[0]));
    case JERR_ARITH_NOTIMPL:
    case JERR_NOT_COMPILED:
        return unsupported(QStringLiteral("arithmetisch kodiert"));
    case JERR_SOF_UNSUPPORTED:
        switch (err.pub.msg_parm.i[0]) {
        case 0xC3:
        case 0xC7:
        case 0xCB:
        case 0xCF:
            return unsupported(QStringLiteral("verlustfrei komprimiert (Lossless-JPEG)"));
        case 0xC5:
        case 0xC6:
        case 0xCD:
        case 0xCE:
            return unsupported(QStringLiteral("hierarchisch komprimiert"));
        default:
            return unsupported(QStringLiteral("mit dem Verfahren 0x%1 komprimiert").arg(err.pub.msg_parm.i[0], 2, 16));
        }
    case JERR_CONVERSION_NOTIMPL:
    case JERR_CCIR601_NOTIMPL:
    case JERR_FRACT_SAMPLE_NOTIMPL:
    case JERR_COMPONENT_COUNT:
        return unsupported(QStringLiteral("in einem besonderen Farbaufbau gespeichert"));
    case JERR_IMAGE_TOO_BIG:
    case JERR_WIDTH_OVERFLOW:
        return size.isValid() ? tooLarge(size) : JpegError(QStringLiteral("Das JPEG-Bild ist zu groß."));
    case JERR_OUT_OF_MEMORY:
    case JERR_NO_BACKING_STORE:
    case JERR_TFILE_CREATE:
    case JERR_TFILE_READ:
    case JERR_TFILE_SEEK:
    case JERR_TFILE_WRITE:
    case JERR_EMS_READ:
    case JERR_EMS_WRITE:
    case JERR_XMS_READ:
    case JERR_XMS_WRITE:
        return JpegError(QStringLiteral("Für das JPEG-Bild reicht der Arbeitsspeicher nicht aus."));
    default:
        return JpegError(QStringLiteral("Das JPEG-Bild ist beschädigt (%1).").arg(QString::fromLatin1(err.text)));
    }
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

bool isProgressiveOrMultiScan(const jpeg_decompress_struct& info)
{
    return info.progressive_mode || info.comps_in_scan < info.num_components;
}

// The smallest DCT scale (n/8) at which a picture stored at `stored` still
// covers `target` (stored orientation) on both sides.
unsigned scaleFor(QSize stored, QSize target)
{
    unsigned num = 1;
    for (; num < 8; ++num) {
        const qint64 w = (qint64(stored.width()) * num + 7) / 8;
        const qint64 h = (qint64(stored.height()) * num + 7) / 8;
        if (w >= target.width() && h >= target.height())
            break;
    }
    return num;
}

HeaderInfo readHeader(Decompressor& d, QByteArrayView data)
{
    if (!readHeaderC(&d, reinterpret_cast<const unsigned char*>(data.data()), static_cast<unsigned long>(data.size())))
        throw decodeError(d.err, QSize(int(d.info.image_width), int(d.info.image_height)));
    HeaderInfo h;
    h.stored = QSize(int(d.info.image_width), int(d.info.image_height));
    if (qint64(h.stored.width()) * h.stored.height() > kMaxPixels)
        throw tooLarge(h.stored);
    h.orientation = exifOrientation(d.info.marker_list);
    h.size = h.upright();
    if (isProgressiveOrMultiScan(d.info)) {
        for (int c = 0; c < d.info.num_components; ++c) {
            const jpeg_component_info& comp = d.info.comp_info[c];
            h.coefficientBytes += qint64(comp.width_in_blocks) * comp.height_in_blocks * DCTSIZE2 * qint64(sizeof(JCOEF));
        }
    }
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
    const HeaderInfo h = readHeader(d, data);

    QSize target = wanted(h.upright());
    if (target.isValid()) {
        if (target.width() < 1 || target.height() < 1)
            throw badSize(target);
        if (swapsSides(h.orientation))
            target.transpose();
        d.info.scale_num = scaleFor(h.stored, target);
        d.info.scale_denom = 8;
    }
    const bool cmyk = d.info.jpeg_color_space == JCS_CMYK || d.info.jpeg_color_space == JCS_YCCK;
    d.info.out_color_space = cmyk ? JCS_CMYK : kQImageOrder;

    if (!startC(&d))
        throw decodeError(d.err, h.stored);
    QImage image(int(d.info.output_width), int(d.info.output_height), QImage::Format_RGB32);
    if (image.isNull())
        throw tooLarge(h.stored);
    if (!readRowsC(&d, image.bits(), std::size_t(image.bytesPerLine())))
        throw decodeError(d.err, h.stored);
    if (cmyk)
        cmykToRgb(image, d.info.saw_Adobe_marker);

    if (target.isValid() && image.size() != target)
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return turnUpright(image, h.orientation);
}

}  // namespace

bool HeaderInfo::swapsSides() const
{
    return orientation >= 5;
}

qint64 HeaderInfo::decodeBytes(QSize target) const
{
    constexpr qint64 kPixel = 4;  // QImage::Format_RGB32
    qint64 bytes = coefficientBytes;
    // libjpeg's row buffers: a few rows of the stored width per component
    bytes += qint64(stored.width()) * 3 * 2 * DCTSIZE * 2 + (1 << 20);
    if (!target.isValid()) {
        const qint64 pixels = qint64(stored.width()) * stored.height() * kPixel;
        return bytes + (orientation == 1 ? pixels : 2 * pixels);  // turned upright in a copy
    }
    QSize storedTarget = swapsSides() ? target.transposed() : target;
    const unsigned num = scaleFor(stored, storedTarget);
    const qint64 w = (qint64(stored.width()) * num + 7) / 8, h = (qint64(stored.height()) * num + 7) / 8;
    // the decoded copy, the scaled one and the upright one
    return bytes + w * h * kPixel + 2 * qint64(target.width()) * target.height() * kPixel;
}

HeaderInfo readHeaderInfo(QByteArrayView data)
{
    Decompressor d;
    return readHeader(d, data);
}

QSize readSize(QByteArrayView data)
{
    return readHeaderInfo(data).size;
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

    if (!WriteFileWhole(dstFile, bytes))
        throw JpegError(QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden.").arg(dstFile));
}

}  // namespace zav::jpeg
