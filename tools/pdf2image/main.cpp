// pdf2image <work folder>
//
// Converts every PDF named in "<work folder>/PdfList.txt" (one file name per
// line, the files lying in the work folder) into JPEG pictures in the work
// folder, one per page at 150 dpi and quality 90, named after the PDF's name
// without ".pdf", reduced to its letters and digits, plus "-" and the page
// number in three digits ("Kalkulation1pdf-001.jpg"). Each page is written
// under a temporary name and renamed when complete. "finished.txt" is written
// last, after every page.
//
// Exit codes: 0 all listed PDFs converted; 2 one of them could not be read
// (its name on standard error and in "finished.txt"; the other PDFs are still
// converted); 1 wrong arguments, or the list or a page could not be written.

#include "platform/base/ownfiles.h"
#include "platform/jpeg/jpeg.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <memory>

// In the sanitizer builds of the tests: fontconfig's caches, which poppler
// fills and nobody frees before the exit, are not a leak of this program.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

constexpr double kDpi = 150.0;

void say(const QString& text)
{
    std::fprintf(stderr, "pdf2image: %s\n", text.toLocal8Bit().constData());
}

QString pageStem(const QString& pdfName)
{
    QString stem = pdfName;
    if (stem.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        stem.chop(4);
    QString reduced;
    for (const QChar c : stem) {
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9'))
            reduced += c;
    }
    return reduced.isEmpty() ? QStringLiteral("Dokument") : reduced;
}

// Only a plain name from the list is opened: the list never reaches outside the work folder.
bool isPlainName(const QString& name)
{
    return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..")
           && !name.contains(u'/') && !name.contains(u'\\');
}

QImage toImage(const poppler::image& rendered)
{
    const int w = rendered.width();
    const int h = rendered.height();
    const auto* data = reinterpret_cast<const uchar*>(rendered.const_data());
    switch (rendered.format()) {
    case poppler::image::format_argb32:
        return QImage(data, w, h, rendered.bytes_per_row(), QImage::Format_ARGB32).copy();
    case poppler::image::format_rgb24:
        return QImage(data, w, h, rendered.bytes_per_row(), QImage::Format_RGB888).copy();
    case poppler::image::format_bgr24:
        return QImage(data, w, h, rendered.bytes_per_row(), QImage::Format_BGR888).copy();
    case poppler::image::format_gray8:
        return QImage(data, w, h, rendered.bytes_per_row(), QImage::Format_Grayscale8).copy();
    default:
        return {};
    }
}

enum class Outcome { Converted, Unreadable, WriteFailed };

Outcome convert(const QDir& work, const QString& pdfName)
{
    const QString path = work.filePath(pdfName);
    std::unique_ptr<poppler::document> doc(
        poppler::document::load_from_file(QFile::encodeName(path).toStdString()));
    if (!doc || doc->is_locked() || doc->pages() < 1)
        return Outcome::Unreadable;
    poppler::page_renderer renderer;
    renderer.set_render_hints(poppler::page_renderer::antialiasing | poppler::page_renderer::text_antialiasing);
    renderer.set_image_format(poppler::image::format_argb32);
    const QString stem = pageStem(pdfName);
    for (int i = 0; i < doc->pages(); ++i) {
        std::unique_ptr<poppler::page> page(doc->create_page(i));
        if (!page)
            return Outcome::Unreadable;
        const QImage image = toImage(renderer.render_page(page.get(), kDpi, kDpi));
        if (image.isNull())
            return Outcome::Unreadable;
        QByteArray bytes;
        try {
            bytes = zav::jpeg::encode(image, zav::jpeg::kDefaultQuality);
        } catch (const zav::jpeg::JpegError& e) {
            say(e.message());
            return Outcome::WriteFailed;
        }
        // Under a temporary name of the program's own until complete.
        if (!zav::WriteFileWhole(work.filePath(QStringLiteral("%1-%2.jpg").arg(stem).arg(i + 1, 3, 10, QLatin1Char('0'))),
                                 bytes)) {
            say(QStringLiteral("Die Seite %1 von \"%2\" kann nicht geschrieben werden.").arg(i + 1).arg(pdfName));
            return Outcome::WriteFailed;
        }
    }
    return Outcome::Converted;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        say(QStringLiteral("Aufruf: pdf2image <Arbeitsordner>"));
        return 1;
    }
    // Poppler's own complaints about a damaged file stay out of the output.
    poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr);
    const QDir work(QFile::decodeName(argv[1]));
    QFile list(work.filePath(QStringLiteral("PdfList.txt")));
    if (!list.open(QIODevice::ReadOnly)) {
        say(QStringLiteral("\"%1\" kann nicht gelesen werden.").arg(list.fileName()));
        return 1;
    }
    QStringList unreadable;
    bool writeFailed = false;
    for (const QByteArray& raw : list.readAll().split('\n')) {
        const QString name = QString::fromUtf8(raw).trimmed();
        if (name.isEmpty())
            continue;
        if (!isPlainName(name)) {
            unreadable << name;
            continue;
        }
        switch (convert(work, name)) {
        case Outcome::Converted:
            break;
        case Outcome::Unreadable:
            unreadable << name;
            break;
        case Outcome::WriteFailed:
            writeFailed = true;
            break;
        }
    }
    for (const QString& name : unreadable)
        say(QStringLiteral("\"%1\" kann nicht gelesen werden.").arg(name));
    const QByteArray report = unreadable.isEmpty() ? QByteArray("OK\n") : (unreadable.join(u'\n') + u'\n').toUtf8();
    if (!zav::WriteFileWhole(work.filePath(QStringLiteral("finished.txt")), report))
        return 1;
    if (writeFailed)
        return 1;
    return unreadable.isEmpty() ? 0 : 2;
}
