#pragma once

#include <QDate>
#include <QString>

#include <optional>

namespace zav {

// A date as people type it: "D.M.YY", "DD.MM.YY", "D.M.YYYY" or "DD.MM.YYYY",
// blanks around it ignored. A two-digit year is the one with those last digits
// that lies at most 20 years after `today`'s year and less than 80 before it
// ("1.1.85" is 1985 and "1.1.26" 2026 in 2026, "1.1.46" 2046 and "1.1.47"
// 1947), so that neither an old car's first registration nor this year's date
// needs four digits. An invalid `today` reads it as 20YY. Nothing for any
// other form and for a day the calendar does not have.
std::optional<QDate> ParseGermanDate(const QString& text, const QDate& today);

// The same forms in stored texts and in files, whose meaning must not change
// with the day they are read: a two-digit year is always 20YY.
std::optional<QDate> ParseStoredGermanDate(const QString& text);

}  // namespace zav
