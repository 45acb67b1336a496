#pragma once

// The photo tables across the picture databases: what one photo is, loading
// a report's photos from every picture database into the working table
// `temp.tblBilderBLOB2ktmp` (component `TblBilderTmp`), which belongs to the
// window's connection alone, so that no other workstation's click empties it; deleting a
// photo in every picture database, the record of a photo the user deletes
// (through which alone its camera original goes), and the test tab's check of
// the working table against the current picture database. Every routine reads
// the report number from the current row of `gafelder1`.

#include "platform/db/backgroundwriter.h"

#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>

namespace zav::core {
class Session;
}

namespace zav::db {
class Table;
}

namespace zav::photos {

enum class PhotoKind { Accident, Repair };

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

// A photo the user deletes, as its record names it: its kind (`Art` 0 or 1)
// and its identity without caption.
struct PhotoDelete {
    PhotoKind kind = PhotoKind::Accident;
    PhotoIdentity photo;
};

// Deletes the copies of the photo as DeletePicAllDBs does for an accident
// photo; a repair photo's from `tblBilderReparatur` of every picture database.
// The first batch that takes a row records the delete (RecordPhotoDelete) in
// its own transaction: no copy goes without the record, and a delete refused
// or ended before its first copy went leaves none. Sets `recorded` when a record
// was written. Returns the number of rows deleted. Throws DbError; the
// batches before a failed one stay done.
int DeleteCopiesRecorded(core::Session& session, const PhotoDelete& photo, bool* recorded);

// Records in the main database's `tblBilderLoeschung`, within the caller's
// write transaction (alone when none is open), that the user deletes the
// photo: the one thing by which its camera original in `tblBilderUC` may go
// later (RemoveDeletedOriginals). A record already there stays as it is. A
// photo whose key or path is NULL cannot be named, and gets none: the result
// is false. Throws DbError.
bool RecordPhotoDelete(core::Session& session, const PhotoDelete& photo);

// The camera originals of deleted photos: for each record of
// `tblBilderLoeschung` (with `only`, that photo's record alone) whose photo no
// picture database holds any more in any of its four photo tables, removes
// the originals of that key and path from the main database's `tblBilderUC`
// and drops the record; a record without an original is dropped too. A record
// whose photo still has a copy (a picture database missing at the delete, or
// a series of more than ten files whose delete failed after its first batch)
// stays, until a delete takes the copy: a second workstation's delete may be
// under way, and an import skips a photo it holds, so the copy is no one's to
// take but the user's. An original without a record always stays, whatever
// the picture databases hold: a missing copy is no delete. Without records
// nothing else is read. Runs only when every picture database 0 to N exists
// and attaches (a missing one may hold the copy): otherwise nothing is
// removed and the result is empty. Reads no photo bytes. Removes up to 20
// records in one write transaction, which checks again each record and the
// batch of the newest picture database, the one new photos go to. With a
// budget of `maxMillis` (no limit when negative) the commit counts against it:
// a write takes a record only while the time spent and the write's cost with
// it (scaled by the bytes of originals it removes from the run's last write;
// the first write takes at most 4 MiB of them) stay within the budget; then
// the write is committed and a next one starts with the record the budget,
// knowing that write's cost, still admits; the rest is left to the next run.
// At least one record goes in a run. Returns the number of records
// done. Throws DbError.
std::optional<int> RemoveDeletedOriginals(core::Session& session, const std::optional<PhotoDelete>& only = std::nullopt,
                                          qint64 maxMillis = -1);

// RemoveDeletedOriginals for every record as the session's background work
// (Session::runInBackground, db::BackgroundWriter): started now, on a thread
// and a connection of its own, between the window's writes, so that neither the
// start nor the window waits for it; a write of the window waits for one of its
// writes at most and never fails for it. Each write removes up to 20 records
// and no more than 4 MiB of originals (a phone's one; at least one record), and
// a program ended in it leaves all of them. It reads the records again until
// none is due: those recorded meanwhile go too, and one whose photo still has a
// copy waits, as above. It ends early, leaving the rest to the next start, when
// the series is not whole, when the session stops it (at the end, or before the
// main connection is reopened, which starts it again), or when its writes keep
// giving way (another program holding the base). `inWrite` runs inside each of
// its writes, after the removals, on its thread.
void RemoveDeletedOriginalsInBackground(core::Session& session,
                                        std::function<void(db::BackgroundWriter::Work&)> inWrite = {});

// `Check_BildID_PicDBClick`: opens `tblBilderBLOB2k` of the current picture
// database in the session's run-time table (it stays open there) and compares
// the `BildID` of its last row with that of the last row of `TblBilderRW`
// (whose filtering is switched off); an empty table counts 0. When the main
// database's number is the lower one, the working table `temp.tblBilderBLOB2ktmp` is
// emptied and `TblBilderTmp` reopened, and the result is true.
bool Check_BildID_PicDB(core::Session& session);

}  // namespace zav::photos
