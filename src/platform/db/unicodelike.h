#pragma once

#include <QString>

struct sqlite3;

namespace zav::db {

// Replaces SQLite's LIKE on a connection with one that ignores case beyond
// ASCII, as the original's database did: SQLite's own folds A-Z only, so
// "müller" would not find "Müller". `%`, `_` and ESCAPE work as usual.
// Also registers `zav_fold(text)`, the same folding as a deterministic
// function: the search indexes of the schema are built on it, so every
// connection that writes those tables needs it (a connection without it
// gets "no such function: zav_fold" and changes nothing).
// False when SQLite refused a function.
bool installUnicodeLike(sqlite3* connection);

// The folding both use, code point by code point (simple case folding), so
// that `zav_fold(column)` starts with foldCase(prefix) exactly when
// `column LIKE prefix || '%'` holds.
QString foldCase(const QString& text);

// The SQL name of the fold function.
inline constexpr const char* kFoldFunction = "zav_fold";

}  // namespace zav::db
