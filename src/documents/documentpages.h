#pragma once

// The page builder of the documents: the template choice on the customer
// list (into its place `PN_WordTemplate` on `TBS_Kundenliste`), the page
// "Fusszeilen" of the Word configuration (`PC_WinConf` on `TBS_Word`) and the
// page "Text-Bausteine" in the page control `PageControl9` of the page "Texte"
// (made there when no other builder made it first), with their start-up fills
// (`ComboBox1`: the template labels, `ComboBox2`: the company values,
// `CB_gaFelderTB`: the report's columns), with the report generator's buttons
// "Gutachten" and "Word" of the template choice wired, and its button
// `CallWord4Invoice` making the fee invoice.

#include "casefile/residualvalue.h"

class QWidget;

namespace zav::shell {
class Desktop;
}
namespace zav::ui {
class PageHost;
class PageHooks;
}

namespace zav::documents {

void BuildDocumentPages(ui::PageHost& host, ui::PageHooks& hooks);

// The report generator's "Rep.-Bestätigung" (`CallWord4RepBest`) in the button
// row of the repair photos' page "Reparaturbilder" (the first row of its
// layout), else below the page; it makes the repair confirmation.
void AddRepairConfirmationButton(ui::PageHost& host, QWidget* repairPhotos);

// The residual-value page's "Restwertanfrage": the report generator's inquiry.
class ResidualInquiryMaker final : public casefile::ResidualInquiryDocument {
public:
    explicit ResidualInquiryMaker(shell::Desktop& desktop);
    void makeResidualInquiry(core::Session& session) override;

private:
    shell::Desktop& m_desktop;
};

}  // namespace zav::documents
