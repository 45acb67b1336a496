#include "photopages.h"

#include "core/session.h"
#include "documents/labeldocument.h"
#include "documents/textblocks.h"
#include "documents/wordtables.h"
#include "photos/photoset.h"
#include "photos/residualphotos.h"
#include "platform/docx/document.h"
#include "platform/docx/picture.h"
#include "platform/jpeg/jpeg.h"

#include <algorithm>

namespace zav::documents {

using core::Session;

QSize ReportPhotoSize(QSize size)
{
    if (size.height() <= kPhotoHeightLimit)
        return size;
    // Single precision, so that a height whose factor rounds up gives 749.
    const float factor = float(size.height()) / float(kScaledPhotoHeight);
    return QSize(int(float(size.width()) / factor), int(float(size.height()) / factor));
}

QByteArray ReportPhotoBytes(const QByteArray& stored)
{
    const std::optional<docx::ImageInfo> info = docx::readImageInfo(stored);
    if (!info || info->format != docx::ImageInfo::Format::Jpeg)
        return stored;
    const QSize size(info->width, info->height);
    const QSize placed = ReportPhotoSize(size);
    if (placed == size)
        return stored;
    try {
        return jpeg::encode(jpeg::decodeScaled(stored, placed));
    } catch (const jpeg::JpegError&) {
        // A picture whose header reads but whose data does not: placed as
        // stored, as the Word copy it is.
        return stored;
    }
}

namespace {

PlacedPicture placed(photos::PhotoRow& row)
{
    return {std::move(row.bytes), row.sourcePath, row.caption};
}

// The printed height of a row: its tallest cell.
double rowHeight(const docx::Table& table, int row)
{
    double height = 0;
    for (int column = 1; column <= table.columnCount(row); ++column)
        height = std::max(height, table.cell(row, column).printedHeight());
    return height;
}

}  // namespace

QVector<PlacedPicture> DocumentPhotos(Session& session, ReportDocumentKind kind)
{
    QVector<PlacedPicture> pictures;
    switch (kind) {
    case ReportDocumentKind::Report:
    case ReportDocumentKind::FreeTemplate:
    case ReportDocumentKind::RepairConfirmation: {
        const photos::PhotoKind photoKind = kind == ReportDocumentKind::RepairConfirmation ? photos::PhotoKind::Repair
                                                                                            : photos::PhotoKind::Accident;
        for (photos::PhotoRow& row : photos::LoadPhotoSet(session, photoKind, true).rows)
            pictures.append(placed(row));
        break;
    }
    case ReportDocumentKind::ResidualInquiry:
        for (photos::ResidualPhoto& photo : photos::LoadResidualPhotos(session).photos)
            pictures.append(placed(photo.row));
        break;
    }
    return pictures;
}

int PlacePhotosInTable(Session& session, docx::Table& table, QVector<PlacedPicture> photos,
                       const PhotoProgress& progress)
{
    // Picture and caption come from the same photo, also when one is left out.
    photos = PlaceablePictures(session, std::move(photos), kPhotoMarker);
    const int total = int(photos.size());
    GrowWordTable(table, 2 * total + 1);
    const int rows = table.rowCount();
    for (int row = 2; row < rows; ++row)
        table.cell(row, 1).clear();
    // Each photo with its caption fits one page and is printed on one. The
    // first also leaves room for the marker row and for what keeps with the
    // table above it (its heading), which go to its page with it.
    const double pageHeight = table.textArea().height();
    double above = 0;
    if (total > 0) {
        above = table.keptAboveHeight() + rowHeight(table, 1);
        table.keepRowWithNext(1);
    }
    int row = 2;
    int placedCount = 0;
    for (const PlacedPicture& photo : photos) {
        docx::Cell caption = table.cell(row + 1, 1);
        caption.append(photo.caption);
        table.cell(row, 1).addPicture(photo.bytes, photo.name, pageHeight - above - caption.printedHeight());
        above = 0;
        table.keepRowWithNext(row);
        row += 2;
        if (progress)
            progress(++placedCount, total);
    }
    return total;
}

int FillPhotoPages(Session& session, docx::Document& document, ReportDocumentKind kind, bool photoFlag,
                   const PhotoProgress& progress)
{
    const int index = FindWordTableByTitle(document, kPhotoMarker);
    if (index == 0) {
        session.documents.PicImport = false;
        return 0;
    }
    const bool always = kind == ReportDocumentKind::RepairConfirmation || kind == ReportDocumentKind::ResidualInquiry;
    if (!always && !photoFlag)
        return 0;
    QVector<PlacedPicture> photos = DocumentPhotos(session, kind);
    // Scaling and placing each count half of the step's progress.
    const int total = int(photos.size());
    if (kind == ReportDocumentKind::Report) {
        for (int i = 0; i < total; ++i) {
            photos[i].bytes = ReportPhotoBytes(photos[i].bytes);
            if (progress)
                progress(i + 1, 2 * total);
        }
    }
    const int done = kind == ReportDocumentKind::Report ? total : 0;
    const int steps = done + total;
    docx::Table table = document.tables()[size_t(index - 1)];
    return PlacePhotosInTable(session, table, std::move(photos), [&](int placedCount, int) {
        if (progress)
            progress(done + placedCount, steps);
    });
}

}  // namespace zav::documents
