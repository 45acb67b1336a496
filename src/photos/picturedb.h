#pragma once

// The numbered picture databases of a database folder (gaPic0.mdb, gaPic1.mdb,
// ...): their names and the start of a new one when the newest has grown too
// large. The series is described by one System row (Feld 'DBPIC', Typ
// 'System1'): `WertText` is the base name, `WertInteger` the number N of the
// newest file. New photos go to number N only.

#include <QString>

namespace zav::core {
class Session;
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

// The start-up check of the series, run once after the database connection:
// when the newest picture database (session.GetCurrentPicDBName() in DbDir) is
// missing, it says so and ends the program with exit code 1. When it is larger
// than kPicDbRollOverSize, the empty template "gaPicDefault.mdb" is copied to
// number N + 1 (replacing a leftover file of that name) and the DBPIC row is
// moved on to N + 1; a missing template only gives a warning, a failed copy
// changes nothing. Returns only when the newest picture database exists. Works
// on absolute paths in DbDir; the current directory is not changed.
void RollOverPicDB(core::Session& session);

}  // namespace zav::photos
