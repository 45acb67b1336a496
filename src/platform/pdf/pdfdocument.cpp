/*
 * Wraps a libharu document handle: create() registers recordError so that the first library error
 * lands in m_recorded, and after each library call check() weighs that record against the returned
 * status and throws PdfError with a German reason. addA4Page() must come before any drawing, since
 * it sets m_page and the Helvetica font, and setText() and drawImage() refuse to run without a
 * page. Images are decoded and written anew with Qt or the jpeg module before libharu sees them.
 * save() renders into libharu's memory stream and writes the bytes in one go.
 */
#include "pdfdocument.h"

#include "platform/base/ownfiles.h"
#include "platform/jpeg/jpeg.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <hpdf.h>

namespace zav::pdf {

namespace {

// The header keeps the handles as void*; these casts restore their libharu types.
HPDF_Doc doc(void* handle) { return static_cast<HPDF_Doc>(handle); }
HPDF_Page page(void* handle) { return static_cast<HPDF_Page>(handle); }
HPDF_Font font(void* handle) { return static_cast<HPDF_Font>(handle); }

// Left, and any value not listed, falls through to HPDF_TALIGN_LEFT after the switch.
HPDF_TextAlignment libraryAlign(TextAlign align)
{
    switch (align) {
    case TextAlign::Right:
        return HPDF_TALIGN_RIGHT;
    case TextAlign::Center:
        return HPDF_TALIGN_CENTER;
    case TextAlign::Justify:
        return HPDF_TALIGN_JUSTIFY;
    case TextAlign::Left:
        break;
    }
    return HPDF_TALIGN_LEFT;
}

// Wraps a name in German low and high quotation marks for messages.
QString quoted(const QString& text) { return u'„' + text + u'“'; }

}  // namespace

void PdfDocument::recordError(unsigned long error, unsigned long detail, void* userData) noexcept
{
    // userData is the address of the document's m_recorded, passed to HPDF_New in create().
    auto* recorded = static_cast<Recorded*>(userData);
    // The first error is the cause; what the library reports after it follows from it.
    if (recorded->error == 0) {
        recorded->error = error;
        recorded->detail = detail;
    }
}

std::unique_ptr<PdfDocument> PdfDocument::create()
{
    std::unique_ptr<PdfDocument> document(new PdfDocument);
    // The object lives on the heap behind the unique_ptr, so &m_recorded keeps its address for as
    // long as libharu may call back.
    document->m_doc = HPDF_New(&PdfDocument::recordError, &document->m_recorded);
    // On failure the unique_ptr frees the object, and the destructor skips HPDF_Free because m_doc
    // is null.
    if (!document->m_doc)
        return nullptr;
    document->check(HPDF_SetCompressionMode(doc(document->m_doc), HPDF_COMP_ALL),
                    QStringLiteral("Die Kompression des PDF-Dokuments lässt sich nicht einschalten"));
    return document;
}

PdfDocument::~PdfDocument()
{
    if (m_doc)
        HPDF_Free(doc(m_doc));
}

void PdfDocument::check(unsigned long status, const QString& context)
{
    if (status == HPDF_OK && m_recorded.error == HPDF_OK)
        return;
    // A recorded callback error wins over the returned status, and only the callback supplies a
    // detail code.
    const unsigned long error = m_recorded.error != HPDF_OK ? m_recorded.error : status;
    const unsigned long detail = m_recorded.error != HPDF_OK ? m_recorded.detail : 0;
    // Both the record and libharu's error state are cleared, so a later check() does not report
    // this same error again.
    m_recorded = {};
    HPDF_ResetError(doc(m_doc));

    QString reason;
    switch (error) {
    case HPDF_INVALID_FONT_NAME:
        reason = QStringLiteral("die Schriftart ist unbekannt");
        break;
    case HPDF_PAGE_INVALID_FONT_SIZE:
        reason = QStringLiteral("die Schriftgröße ist ungültig");
        break;
    case HPDF_FILE_OPEN_ERROR:
        reason = QStringLiteral("die Datei lässt sich nicht öffnen");
        break;
    case HPDF_INVALID_PNG_IMAGE:
    case HPDF_LIBPNG_ERROR:
    case HPDF_INVALID_IMAGE:
        reason = QStringLiteral("die Datei ist kein lesbares PNG-Bild");
        break;
    case HPDF_FAILD_TO_ALLOC_MEM:
        reason = QStringLiteral("der Speicher reicht nicht");
        break;
    case HPDF_STRING_OUT_OF_RANGE:
        reason = QStringLiteral("der Text ist länger als 65535 Zeichen");
        break;
    default:
        reason = QStringLiteral("Fehler der PDF-Bibliothek");
        break;
    }
    // The code is padded to four upper-case hex digits; for example, error 0x21 reads "PDF-Fehler
    // 0x0021".
    throw PdfError(QStringLiteral("%1: %2 (PDF-Fehler %3, Detail %4).")
                       .arg(context, reason, QStringLiteral("0x") + QString::number(error, 16).toUpper().rightJustified(4, u'0'))
                       .arg(detail)
                       .toStdString());
}

void PdfDocument::requirePage(const QString& context) const
{
    if (!m_page)
        throw PdfError((context + QStringLiteral(": das PDF-Dokument hat noch keine Seite.")).toStdString());
}

void PdfDocument::addA4Page()
{
    const QString context = QStringLiteral("Die PDF-Seite lässt sich nicht anlegen");
    HPDF_Page added = HPDF_AddPage(doc(m_doc));
    // A null page becomes a failing status so that check() throws; an error the callback recorded
    // still takes precedence.
    check(added ? HPDF_OK : HPDF_INVALID_PAGE, context);
    check(HPDF_Page_SetSize(added, HPDF_PAGE_SIZE_A4, HPDF_PAGE_PORTRAIT), context);
    // m_page changes only after both checks pass, so a failed add leaves the previous page
    // current.
    m_page = added;
    m_font = nullptr;
    setFont(QByteArrayLiteral("Helvetica"));
    // setTextLeading() requires a page, so it runs only after m_page is set.
    setTextLeading(0);
}

float PdfDocument::pageWidth() const { return m_page ? HPDF_Page_GetWidth(page(m_page)) : 0; }

float PdfDocument::pageHeight() const { return m_page ? HPDF_Page_GetHeight(page(m_page)) : 0; }

void PdfDocument::setFont(const QByteArray& name)
{
    const QString context = QStringLiteral("Die Schriftart %1 lässt sich nicht verwenden").arg(quoted(QString::fromLatin1(name)));
    // HPDF_GetFont returns null for an unknown name. WinAnsiEncoding matches the Windows-1252
    // bytes that setText receives.
    HPDF_Font chosen = HPDF_GetFont(doc(m_doc), name.constData(), "WinAnsiEncoding");
    check(chosen ? HPDF_OK : HPDF_INVALID_FONT_NAME, context);
    m_font = chosen;
}

void PdfDocument::setTextLeading(float leading)
{
    const QString context = QStringLiteral("Der Zeilenabstand lässt sich nicht setzen");
    requirePage(context);
    check(HPDF_Page_SetTextLeading(page(m_page), leading), context);
}

TextResult PdfDocument::setText(const TextBox& box, const QByteArray& text, float size, TextAlign align)
{
    const QString context = QStringLiteral("Der Text lässt sich nicht ins PDF setzen");
    requirePage(context);
    HPDF_Page p = page(m_page);
    // The size is checked before anything is drawn, also for a text that
    // turns out not to fit.
    check(HPDF_Page_BeginText(p), context);
    check(HPDF_Page_SetFontAndSize(p, font(m_font), size), context);

    TextResult result;
    const HPDF_Box bbox = HPDF_Font_GetBBox(font(m_font));
    // The font's bounding box is in 1000-unit glyph space. For example, a box from -225 to 931 at
    // 10 pt gives 1156 / 1000 * 10 = 11.56 pt.
    const float lineHeight = (bbox.top - bbox.bottom) / 1000 * size;
    // The library sets a first line even when it reaches below the box.
    if (box.top - lineHeight < box.bottom) {
        // An empty text counts as complete even in a box that is too low. A non-empty text is
        // incomplete, nothing is set and lastBaseline stays empty.
        result.complete = text.isEmpty();
    } else if (!text.isEmpty()) {
        HPDF_UINT consumed = 0;
        const HPDF_STATUS status = HPDF_Page_TextRect(p, box.left, box.top, box.right, box.bottom, text.constData(),
                                                      libraryAlign(align), &consumed);
        // Insufficient space with nothing recorded only means the text was cut at the box's
        // bottom. A recorded error still goes through check().
        if (status == HPDF_PAGE_INSUFFICIENT_SPACE && m_recorded.error == HPDF_OK) {
            result.complete = false;
        } else {
            check(status, context);
        }
        // After HPDF_Page_TextRect, the text position is the baseline of the last line set; it is
        // read only if some bytes were consumed.
        if (consumed > 0)
            result.lastBaseline = HPDF_Page_GetCurrentTextPos(p).y;
    }
    // Every path that has not thrown closes the text object here.
    check(HPDF_Page_EndText(p), context);
    return result;
}

float PdfDocument::currentTextX() const { return m_page ? HPDF_Page_GetCurrentTextPos(page(m_page)).x : 0; }

float PdfDocument::currentTextY() const { return m_page ? HPDF_Page_GetCurrentTextPos(page(m_page)).y : 0; }

void PdfDocument::drawImage(const QString& path, float x, float y)
{
    const QString context = QStringLiteral("Das Bild %1 lässt sich nicht ins PDF setzen").arg(quoted(QDir::toNativeSeparators(path)));
    requirePage(context);
    // A missing file and an unreadable one get separate messages.
    if (!QFileInfo(path).isFile())
        throw PdfError((context + QStringLiteral(": die Datei gibt es nicht.")).toStdString());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw PdfError((context + QStringLiteral(": die Datei lässt sich nicht lesen.")).toStdString());
    const QByteArray bytes = file.readAll();

    // libharu's readers trust what they are given (its PNG reader aborts the
    // whole program on a damaged file, its JPEG reader reads only the header),
    // so the picture is decoded here and libharu gets one written anew:
    // a JPEG as an upright baseline JPEG, a PNG as a PNG Qt has written.
    HPDF_Image image = nullptr;
    // The JPEG test is the start-of-image marker followed by the 0xFF of the next marker; the PNG
    // test is the first four bytes of the PNG signature.
    if (bytes.startsWith("\xFF\xD8\xFF")) {
        QByteArray jpegBytes;
        try {
            // decode() rejects damaged data and applies the EXIF orientation; encode() writes a
            // baseline JPEG without EXIF, which libharu embeds as it is.
            jpegBytes = jpeg::encode(jpeg::decode(bytes));
        } catch (const jpeg::JpegError&) {
            throw PdfError((context + QStringLiteral(": die Datei ist kein lesbares JPEG-Bild.")).toStdString());
        }
        image = HPDF_LoadJpegImageFromMem(doc(m_doc), reinterpret_cast<const HPDF_BYTE*>(jpegBytes.constData()),
                                          static_cast<HPDF_UINT>(jpegBytes.size()));
    } else if (bytes.startsWith("\x89PNG")) {
        QBuffer source;
        source.setData(bytes);
        // The format is fixed to PNG, and auto-transform is off so the pixels stay as stored.
        QImageReader reader(&source, "png");
        reader.setAutoTransform(false);
        const QImage picture = reader.read();
        QByteArray png;
        QBuffer buffer(&png);
        // A failed read, a failed buffer open and a failed save all give the same message.
        if (picture.isNull() || !buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG"))
            throw PdfError((context + QStringLiteral(": die Datei ist kein lesbares PNG-Bild.")).toStdString());
        image = HPDF_LoadPngImageFromMem(doc(m_doc), reinterpret_cast<const HPDF_BYTE*>(png.constData()),
                                         static_cast<HPDF_UINT>(png.size()));
    } else {
        throw PdfError((context + QStringLiteral(": die Datei ist weder ein PNG- noch ein JPEG-Bild.")).toStdString());
    }
    // A null image becomes HPDF_INVALID_IMAGE, unless the callback has already recorded a more
    // specific error.
    check(image ? HPDF_OK : HPDF_INVALID_IMAGE, context);
    const HPDF_UINT width = HPDF_Image_GetWidth(image);
    const HPDF_UINT height = HPDF_Image_GetHeight(image);
    // The size getters return no status, so checking HPDF_OK throws only if the callback recorded
    // an error while they ran.
    check(HPDF_OK, context);
    // The pixel width and height are used as points, so one pixel maps to one point.
    check(HPDF_Page_DrawImage(page(m_page), image, x, y, width, height), context);
}

void PdfDocument::save(const QString& path)
{
    const QString shown = quoted(QDir::toNativeSeparators(path));
    const QString context = QStringLiteral("Die PDF-Datei %1 lässt sich nicht schreiben").arg(shown);
    const QFileInfo target(path);
    // The folder is checked first so that a missing folder gets its own message before any
    // rendering work.
    if (!target.dir().exists())
        throw PdfError((context + QStringLiteral(": den Ordner %1 gibt es nicht.")
                                      .arg(quoted(QDir::toNativeSeparators(target.absolutePath()))))
                           .toStdString());

    // The document is rendered into libharu's memory stream and then read back in 8 KiB chunks.
    check(HPDF_SaveToStream(doc(m_doc)), context);
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(HPDF_GetStreamSize(doc(m_doc))));
    for (;;) {
        HPDF_BYTE chunk[8192];
        HPDF_UINT32 got = sizeof chunk;
        const HPDF_STATUS status = HPDF_ReadFromStream(doc(m_doc), chunk, &got);
        // Bytes are appended before the status test, because the read that reports the end can
        // still deliver data.
        bytes.append(reinterpret_cast<const char*>(chunk), got);
        if (status == HPDF_STREAM_EOF) {
            // The end of the stream is reported like an error; it is none.
            if (m_recorded.error == HPDF_STREAM_EOF)
                m_recorded = {};
            HPDF_ResetError(doc(m_doc));
            break;
        }
        check(status, context);
    }
    // This catches any error the callback recorded during reading that no returned status showed.
    check(HPDF_OK, context);

    QString error;
    if (!WriteFileWhole(path, bytes, &error))
        throw PdfError((context + QStringLiteral(": %1.").arg(error)).toStdString());
}

}  // namespace zav::pdf
