#pragma once

// Turning a PDF into page pictures with the converter program in "Pdf2Image/"
// beside the program. The exchange: the work folder "Pdf2Image/PDFPIC" is
// emptied except "PdfList.txt", the PDF is copied into it and listed in
// "PdfList.txt", the converter is started with the work folder as its only
// argument, and its pages are taken only after it has ended and written
// "finished.txt", so a page still being written is never taken.

#include <QString>
#include <QStringList>

namespace zav::ui {
class Dialogs;
}

namespace zav::photos {

// Where the converter and its work folder lie.
struct ConverterPlace {
    QString program;     // the converter program
    QString workFolder;  // its work folder
};

// "<appDir>/Pdf2Image/pdf2image" and "<appDir>/Pdf2Image/PDFPIC".
ConverterPlace ConverterPlaceFor(const QString& appDir);

// Deletes every entry of `folder` that is no folder and is not named exactly
// "PdfList.txt". A missing folder changes nothing.
void ClearPdfPicFolder(const QString& folder);

// The names of the page pictures of `folder`: files whose extension is
// exactly "jpg" or "JPG", sorted by name ignoring case (the converter numbers
// its pages with leading zeros, so this is the page order). Empty for a
// missing folder.
QStringList ListJpgFiles(const QString& folder);

// How long the converter may take: `kConvertBaseMs` plus `kConvertPerPageMs`
// for every page it has written so far.
inline constexpr int kConvertBaseMs = 60'000;
inline constexpr int kConvertPerPageMs = 2'000;

// Converts the PDF `pdfPath` and returns the paths of its pages in order;
// `listedName` is the plain name the PDF gets in the work folder and in
// "PdfList.txt". On any failure it tells the user through `dialogs` and
// returns an empty list, taking no page:
// - converter missing: the shell's message for a missing file;
// - the PDF cannot be read: a message naming `shownName`;
// - the converter takes too long: it is stopped, with a message.
QStringList ConvertPdfToImages(const ConverterPlace& place, const QString& pdfPath, const QString& listedName,
                               const QString& shownName, ui::Dialogs& dialogs,
                               int baseTimeoutMs = kConvertBaseMs);

}  // namespace zav::photos
