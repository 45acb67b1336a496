#pragma once

// The page builder of the documents: the template choice on the customer
// list (into its place `PN_WordTemplate` on `TBS_Kundenliste`), the page
// "Fusszeilen" of the Word configuration (`PC_WinConf` on `TBS_Word`) and the
// page "Text-Bausteine" in the page control `PageControl9` of the page "Texte"
// (made there when no other builder made it first), with their start-up fills
// (`ComboBox1`: the template labels, `ComboBox2`: the company values,
// `CB_gaFelderTB`: the report's columns); the template choice's button
// `CallWord4Invoice` makes the fee invoice.

namespace zav::ui {
class PageHost;
class PageHooks;
}

namespace zav::documents {

void BuildDocumentPages(ui::PageHost& host, ui::PageHooks& hooks);

}  // namespace zav::documents
