/*
 * Builds the marker text for a chosen field at a cursor, and appends a plain value to a text
 * column of a table's current row.
 */
#include "markerinsertion.h"

#include "platform/db/table.h"

#include <algorithm>

namespace zav::documents {

std::optional<QString> InsertMarkerAtCursor(const QString& text, int cursor, const QString& field, MarkerKind kind)
{
    if (field.isEmpty())
        return std::nullopt;
    // A cursor past either end lands there: cursor 9 in a 4-character text inserts at 4, cursor -3
    // at 0.
    const qsizetype at = std::clamp<qsizetype>(cursor, 0, text.size());
    const QString prefix = kind == MarkerKind::CompanySetting ? QStringLiteral(" <<uni.") : QStringLiteral(" <<");
    return text.left(at) + prefix + field + QStringLiteral(">> ") + text.mid(at);
}

bool AppendFooterValue(db::Table& footerRows, const QString& column, const QString& value)
{
    // An unknown column is rejected by fieldIndex before its kind is read.
    if (!footerRows.hasCurrentRow() || footerRows.fieldIndex(column) < 0
        || !db::isTextKind(footerRows.field(column).kind))
        return false;
    footerRows.editRecord({{column, footerRows.value(column).toString() + value + u' '}});
    return true;
}

}  // namespace zav::documents
