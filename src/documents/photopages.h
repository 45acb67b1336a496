#pragma once

// The photo pages of a report's Word documents: the table whose cell (1, 1)
// holds "Lichtbilder" receives one picture row and one caption row per photo
// (picture in row 2k, caption in row 2k + 1). The photos come from the photo
// set the photo tabs read, never from the widgets; pictures are embedded, and
// no work file is written anywhere.

#include "documents/archivepages.h"

#include <QSize>
#include <QVector>

#include <functional>

namespace zav::core {
class Session;
}
namespace zav::docx {
class Document;
class Table;
}

namespace zav::documents {

// The Word documents of a report, by the button that makes them.
enum class ReportDocumentKind {
    Report,              // "Gutachten" (`CallWordGA`)
    RepairConfirmation,  // "Rep.-Bestätigung" (`CallWord4RepBest`)
    ResidualInquiry,     // "Restwertanfrage" (`BBtn_Call_RWA`)
    FreeTemplate,        // "Word" (`BBT_UNI_Word1`)
};

// A report photo taller than this is scaled down to kScaledPhotoHeight.
inline constexpr int kPhotoHeightLimit = 2000;
inline constexpr int kScaledPhotoHeight = 750;

// The size a report photo of `size` is placed at: unchanged up to a height of
// kPhotoHeightLimit; above it both sides divided by height / 750 (a factor in
// single precision, as the stored documents have it), cut toward zero.
QSize ReportPhotoSize(QSize size);

// The bytes of a report photo as placed: as stored, or scaled to
// ReportPhotoSize with one decode and one encode. What is no JPEG, or does
// not decode, is returned as stored.
QByteArray ReportPhotoBytes(const QByteArray& stored);

// The photos of a document kind with their captions, in the order the photo
// tabs show them: the accident photos (report, free template), the repair
// photos, or the residual-value photos, as stored. A photo without a caption
// keeps an empty caption; messages name a photo by its source path. Throws DbError.
QVector<PlacedPicture> DocumentPhotos(core::Session& session, ReportDocumentKind kind);

// Reports the photos placed so far of all.
using PhotoProgress = std::function<void(int placed, int total)>;

// Writes the photos into a photo table: the table grows to at least
// 2n + 1 rows, rows 2 to the last but one are emptied (the last row keeps
// its content), then photo k has its picture in row 2k and its caption in row
// 2k + 1. Each picture is scaled down so that it and its caption row fit the
// page's text area, and its row is kept on the page of its caption. The first
// also leaves room for the marker row, kept with it, and for what keeps with
// the table above it (a heading "Lichtbilder"), so the heading is printed on
// the page of the first photo. Pictures
// that cannot be read are named in a message and left out with their
// captions. Returns the number of photos placed.
int PlacePhotosInTable(core::Session& session, docx::Table& table, QVector<PlacedPicture> photos,
                       const PhotoProgress& progress = {});

// The photo step of the report generator. Without a "Lichtbilder" table the
// photo step (`PicImport`) is unticked and nothing is placed. The repair
// confirmation and the residual-value inquiry always get their photos; the
// report and the free template only when `photoFlag` (the last of the
// category choices) is set. The report's photos are scaled by
// ReportPhotoBytes, the others placed as stored. `progress` counts scaled and
// placed photos together. Returns the number of photos placed. Throws
// DbError, JpegError, DocxError.
int FillPhotoPages(core::Session& session, docx::Document& document, ReportDocumentKind kind, bool photoFlag,
                   const PhotoProgress& progress = {});

}  // namespace zav::documents
