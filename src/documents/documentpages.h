#pragma once

// The page builder of the documents: the template choice on the customer
// list (into its place `PN_WordTemplate` on `TBS_Kundenliste`) and the page
// "Fusszeilen" of the Word configuration (`PC_WinConf` on `TBS_Word`), with
// their start-up fills (`ComboBox1`: the template labels, `ComboBox2`: the
// company values). The report generator's buttons: "Gutachten" and "Word" of
// the template choice, and "Rep.-Bestätigung" (`CallWord4RepBest`), added to
// the button row of the repair photos' page "Reparaturbilder" on
// `TBS_RepBestaetigung` when that page is there.


#include "casefile/residualvalue.h"

namespace zav::shell {
class Desktop;
}
namespace zav::ui {
class PageHost;
class PageHooks;
}

namespace zav::documents {

void BuildDocumentPages(ui::PageHost& host, ui::PageHooks& hooks);

// The residual-value page's "Restwertanfrage": the report generator's inquiry.
class ResidualInquiryMaker final : public casefile::ResidualInquiryDocument {
public:
    explicit ResidualInquiryMaker(shell::Desktop& desktop);
    void makeResidualInquiry(core::Session& session) override;

private:
    shell::Desktop& m_desktop;
};

}  // namespace zav::documents
