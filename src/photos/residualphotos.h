#pragma once

// The photos that go with a residual-value inquiry: rows of `tblBilderBLOB2k`
// whose `Ganummer` is the report number. The main database holds the working
// copy (component `TblBilderRW`, emptied at every start), the newest picture
// database the stored copy. Showing loads the stored copy when the working
// copy holds none of the report's rows; replacing copies the report's vehicle
// photos, cut to their JPEG stream, into both copies in one transaction; saving
// writes the shown photos as files for the inquiry document. Rows of other
// reports and archive pages (key + "DOC") are never touched.

#include "photos/photoset.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QVector>

#include <vector>

namespace zav::core {
class Session;
}

namespace zav::photos {

// The grid of the residual-value photos: 6 columns, 150 pixels per row,
// thumbnails 100 wide in columns 110 apart.
inline constexpr int kResidualColumns = 6;
inline constexpr int kResidualRowStep = 150;
inline constexpr int kResidualThumbnailWidth = 100;

// True for a report number that may become part of a saved photo's name:
// "GA", "VG" or "AG" and six digits.
bool IsResidualReportNumber(const QString& reportNumber);

// The stored value cut to its JPEG stream, from the first FF D8 through the
// last FF D9; a value lacking either marker is kept as it is.
QByteArray TrimmedJpeg(const QByteArray& stored);

struct ResidualPhoto {
    PhotoRow row;
    int index = 0;     // its place in the grid and its number in the saved file's name
    QSize size;        // full size
    QImage thumbnail;  // kResidualThumbnailWidth wide, the height in proportion
};

struct ResidualPhotoSet {
    QString reportNumber;
    std::vector<ResidualPhoto> photos;  // by `BildOrder` (empty counts 0), then `BildID`
    bool loadedFromPictureDb = false;   // the working copy was filled from the stored copy
};

// The residual-value photos of the current report (empty without one). When
// the working copy holds no row of the report, the report's stored rows are
// copied into it from the newest picture database (with their `BildID`).
// `TblBilderRW` is left filtered to the report and sorted by "BildOrder".
// Rows with an `ImageFileExtension` other than "jpg" (any letter case) or
// empty are skipped; a row whose picture cannot be read (empty or no JPEG)
// shows the box "Fehlerhaftes Bild, BildId:" with its `BildID` and takes no
// place. Throws DbError.
ResidualPhotoSet LoadResidualPhotos(core::Session& session);

// "Restwert Bilder neu laden": after two questions, the report's rows of the
// working copy and of the stored copy in the newest picture database are
// replaced by the report's vehicle photos (from the photo tabs' working table,
// loaded from the picture databases when it holds none of the report), each
// with its columns but `BildID` and its bytes cut by TrimmedJpeg, all in one
// transaction: a failure changes neither database and throws DbError.
// Afterwards "Es wurden n Bilder übernommen !". Returns the number copied; -1
// when a question was answered No or no report is current.
int ReplaceResidualPhotos(core::Session& session);

// "Speichern auf Festplatte": writes the set's photos, bytes as stored, as
// "<folder>/RWBild-<report number><index>.jpg", making the folder when
// missing and removing this report's files numbered beyond the set, left by a
// longer save before; then the box naming the folder. Returns the number
// written. With no report current it says so ("Es ist kein Gutachten
// ausgewählt.") and writes nothing. Throws DbError for a report number that IsResidualReportNumber
// refuses (nothing written), JpegError for a file or folder that cannot be written.
int SaveResidualPhotos(core::Session& session, const ResidualPhotoSet& set, const QString& folder);

}  // namespace zav::photos
