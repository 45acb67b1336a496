#pragma once

// Turning a PDF into page pictures with the converter program in "Pdf2Image/"
// beside the program. Each conversion has a work folder of its own, made
// fresh inside "Pdf2Image/PDFPIC" and removed afterwards, so two workstations
// (or a converter left over from a crash) never mix their pages. The
// exchange: the PDF is copied into the work folder and listed in
// "PdfList.txt", the converter is started with the work folder as its only
// argument, and its pages are taken only after it has ended and written
// "finished.txt", so a page still being written is never taken. The converter
// ends with the program (it is killed when the program dies) and is stopped at
// its time limit.

#include <QString>
#include <QStringList>

#include <memory>

namespace zav {
class OwnTempFolder;
}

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

// The page pictures of one conversion, in their own work folder, which is
// removed with this object: read the pages before it goes.
class ConvertedPages {
public:
    ConvertedPages();
    ~ConvertedPages();
    ConvertedPages(ConvertedPages&&) noexcept;
    ConvertedPages& operator=(ConvertedPages&&) noexcept;

    // The paths of the pages in page order; empty after a failure.
    const QStringList& pages() const { return m_pages; }
    bool isEmpty() const { return m_pages.isEmpty(); }
    // The conversion's work folder; empty when none was made.
    QString folder() const;

private:
    friend ConvertedPages ConvertPdfToImages(const ConverterPlace&, const QString&, const QString&, const QString&,
                                             ui::Dialogs&, int);
    std::unique_ptr<OwnTempFolder> m_folder;
    QStringList m_pages;
};

// The names of the page pictures of `folder`: files whose extension is
// exactly "jpg" or "JPG", sorted by name ignoring case (the converter numbers
// its pages with leading zeros, so this is the page order). Empty for a
// missing folder.
QStringList ListJpgFiles(const QString& folder);

// How long the converter may take: `kConvertBaseMs` plus `kConvertPerPageMs`
// for every page it has written so far.
inline constexpr int kConvertBaseMs = 60'000;
inline constexpr int kConvertPerPageMs = 2'000;

// Converts the PDF `pdfPath` in a work folder of its own and returns its
// pages; `listedName` is the plain name the PDF gets in the work folder and in
// "PdfList.txt". Work folders that an ended program left behind for a day
// are removed. On any failure it tells the user through `dialogs` and returns
// no page:
// - converter missing: the shell's message for a missing file;
// - the PDF cannot be read: a message naming `shownName`;
// - the converter takes too long: it is stopped (with whatever it started), with a message.
ConvertedPages ConvertPdfToImages(const ConverterPlace& place, const QString& pdfPath, const QString& listedName,
                               const QString& shownName, ui::Dialogs& dialogs,
                               int baseTimeoutMs = kConvertBaseMs);

}  // namespace zav::photos
