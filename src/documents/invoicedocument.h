#pragma once

// The Word invoice of the current report: the fee invoice (button
// `CallWord4Invoice` on the customer list) and the bookkeeping invoice
// (`BBT_Rng_Druck` on the bookings page), told apart by the clicking
// control's name. Made from its template like every document of a report:
// the company line into `Feld1`, the document file, the merge row, header
// and footer, then the optional tables "Konto-Auszug" (the listed reports)
// and "Angebots-Positionen" or "Rechnungspositionen" (the invoice items).
// Saved once when complete and opened with the desktop.

#include <QList>
#include <QString>
#include <QStringList>

namespace zav::core {
class Session;
}
namespace zav::docx {
class Table;
}
namespace zav::shell {
class Desktop;
}

namespace zav::documents {

// The bookkeeping invoice's control, template and document suffix; every
// other control makes the fee invoice (kInvoiceTemplate, kInvoiceSuffix).
inline const QString kBookkeepingInvoiceSender = QStringLiteral("BBT_Rng_Druck");
inline const QString kBookkeepingInvoiceTemplate = QStringLiteral("Vorlage-Rng-Buchhaltung.docx");
inline const QString kBookkeepingInvoiceSuffix = QStringLiteral("-Rng-Buchhaltung.docx");
// The markers of the invoice's tables; the offer's item marker is looked for first.
inline const QString kAccountStatementMarker = QStringLiteral("Konto-Auszug");
inline const QString kOfferItemsMarker = QStringLiteral("Angebots-Positionen");
// The caption of the invoice's messages.
inline const QString kInvoiceCaption = QStringLiteral("Rechnung");

// The sender line of the invoice: the company settings "Firma, Vorname,
// Name, Strasse Hausnummer, Postleitzahl Ort", the separators kept around
// empty parts.
QString InvoiceCompanyLine(core::Session& session);

// One column of a list table: its number and its texts from row 3 down.
struct ListColumn {
    int column = 1;
    QStringList texts;
};

// Fills a list table below its two heading rows: the rows between row 2 and
// the last go, then k + 1 rows like the last are appended (k: the number of
// texts of the first column) and each column is written from row 3 on. The
// template's last row so becomes row 3, whatever the rows between: the table
// ends with k + 4 rows, the last one empty.
void FillListTable(docx::Table& table, const QList<ListColumn>& columns);

// The eleven columns of the account statement over the reports as the report
// list shows them (its filter and order; the list's current row is not
// moved): a heading, then one text per report; amounts as money text. Column
// 10 ends with "Summe Forderung", column 11 with the sum of the claims in
// exact cents.
QList<ListColumn> AccountStatementColumns(core::Session& session);

// The items of the current report's invoice (`Rechnungsdetails` of its
// `Rechnungsnummer`, in table order): descriptions into column 1, amounts as
// money text into column 3. Empty lists without a current report.
QList<ListColumn> InvoiceItemColumns(core::Session& session);

// The invoice for `senderName`'s kind. Saves pending edits, stores the
// company line in `Feld1`, makes the document file (PrepareDocFromTemplate),
// refills the merge row and copies it to the print database (also when no
// document file was made), then fills and saves the document and opens it.
// Returns the document's path; empty when the user cancelled, or when a step
// failed (told to the user with the caption "Rechnung").
QString CallWord4InvoiceClick(core::Session& session, shell::Desktop& desktop, const QString& senderName);

}  // namespace zav::documents
