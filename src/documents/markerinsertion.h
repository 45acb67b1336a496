#pragma once

// Markers typed for the user: a report field or a company setting chosen in a
// combo goes into a text at the cursor, as the marker that ExpandMarkers later
// replaces by its value; and a company value appended to a footer cell.

#include <QString>

#include <optional>

namespace zav::db {
class Table;
}

namespace zav::documents {

enum class MarkerKind {
    ReportField,     // " <<field>> ": the report column of that name
    CompanySetting,  // " <<uni.key>> ": the company setting of that key
};

// `text` with the marker of `field`, a blank before and after it, put in at
// `cursor` (characters from 0, clamped to the text). A selection that starts
// at the cursor is not replaced: it stands behind the marker. Nullopt when no
// field is chosen (empty).
std::optional<QString> InsertMarkerAtCursor(const QString& text, int cursor, const QString& field, MarkerKind kind);

// Appends `value` and one blank to the column `column` of the footer rows'
// current row and posts it. The company value goes in as plain text, not as a
// marker. False, changing nothing, without a current row and for a column
// that holds no text (the cell number `WertInteger`).
bool AppendFooterValue(db::Table& footerRows, const QString& column, const QString& value);

}  // namespace zav::documents
