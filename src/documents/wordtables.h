#pragma once

// The small operations every Word generator uses on a marker table (a table
// whose cell (1, 1) names what goes into it): a column of texts, rows added
// and deleted, one dataset row into the invoice-item table, and the current
// invoice's items. Tables grow to hold what is written; nothing is written
// into a cell the table cannot have.

#include <QString>
#include <QStringList>

namespace zav::core {
class Session;
}
namespace zav::db {
class Table;
}
namespace zav::docx {
class Document;
class Table;
}

namespace zav::documents {

// The marker of the invoice-item table.
inline const QString kInvoiceItemsMarker = QStringLiteral("Rechnungspositionen");
// The columns of an invoice item, in the order of the table's columns.
inline const QString kInvoiceItemFields =
    QStringLiteral("ArtikelNr;Artikelbeschreibung;Beschreibung;Menge;Stueckpreis;Summe_pos");

// Adds rows at the table's end (like its last row) until it has `rows`.
void GrowWordTable(docx::Table& table, int rows);

// Writes values[k] into cell (startRow + k, column), each cell emptied first;
// the table grows when it has too few rows.
void FillWordTableColumn(docx::Table& table, int startRow, const QStringList& values, int column);

// Appends n - 1 rows (none for n of 1 or less) and returns the row count.
int AddWordTableRows(docx::Table& table, int n);

// Deletes the rows from rowCount - 1 down to keep + 1: rows 1 to keep and the
// last row remain.
void DeleteWordTableRows(docx::Table& table, int keep, int rowCount);

// A column of the dataset's current row as it goes into a Word table: an
// amount (a floating-point or currency column) as German money text
// ("12,50"), anything else as GetFieldAccType gives it.
QString WordTableValue(core::Session& session, db::Table& dataset, const QString& field);

// Writes the named columns of the dataset's current row into row `row` of the
// document's "Rechnungspositionen" table, the k-th name into column k; an
// empty name (";" lists: "A;;C") leaves its column as it is. The table grows
// to the row. False when the document has no such table (nothing written).
// Throws DbError for a name the dataset lacks.
bool DbFieldsToWordTableRow(core::Session& session, docx::Document& document, db::Table& dataset, int row,
                            const QString& fieldList);

// The items of the current report's invoice (`Rechnungsdetails` with its
// `Rechnungsnummer`, in table order) into "Rechnungspositionen" from row 3 on.
// The shared `Rechnungsdetails` stays filtered to the invoice. Returns the
// number of items written (0 without the table or a current report).
int BBT_PrintInvoiceItems2Table(core::Session& session, docx::Document& document);

}  // namespace zav::documents
