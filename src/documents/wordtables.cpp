/*
 * Sizes Word tables and fills them from database rows. BBT_PrintInvoiceItems2Table filters the
 * session's invoice items to the current report's invoice number. It then passes each item row to
 * DbFieldsToWordTableRow, which finds the marker table, grows it to the target row and writes each
 * named column as WordTableValue formats it. Table and cell positions are 1-based, and a table
 * index of 0 means no marker table was found.
 */
#include "wordtables.h"

#include "core/money.h"
#include "core/session.h"
#include "core/sqlhelpers.h"
#include "core/texthelpers.h"
#include "documents/textblocks.h"
#include "platform/db/table.h"
#include "platform/docx/document.h"

namespace zav::documents {

using core::Session;

void GrowWordTable(docx::Table& table, int rows)
{
    while (table.rowCount() < rows)
        table.addRow();
}

void FillWordTableColumn(docx::Table& table, int startRow, const QStringList& values, int column)
{
    // Grows to the last row written: startRow 3 with four values needs rows 3 to 6, so the table
    // grows to 6 rows. An empty list writes nothing.
    GrowWordTable(table, startRow + int(values.size()) - 1);
    for (qsizetype k = 0; k < values.size(); ++k)
        table.cell(startRow + int(k), column).setText(values[k]);
}

int AddWordTableRows(docx::Table& table, int n)
{
    // Starting at 1 appends n - 1 rows: n of 3 adds 2 rows.
    for (int i = 1; i < n; ++i)
        table.addRow();
    return table.rowCount();
}

void DeleteWordTableRows(docx::Table& table, int keep, int rowCount)
{
    // Going downward keeps the rows still to delete at their indices. For keep 2 and rowCount 6,
    // rows 5, 4 and 3 go.
    for (int row = rowCount - 1; row > keep && row >= 1; --row)
        table.deleteRow(row);
}

QString WordTableValue(Session& session, db::Table& dataset, const QString& field)
{
    const db::FieldInfo& info = dataset.field(field);
    if (info.kind == db::FieldKind::Float || info.kind == db::FieldKind::Bcd
        || info.kind == db::FieldKind::Currency)
        return core::Money::fromDouble(dataset.value(info.name).toDouble()).toText();
    return core::GetFieldAccType(session, dataset, field);
}

bool DbFieldsToWordTableRow(Session& session, docx::Document& document, db::Table& dataset, int row,
                            const QString& fieldList)
{
    QStringList names;
    // Empty entries are kept so each name stays at its column's position.
    core::SplitKeepEmpty(fieldList, names, QStringLiteral(";"));
    const int index = FindWordTableByTitle(document, kInvoiceItemsMarker);
    if (index == 0)
        return false;
    // FindWordTableByTitle counts from 1, while tables() counts from 0.
    docx::Table table = document.tables()[size_t(index - 1)];
    GrowWordTable(table, row);
    for (qsizetype c = 0; c < names.size(); ++c) {
        if (!names[c].isEmpty())
            table.cell(row, int(c) + 1).setText(WordTableValue(session, dataset, names[c]));
    }
    return true;
}

int BBT_PrintInvoiceItems2Table(Session& session, docx::Document& document)
{
    db::Table& report = session.table(db::kReports);
    if (!report.hasCurrentRow() || FindWordTableByTitle(document, kInvoiceItemsMarker) == 0)
        return 0;
    db::Table& items = session.table(db::kInvoiceItems);
    core::SetFilterAndCount(items, db::Filter::eq(QStringLiteral("Rechnungsnummer"),
                                                  report.value(QStringLiteral("Rechnungsnummer")).toInt()));
    // Items start at row 3. Four items fill rows 3 to 6 and leave row at 7, so 4 is returned.
    int row = 3;
    for (items.first(); !items.eof(); items.next())
        DbFieldsToWordTableRow(session, document, items, row++, kInvoiceItemFields);
    return row - 3;
}

}  // namespace zav::documents
