#pragma once

// The further items of an invoice ("Weitere Rechnungsleistungen"), taken from
// the article list, and the invoice address of the current report.
//
// Items are rows of `Rechnungsdetails` that carry the report's invoice number;
// every change of them here recomputes the report fee from the fee table
// (Calc_GA_Gebuehr, FeeTable), so the invoice totals always include them. The
// current report is the current row of `gafelder1`, the current article that
// of `Tbl_Artikel`, the current item that of `Rechnungsdetails`.

#include <QString>

namespace zav::core {
class Session;
}

namespace zav::billing {

inline const QString kItemsCaption = QStringLiteral("Rechnungspositionen");
inline const QString kNoCurrentReport = QStringLiteral("Es ist kein Gutachten ausgewählt.");
inline const QString kNoInvoiceNumber =
    QStringLiteral("Der Vorgang hat noch keine Rechnungsnummer. Bitte zuerst eine Rechnungsnummer vergeben.");
inline const QString kNoArticle = QStringLiteral("Bitte wählen Sie zuerst einen Artikel aus.");
inline const QString kNoCustomer = QStringLiteral("Bitte wählen Sie zuerst einen Kunden aus.");
inline const QString kRemoveItemQuestion = QStringLiteral("Wollen Sie diese Rechnungsposition löschen ?");
inline const QString kDeleteArticleQuestion = QStringLiteral("Wollen Sie diesen Artikel löschen ?");

// Takes the current article as an item of the current report: quantity 1,
// unit price and amount the article's `Einzelpreis`, text its
// `Artikelbeschreibung`, `ArtikelNr` its `ID`; then recomputes the fee. A
// report without an invoice number gets kNoInvoiceNumber and no item (an item
// numbered 0 would belong to every report without a number), as does a missing
// report or article its message. The items table is filtered to the report's
// invoice number afterwards. Returns true when the item was added.
bool TakeArticleAsItem(core::Session& session);

// Removes the current item after the question kRemoveItemQuestion (Yes/No);
// only an item of the current report's invoice is offered for removal (one
// without an invoice number, or of another invoice, is not). The fee is
// recomputed in every case, also after No.
void RemoveInvoiceItem(core::Session& session);

// Filters `Rechnungsdetails` to the current report's invoice number (0 when
// no report is current), so the items grid shows that report's items and no
// other's. Leaves a table that shows them already as it stands, its current
// row and a pending edit included.
void ShowInvoiceItemsOfCurrentReport(core::Session& session);

// After an item was edited in the grid: when the current item belongs to the
// current report's invoice, recomputes the fee from the fee table. False,
// without a word, for an item of another invoice (or none); false after its
// message when the fee cannot be computed.
bool RecalcFeeAfterItemEdit(core::Session& session);

// Appends an article whose `ArtikelNr` is the `ID` of the current article as
// text ("0" on an empty list); name, text and price are typed in the grid.
void NewArticle(core::Session& session);

// Deletes the current article after the question kDeleteArticleQuestion
// (Yes/No); items taken from it stay. Returns true when it was deleted.
bool DeleteArticle(core::Session& session);

// Where the invoice address is copied from.
enum class AddressSource {
    Customer,  // the current customer (`Kunden`): the claimant's address
    Client,    // the report's own client columns (`_AG`)
};

// Copies the address of `source` as text into `Firma_RG`, `Anrede_RG`,
// `Vorname_RG`, `Nachname_RG`, `Strasse_Nr_RG`, `Postleitzahl_RG` and `Ort_RG`
// of the current report and posts it. Without a current report (or, for the
// customer, without a current customer) only its message.
void CopyInvoiceAddress(core::Session& session, AddressSource source);

}  // namespace zav::billing
