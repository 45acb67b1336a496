#pragma once

#include <QString>
#include <QStringList>

struct sqlite3;

namespace zav::db {

// Replaces SQLite's LIKE on a connection with one that ignores case beyond
// ASCII, as the original's database did: SQLite's own folds A-Z only, so
// "müller" would not find "Müller". `%`, `_` and ESCAPE work as usual.
// Also registers `zav_fold(text)`, the same folding as a deterministic
// function: the search indexes of the schema are built on it, so every
// connection that writes those tables needs it (a connection without it
// gets "no such function: zav_fold" and changes nothing); and
// `zav_numbers(text)`, the numbers the number index keeps of a text
// (NumbersIn), on which the triggers that keep it are built, likewise.
// False when SQLite refused a function.
bool installUnicodeLike(sqlite3* connection);

// The folding both use, code point by code point (simple case folding), so
// that `zav_fold(column)` starts with foldCase(prefix) exactly when
// `column LIKE prefix || '%'` holds.
QString foldCase(const QString& text);

// The SQL name of the fold function.
inline constexpr const char* kFoldFunction = "zav_fold";

// The numbers the number index keeps of `text`, in their order: in the folded
// text, every place where two letters a-z stand before a digit starts one,
// which takes in the digits that follow, at most 32 code points.
QStringList NumbersIn(const QString& text);

// The number the number index finds `text` by: the number that starts its
// folded form, when it starts with one. A text that holds `text` holds that
// number at the same place, so the texts whose numbers begin with it are all
// that may hold `text`; empty when `text` does not start with a number.
QString LeadingNumber(const QString& text);

}  // namespace zav::db
