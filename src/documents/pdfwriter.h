#pragma once

// The program's one-page PDF documents: text blocks of a text profile set one
// below the other on an A4 page, each with its own font, size, leading and
// alignment, and PNG or JPEG pictures at their pixel size. Nothing ever goes onto a
// second page: what does not fit above the lower margin is left out.
//
// Order of use: a PdfWriterState; NewPdfPage; WritePdfTextBlock and
// PlacePdfImage as the document needs; state.document->save(path).
// Every failure throws (pdf::PdfError with a German message); the document is
// then not to be saved, so no file is written.

#include "platform/pdf/pdfdocument.h"

#include <QString>

#include <memory>

namespace zav::core {
class Session;
}

namespace zav::documents {

// One text block with its layout, as a text profile's row in `Texte_GA` holds it.
struct TextBausteinAttribute {
    QString text;        // markers already expanded
    QString name;        // not printed; names the block in messages
    QString Schriftart;  // a standard PDF font name; empty keeps the current font
    QString Justierung;  // "linksbündig", "rechtsbündig", "zentriert", "block"; anything else keeps the alignment
    int Schriftgrad = 0;     // points, 1 to 300
    int Zeilenabstand = 0;   // distance of the baselines in points; 0 keeps the current leading
    int Rand_Links = 0;      // not read here; the caller makes it the page's left margin
};

// The document being written and its text box. The box's top moves down with
// every block; font, leading and alignment carry over from block to block.
struct PdfWriterState {
    // Null when the library could not create a document.
    std::unique_ptr<pdf::PdfDocument> document = pdf::PdfDocument::create();
    QString fileName;
    float pageHeight = 0;
    float pageWidth = 0;
    float left = 0;
    float bottom = 0;
    float right = 0;
    float top = 0;
    pdf::TextAlign alignment = pdf::TextAlign::Left;
};

// Distance of the text box from the top, right and bottom edges of the page.
inline constexpr float kPageMargin = 25;
// Gap below a block's last baseline, on top of the block's font size.
inline constexpr float kBlockGap = 20;

// `text` as Windows-1252 bytes for the standard PDF fonts, with CR LF and a
// lone CR made line feeds. Throws pdf::PdfError naming the first character
// that Windows-1252 cannot hold and, when `blockName` is not empty, the block.
QByteArray PdfText(const QString& text, const QString& blockName = {});

// Appends an A4 portrait page and resets the box: left at `leftMargin`, top,
// right and bottom 25 points from the edges; Helvetica, leading 0 (the
// font's own height) and left alignment.
void NewPdfPage(PdfWriterState& state, int leftMargin);

// Sets `block` into the text box below the previous block; the next block
// begins Schriftgrad + 20 points below this block's last baseline. Returns
// false when the block did not fit completely: what reaches below the lower
// margin is left out. An empty text sets nothing and leaves the box as it is.
// Throws for a size outside 1 to 300, a negative leading, an unknown font
// name and a character outside Windows-1252.
bool WritePdfTextBlock(PdfWriterState& state, const TextBausteinAttribute& block);

// Draws the PNG or JPEG file `path` onto the page with its lower left corner
// at (x, y), one point per pixel. Throws when it is missing or neither.
void PlacePdfImage(PdfWriterState& state, const QString& path, float x, float y);

// The test document's text block: `text` with the current text position
// appended as "x/y", Helvetica 10 left-aligned with leading 1; the next block
// begins at this one's last baseline.
void WritePdfPositionText(PdfWriterState& state, const QString& text);

// The path of the document `name` (built from a report's values) in the
// print folder. Throws std::runtime_error when the name is no plain file
// name ("Aus der Gutachtennummer ergibt sich kein gültiger Dateiname: …").
QString PrintFolderFile(core::Session& session, const QString& name);

// The test document of the developer page: a picture (the sample logo
// "logo.jpg" the installation puts into the "template" folder) and the
// sample text twice, saved in the print folder as GutachtenNr + "-Rng-" +
// Rechnungsnummer + ".pdf" of the current row of `gafelder1`. An existing
// file is replaced only when the user agrees; otherwise the user picks
// another name. Returns the saved path, an empty text when the user gave up
// choosing a name (nothing is saved), "1" when no document could be created.
// Throws for every other failure, without writing a file.
QString PdfTestPage(core::Session& session);

inline const QString kPdfNotMade = QStringLiteral("Das PDF-Dokument konnte nicht erzeugt werden.");

// True when `result` of PdfTestPage or PrintPaymentReceiptPdf says that no
// document could be created ("1"); then shows kPdfNotMade as an error.
bool ReportPdfNotMade(core::Session& session, const QString& result);

}  // namespace zav::documents
