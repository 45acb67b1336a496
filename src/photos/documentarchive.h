#pragma once

// The report's document archive: calculation printouts, valuations, offers,
// stored as one JPEG per page in `tblBilderBLOB2k` of the picture databases,
// key `Ganummer` = report number + "DOC", caption `Bildbeschriftung` = report
// number + category name, `Bildbeschriftung1` the page's path (its name and
// its identity). The main database's `tblBilderBLOB2k` (component
// `TblBilderRW`) is the working copy, emptied at every start and filled per
// category from the picture databases when a category is shown that it lacks.
// A page is one photo (PhotoIdentity with caption): deleting and editing it
// reach every copy of it in every database, whatever its `BildID` there.

#include "photos/pdfconversion.h"
#include "photos/phototables.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace zav::core {
class Session;
}
namespace zav::ui {
class Dialogs;
}

namespace zav::photos {

// The document key: the report number + "DOC"; empty for an empty number.
QString DocumentKey(const QString& reportNumber);

// One page of the working copy.
struct ArchivePage {
    int bildId = 0;
    QString key;         // `Ganummer`
    QString sourcePath;  // `Bildbeschriftung1`
    QString caption;     // `Bildbeschriftung`
    QString extension;   // `ImageFileExtension`
    int order = 0;       // `BildOrder`, 0 when empty
    QByteArray bytes;    // `BildBLOB`

    PhotoIdentity identity() const { return {key, sourcePath, caption}; }
    // Shown as a thumbnail: a page picture ("jpg", "JPG" or no extension).
    bool isPicture() const;
};

// The pages of the current report's `category`: when the working copy holds
// none, they are copied first from `tblBilderBLOB2k` of every existing picture
// database (a missing number skipped; all or nothing), keeping their `BildID`.
// `TblBilderRW` is then filtered to them. Sorted by `BildOrder` (empty counts
// 0), then `BildID`. Empty without a current report. Throws DbError.
std::vector<ArchivePage> LoadGaDocuments(core::Session& session, const QString& category);

struct AddResult {
    int stored = 0;
    QStringList duplicates;  // page paths already stored for the report
};

// "Neues Dokument": adds the file `path` to the current report's `category`.
// A file with the extension jpg or jpeg (any letter case) is one page,
// checked to be a readable JPEG; any other file is a PDF, converted. The page
// names: the file name reduced to its letters and digits (Kalkulation 1.pdf:
// "Kalkulation1pdf"), pages of a PDF "Kalkulation1pdf-001.jpg" and on, a JPEG
// "<name>.jpg". A page is stored under the path "<file's folder>/<page name>",
// and a copy of its picture (and of the PDF under "<name>.pdf") is left
// there unless a file of that name exists. The duplicate test compares the
// pages' names and content: when the report holds every page under its name
// with the same content (in the working copy or any picture database), the
// message "Dokument ist bereits zugeordnet! ..." comes once and nothing is
// stored. When the names are taken by another document (reduced names
// collide: "Angebot Müller.pdf" and "Angebot Möller.pdf"), the document's
// name gets "_2" (or the next free number) in all its pages. Every page of a
// document is stored in one transaction, in the working copy and the newest
// picture database, which numbers them itself. Failures of conversion or
// reading are told through `dialogs` and store nothing. Throws DbError for a
// missing newest picture database.
AddResult AddDocumentFile(core::Session& session, const ConverterPlace& converter, ui::Dialogs& dialogs,
                          const QString& path, const QString& category);

// The DAT3 import's calculation: the first "calculation*.pdf" (by name, any
// letter case) in the sub-folder "PDF" of `exportFolder`, converted and stored
// for `reportNumber` in `category` like a file added, each page under its path
// in the converter's work folder. Nothing happens without such a file.
AddResult ImportCalculationPdfPages(core::Session& session, const ConverterPlace& converter, ui::Dialogs& dialogs,
                                    const QString& exportFolder, const QString& reportNumber,
                                    const QString& category);

// Deletes the page from the working copy and from `tblBilderBLOB2k` of every
// picture database (newest first, in batches). Returns the number of
// picture-database rows deleted. Throws DbError.
int DeleteDocument(core::Session& session, const PhotoIdentity& page);

// The page that is the current row of `TblBilderRW`; nullopt without one.
std::optional<ArchivePage> CurrentArchivePage(core::Session& session);

// "Dokument lesen": writes the page's picture to "<appDir>/Druck" under the
// name part of its path (after the last "/" or "\") and returns the file's
// path. Throws DbError when that name is no plain file name or the file
// cannot be written.
QString SaveBlobToDruckFile(const QString& appDir, const ArchivePage& page);

}  // namespace zav::photos
