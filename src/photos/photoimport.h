#pragma once

// Adding photos to a report from JPEG files, and writing a report's photos to
// the print folders. An imported photo is stored three times, in one
// transaction: the file's bytes in the main database's `tblBilderUC`, a copy
// for Word (scaled, upright in its pixels) in the working table
// `temp.tblBilderBLOB2ktmp` (the window connection's own), and that row in the newest picture database
// (`tblBilderBLOB2ktmp` for accident photos, `tblBilderReparatur` for repair
// photos). The files are decoded and scaled on worker threads, within a
// memory budget, while the calling thread writes the rows in file order, a
// group of photos per write transaction; no work file is written.

#include "photos/photoset.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace zav::core {
class Session;
}

namespace zav::photos {

// `WertInteger` of the System row "IMG_WIDTH_FOR_WORD"; 0 when the row or
// the value is missing.
int ImageWidthForWord(core::Session& session);

// The size of the Word copy of a photo of `size`: both sides divided by the
// whole factor width div `widthForWord` (at least 1). nullopt when
// `widthForWord` is 0 or less, or the factor is 1: the file's bytes are kept.
std::optional<QSize> WordCopySize(QSize size, int widthForWord);

// The copy for Word that the import stores of a photo file's bytes: scaled
// (WordCopySize), turned upright, or the bytes themselves. Throws JpegError.
QByteArray WordCopyOf(const QByteArray& original, int widthForWord);

// Called after each stored photo with the percentage done; the window keeps
// painting from here.
using ImportProgress = std::function<void(int percent)>;

// Photos are written in groups, one write transaction each, so that another
// workstation waits at most about `maxMillis` for the lock and a failure
// loses at most one group: a group ends after `maxPhotos` photos or after the
// photo that would take it past `maxMillis`.
struct ImportGroups {
    int maxPhotos = 20;
    int maxMillis = 500;
};

// The memory that the decodes running at once may need together: 512 MiB.
// A progressive 8000 x 6000 photo needs about 160 MB of it.
inline constexpr qint64 kImportDecodeBudget = qint64(512) << 20;

struct ImportResult {
    int imported = 0;
    QStringList skipped;  // files already stored for the key (duplicate check only)
};

// What "Bild Neu" says after its import: how many photos it took in.
QString ImportCountText(int imported);

// Imports `files` for `key` in their order. With `skipDuplicates`, a file
// already stored for the key (same source path) in the working table or any
// picture database is skipped; the check of the working table and the newest
// picture database runs inside the write that stores the photo, so two
// workstations importing the same files store each once. A file that is no
// decodable JPEG stops the import there with JpegError (naming the file);
// the photos before it stay stored. Throws DbError when the newest picture
// database is missing or a write fails (another workstation holding the
// lock beyond the wait included); the groups before stay stored, nothing of
// the failed one.
ImportResult ImportPhotoFiles(core::Session& session, PhotoKind kind, const QString& key, const QStringList& files,
                              const ImportProgress& progress = {}, bool skipDuplicates = false,
                              const ImportGroups& groups = {});

// The photos of a DAT3 export: the "*.jpg" files (any letter case) of the
// first folder named "Static" below `exportFolder`, in name order; empty
// when there is none.
QStringList Sd3PhotoFiles(const QString& exportFolder);

// True for a report number that may become part of a file name: letters,
// digits, "-", "_" and ".", not starting with ".".
bool IsPlainReportNumber(const QString& reportNumber);

// Writes the photos of the current report, in the order the tab shows them,
// as "<folder>/Unfallbild-<report number><n>.jpg" (repair photos
// "Reparaturbild-..."), n from 0, the bytes as stored. `folder` is made when
// missing; this report's files numbered from the new count upwards, left
// by a longer export before, are removed. Returns the number written. Throws
// DbError for a report number that is no plain name, JpegError for a file
// that cannot be written.
int ExportPhotos(core::Session& session, PhotoKind kind, bool sortByOrder, const QString& folder);

// The print folder of a kind: `appDir` + "/Druck/UB" or "/Druck/RB".
QString PrintFolder(const QString& appDir, PhotoKind kind);

}  // namespace zav::photos
