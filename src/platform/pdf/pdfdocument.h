#pragma once

// A small layer over libharu for the program's one-page PDF documents. Text
// comes in already encoded as Windows-1252 bytes, which is what the standard
// fonts in WinAnsiEncoding print.

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

namespace zav::pdf {

// A failed PDF operation; what() is a German message in UTF-8 for the user.
// The document that threw is then spoilt: release it, do not save it.
class PdfError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    QString message() const { return QString::fromUtf8(what()); }
};

enum class TextAlign { Left, Right, Center, Justify };

// A text box in points, origin at the lower left corner of the page.
struct TextBox {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
};

// What setText set.
struct TextResult {
    bool complete = true;                // the whole text fits in the box
    std::optional<float> lastBaseline;   // of the last line set; none when nothing was set
};

// One PDF document in memory, written with compression of all streams.
// libharu reports errors through a callback; here the callback only records
// them and every call's status is checked afterwards, so nothing unwinds
// through the library's C code. Every failure throws PdfError.
//
// Order of use: create(); addA4Page(); setFont/setTextLeading/setText and
// drawImage in any order; save(). Not copyable; one thread at a time.
class PdfDocument {
public:
    // A new empty document; nullptr when libharu cannot create one (out of
    // memory). Throws PdfError when compression cannot be switched on.
    static std::unique_ptr<PdfDocument> create();
    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    // Appends an A4 portrait page; later drawing goes onto it. Resets the
    // font to Helvetica and the leading to 0 (the library's own line distance,
    // see setText).
    void addA4Page();
    float pageWidth() const;
    float pageHeight() const;

    // One of the 14 standard PDF fonts ("Helvetica", "Times-Bold", ...) in
    // WinAnsiEncoding, for the text set from now on.
    void setFont(const QByteArray& name);

    // The distance of the baselines in points. 0 lets the next setText take
    // the font's height at its size, which then stays the leading.
    void setTextLeading(float leading);

    // Sets `text` (Windows-1252; "\n" breaks a line) into `box` with the current
    // font at `size` points, wrapped at word boundaries and aligned. Lines
    // that would reach below the box's bottom are left out, so nothing is
    // ever set below it; a first line that does not fit sets nothing. Throws
    // for a size outside the library's range and any other library error.
    TextResult setText(const TextBox& box, const QByteArray& text, float size, TextAlign align);

    // The library's current text position. Outside a text object, which is
    // the only place callers are between calls here, it is (0, 0).
    float currentTextX() const;
    float currentTextY() const;

    // Draws the PNG or JPEG file `path` (told by its first bytes) with its lower
    // left corner at (x, y), one point per pixel; a JPEG upright as its EXIF
    // orientation says.
    void drawImage(const QString& path, float x, float y);

    // Writes the document to `path`, replacing an existing file. The bytes go
    // to a temporary file in the same folder that is renamed at the end, so a
    // failed write leaves no partly written file under `path` and an existing
    // file stays as it was. The folder must exist.
    void save(const QString& path);

private:
    PdfDocument() = default;
    struct Recorded {
        unsigned long error = 0;
        unsigned long detail = 0;
    };
    static void recordError(unsigned long error, unsigned long detail, void* userData) noexcept;
    // Throws PdfError with `context` when `status` or the callback reported an error.
    void check(unsigned long status, const QString& context);
    void requirePage(const QString& context) const;

    void* m_doc = nullptr;   // HPDF_Doc
    void* m_page = nullptr;  // HPDF_Page, the current page
    void* m_font = nullptr;  // HPDF_Font of the next text
    Recorded m_recorded;
};

}  // namespace zav::pdf
