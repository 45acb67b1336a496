#pragma once

// The photo tables across the picture databases: what one photo is, loading
// a report's photos from every picture database into the working table
// `temp.tblBilderBLOB2ktmp` (component `TblBilderTmp`), which belongs to the
// window's connection alone, so that no other workstation's click empties it; deleting a
// photo in every picture database, and the test tab's check of the working
// table against the current picture database. Every routine reads the report
// number from the current row of `gafelder1`.

#include <QString>
#include <QVariantList>

#include <optional>

namespace zav::core {
class Session;
}

namespace zav::db {
class Table;
}

namespace zav::photos {

// One photo, wherever copies of it lie: its key `Ganummer` (the report
// number, + "RP" for repair photos, + "DOC" for archive pages) and the path of
// the file it was imported from, `Bildbeschriftung1`; for an archive page also
// its caption `Bildbeschriftung` (report number and category). `BildID` is no
// part of it: each picture database numbers its rows on its own. The key
// compares ignoring case, as every filter on it does; the path and the caption
// compare exactly, since two files whose paths differ only in case are two photos.
struct PhotoIdentity {
    QString key;
    QString sourcePath;
    std::optional<QString> caption;

    // A condition on a photo table's columns with `?` for values().
    QString whereSql() const;
    QVariantList values() const;
};

// The photo of the table's current row; `archivePage` adds its caption.
// Throws DbError when the table has no current row.
PhotoIdentity PhotoOfCurrentRow(const db::Table& table, bool archivePage = false);

// Appends to the working table `temp.tblBilderBLOB2ktmp` the accident photos of
// the current report (key: the report number) from `tblBilderBLOB2ktmp` of
// every picture database, oldest first; the rows keep their `BildID`. Does not
// reopen `TblBilderTmp`. Returns the number of rows added. A failure throws
// DbError and takes back the rows this call added, so the working table never
// holds part of a report's photos.
int LoadAccidentPicsAllDBs(core::Session& session);

// As LoadAccidentPicsAllDBs, the repair photos (key: report number + "RP")
// from `tblBilderReparatur` of every picture database.
int LoadRepairPicsAllDBs(core::Session& session);

// Deletes the photo that is the current row of `TblBilderTmp` (its key and
// source path) from `tblBilderBLOB2k`, `tblBilderBLOB2ktmp` and `tblBilderUC`
// of every picture database, newest first, in batches as
// ForEachPictureDatabase runs them. `tblBilderReparatur` and the main
// database are not touched. Returns the number of rows deleted; 0 when
// `TblBilderTmp` has no current row.
int DeletePicAllDBs(core::Session& session);
// The same for `photo`, wherever the working table stands.
int DeletePicAllDBs(core::Session& session, const PhotoIdentity& photo);

// The most originals one write of RemoveOrphanedOriginals deletes: zeroing
// each takes a few tens of ms, and other workstations wait for the lock.
inline constexpr int kOriginalsPerWrite = 20;

// The camera originals of deleted photos: removes from the main database's
// `tblBilderUC` every row whose photo (its key and path) no picture database
// holds any more, in any of its four photo tables. A photo's delete takes its
// copies first, so this follows every delete, also one whose program ended
// before the original went: it is the delete's record of what is still to go.
// With `photo`, only that photo's original. Runs only when every picture
// database 0 to N exists and attaches (a missing one may hold the copy):
// otherwise nothing is removed and the result is empty. Reads no photo bytes.
// Deletes in write transactions of at most kOriginalsPerWrite rows, each
// checking again the batch of the newest picture database, the one new
// photos go to; stops starting new ones after `maxMillis` (no limit when
// negative) and leaves the rest to the next run. Returns the number of rows
// removed. Throws DbError.
std::optional<int> RemoveOrphanedOriginals(core::Session& session,
                                           const std::optional<PhotoIdentity>& photo = std::nullopt,
                                           qint64 maxMillis = -1);

// `Check_BildID_PicDBClick`: opens `tblBilderBLOB2k` of the current picture
// database in the session's run-time table (it stays open there) and compares
// the `BildID` of its last row with that of the last row of `TblBilderRW`
// (whose filtering is switched off); an empty table counts 0. When the main
// database's number is the lower one, the working table `temp.tblBilderBLOB2ktmp` is
// emptied and `TblBilderTmp` reopened, and the result is true.
bool Check_BildID_PicDB(core::Session& session);

}  // namespace zav::photos
