#pragma once

#include <QDate>
#include <QString>

#include <optional>

namespace zav {

// A date as people type it and German files write it: "D.M.YY", "DD.MM.YY",
// "D.M.YYYY" or "DD.MM.YYYY", blanks around it ignored. A two-digit year is
// 20YY. Nothing for any other form and for a day the calendar does not have.
std::optional<QDate> ParseGermanDate(const QString& text);

}  // namespace zav
