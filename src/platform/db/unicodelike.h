#pragma once

struct sqlite3;

namespace zav::db {

// Replaces SQLite's LIKE on a connection with one that ignores case beyond
// ASCII, as the original's database did: SQLite's own folds A-Z only, so
// "müller" would not find "Müller". `%`, `_` and ESCAPE work as usual.
// False when SQLite refused the function.
bool installUnicodeLike(sqlite3* connection);

}  // namespace zav::db
