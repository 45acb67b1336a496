#pragma once

// The photo set of the current report as the photo tabs show it, and the
// changes made on a tab: caption and order, delete. The set is read from the
// working table `temp.tblBilderBLOB2ktmp`, the window connection's own, which is a cache: it is
// rebuilt from the picture databases only when it holds no row of the key to
// be shown (and then emptied of every key first). The grids and the photo
// pages of the report document read the set; nothing reads back from a grid.

#include "photos/phototables.h"

#include <QByteArray>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

#include <vector>

namespace zav::core {
class Session;
}

namespace zav::photos {

// The photo key: the report number, + "RP" for repair photos; empty for an
// empty report number.
QString PhotoKey(PhotoKind kind, const QString& reportNumber);

struct PhotoRow {
    int bildId = 0;
    QString key;         // `Ganummer`
    QString sourcePath;  // `Bildbeschriftung1`, the file it was imported from
    QString caption;     // `Bildbeschriftung`
    int order = 0;       // `BildOrder`, 0 when empty
    QByteArray bytes;    // `BildBLOB` as stored (the copy scaled for Word)
};

struct PhotoSet {
    PhotoKind kind = PhotoKind::Accident;
    QString key;
    std::vector<PhotoRow> rows;  // in the order shown
    bool reloaded = false;       // the working table was rebuilt from the picture databases
};

// The photos of the current report. When the working table holds no row of the
// key, it is emptied and filled again from every picture database. Sorted by
// `BildOrder` (an empty one counting 0, equal ones by `BildID`) when
// `sortByOrder`, else by `BildID`; repair photos are always sorted by
// `BildOrder`. Throws DbError.
PhotoSet LoadPhotoSet(core::Session& session, PhotoKind kind, bool sortByOrder);

// The place of thumbnail `index` of a grid: x the left, y the top.
QPoint ThumbnailPosition(int index, int columns, int rowStep, int columnWidth);

// A selected thumbnail grows to this width, its caption edit under it is
// this wide and kCaptionHeight high.
inline constexpr int kSelectedWidth = 150;
inline constexpr int kCaptionHeight = 20;

// The geometry of the two grids. A cell is as wide as a selected thumbnail,
// so a selection never covers the neighbour to its right.
struct GridGeometry {
    int columns;
    int rowStep;
    int columnWidth;
    int thumbnailWidth;
    int previewWidth;
};
GridGeometry GridOf(PhotoKind kind);
// The grid of `set`: its row step grows, where needed, so that the tallest
// selected thumbnail of the set, its caption edit 10 pixels below and a gap
// of 10 end above the next row. Rows that are no JPEG count as none.
GridGeometry GridOf(const PhotoSet& set);

// The row step, at least `rowStep`, that holds a thumbnail `thumbnailHeight`
// high grown from `thumbnailWidth` to the selected width, its caption edit 10
// pixels below and a gap of 10 above the next row.
int SelectedRowStep(int rowStep, int thumbnailHeight, int thumbnailWidth);

// The height of a picture of `size` drawn `width` wide (integer division, at
// least 1); 0 for a picture without width.
int HeightAtWidth(QSize size, int width);

// The first run of decimal digits of a caption as a number; 0 without one.
int OrderNumberOfCaption(const QString& caption);

// The caption choice lists: the `text` of the rows of `Texte_GA` with `TTyp`
// 'Bildbeschreibung' as items "k=text", k counting over both lists (accident
// items 0, 2, 4, ..., repair items 1, 3, 5, ...); an empty text adds no item
// but k still advances.
struct CaptionChoices {
    QStringList accident;
    QStringList repair;
};
CaptionChoices LoadCaptionChoices(core::Session& session);

// "Abbildung " + (index + 1) + ": " + the item's text after its first "=".
QString ChosenCaption(int selectedIndex, const QString& item);

// The longest caption a photo row holds.
inline constexpr int kMaxCaptionLength = 255;

// Stores the caption of the photo (its key and source path) and its order
// number (OrderNumberOfCaption) in the working table and in every existing
// picture database, in `tblBilderUC` and `tblBilderBLOB2ktmp` (key: the report
// number) and `tblBilderReparatur` (report number + "RP"); a missing database
// of the series is skipped. A caption longer than kMaxCaptionLength is cut.
// Returns the order number. Throws DbError.
int SavePicDescription(core::Session& session, const QString& key, const QString& sourcePath, QString caption);

// Deletes the photo (key and source path): its copies from the working
// table and every picture database (an accident photo from `tblBilderBLOB2k`,
// `tblBilderBLOB2ktmp` and `tblBilderUC` of each, a repair photo from
// `tblBilderReparatur` of each), recording the delete (RecordPhotoDelete) in
// the transaction of the first batch that takes a copy (DeleteCopiesRecorded),
// then its original from the main database's `tblBilderUC` through the
// record, once no picture database holds a copy any more
// (RemoveDeletedOriginals). Returns the number of picture-database rows
// deleted. Throws DbError: a failed batch takes back its deletes and its
// record, the batches before it stay done (a series of up to ten picture
// databases is one batch: a refused delete leaves the photo as it was); while
// a copy stays, so do the original and any record.
int DeletePhoto(core::Session& session, PhotoKind kind, const QString& key, const QString& sourcePath);

// DeletePhoto in two steps, for a caller that shows the rest before the
// original goes (with secure delete, zeroing a camera original of a few MB
// costs more than all the rest): DeletePhotoCopies deletes all but the
// original, recording the delete with the copies, and sets `originalLeft`
// when it wrote a record and DeletePhotoOriginal is still to follow. A
// program that ends between the two leaves the record, and the next start's
// RemoveDeletedOriginals takes the original. Both throw DbError.
int DeletePhotoCopies(core::Session& session, PhotoKind kind, const QString& key, const QString& sourcePath,
                      bool* originalLeft);
// The photo's original in the main database's `tblBilderUC`, through its
// record, unless a picture database still holds a copy, or one of them is missing.
void DeletePhotoOriginal(core::Session& session, PhotoKind kind, const QString& key, const QString& sourcePath);

}  // namespace zav::photos
