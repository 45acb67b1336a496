#pragma once

// The report table of the benchmarks: `gafelder1` with 100,000 rows, every one
// of its 171 columns filled, in a fresh database folder.

#include <QString>

#include <sqlite3.h>

namespace zav::bench {

constexpr int kRows = 100000;

// Throws std::runtime_error with the connection's message unless rc == want.
void check(int rc, sqlite3* h, int want = SQLITE_OK);

// Creates a database folder in `dir`, fills its report table and returns the
// path of its ga.mdb. Last names are 50 German names (umlauts among them) and a
// number, report numbers GA000001 on, every other text column its name's
// first ten letters and the row number.
QString CreateReportDatabase(const QString& dir);

}  // namespace zav::bench
