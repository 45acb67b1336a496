#pragma once

// The numbered picture databases of a database folder (gaPic0.mdb, gaPic1.mdb,
// ...): their names and the start of a new one when the newest has grown too
// large. The series is described by one System row (Feld 'DBPIC', Typ
// 'System1'): `WertText` is the base name, `WertInteger` the number N of the
// newest file. New photos go to number N only.

#include "platform/db/database.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace zav::core {
class Session;
struct PictureSeries;
}

namespace zav::photos {

// A picture database larger than this many bytes is full: the next start
// begins a new one.
inline constexpr qint64 kPicDbRollOverSize = 1'500'000'000;

// The name under which SQL reaches the newest picture database ("gaPic4", as
// in "gaPic4.tblBilderBLOB2k"): `WertText` of the DBPIC row with every ".mdb"
// removed, followed by `WertInteger` when `withNumber` is set. Without the row
// the name part is empty and the number 0. Leaves `uni` unfiltered.
QString GetPicDBName(core::Session& session, bool withNumber);

// The SQL names of the picture databases 0 to N whose files exist in DbDir,
// oldest first; a gap in the series is skipped. Throws DbError when the
// configured base name is not a plain name. Leaves `uni` unfiltered.
QStringList ExistingPictureDatabases(core::Session& session);
// The same for `series` (valid()) in the folder `dbDir`, for a connection of its own.
QStringList ExistingPictureDatabases(const core::PictureSeries& series, const QString& dbDir);

enum class SeriesOrder { OldestFirst, NewestFirst };

// The existing picture databases (ExistingPictureDatabases) in `order`, cut
// into batches of db::Database::kMaxAttached: as many as one connection can
// attach at once.
QList<QStringList> PictureDatabaseBatches(core::Session& session, SeriesOrder order);
// The same for the SQL names `names`, oldest first.
QList<QStringList> PictureDatabaseBatches(QStringList names, SeriesOrder order);

// Runs `work` with the SQL name of every existing picture database, in
// `order`. No more databases than one connection can attach are needed at
// once: the series is cut into batches of db::Database::kMaxAttached, each
// batch is attached and then runs in one transaction, closed by `endOfBatch`
// when given (what must be written with the batch's changes or not at all).
// A failure rolls its own batch back and throws; the batches before it stay
// done. The order is fixed, so running the same change again after a failure
// completes it.
// A change that writes the batch's files passes db::Transaction::Lock::Attached:
// each batch then takes their write locks as it begins, before it reads. One
// that may write the main database as well passes Immediate: each batch then
// begins with the main database's write lock, as every other write across
// files does, so that two workstations never hold one file each while
// waiting for the other's.
void ForEachPictureDatabase(core::Session& session, SeriesOrder order,
                            const std::function<void(const QString& name)>& work,
                            const std::function<void()>& endOfBatch = {},
                            db::Transaction::Lock lock = db::Transaction::Lock::Deferred);

// The start-up check of the series, run once after the database connection:
// when the newest picture database (session.GetCurrentPicDBName() in DbDir) is
// missing, it says so and ends the program with exit code 1. When it is larger
// than kPicDbRollOverSize, number N + 1 becomes the newest (the DBPIC row is
// moved on to N + 1):
// - a file N + 1 that already holds rows (left there by a restored older
//   ga.mdb, say) is kept as it is, and a message says so;
// - a missing or empty file N + 1 is made from the empty template
//   "gaPicDefault.mdb".
// N stays the newest, with a warning, when the template is missing, when a
// file N + 1 is there but cannot be read as a database (it is left untouched),
// or when the copy fails. Returns only when the newest picture database
// exists. Works on absolute paths in DbDir; the current directory is not
// changed.
void RollOverPicDB(core::Session& session);

// The offer of the start-up for the missing newest picture database `file`
// (MissingPictureDatabase): asks first, with the cause and what else can be
// done; on Yes makes the file as a copy of the empty template
// "gaPicDefault.mdb" of its folder. A file that another workstation made
// meanwhile is kept and used, never replaced. True when the file is there
// afterwards; No, a missing template or a failed copy give false, the latter
// two with their message and what to do next.
bool OfferEmptyPictureDatabase(core::Session& session, const QString& file);

}  // namespace zav::photos
