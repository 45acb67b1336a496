#include "billingpages.h"

#include "billing/bankimportpage.h"
#include "billing/feetablepage.h"
#include "billing/invoicepage.h"
#include "documents/labeldocument.h"
#include "platform/ui/pagehost.h"

#include <QLayout>
#include <QTabWidget>

namespace zav::billing {

void BuildBillingPages(ui::PageHost& host, ui::PageHooks& hooks)
{
    // The fee table adds its own page to the configuration tab's page control.
    if (auto* control = host.window()->findChild<QTabWidget*>(QStringLiteral("PC_Konfiguration")))
        new FeeTablePage(host.session(), host.dialogs(), control);

    if (QWidget* page = host.page(QStringLiteral("TBS_Rechnung"))) {
        auto* invoice = new InvoicePage(host.session(), host.dialogs(), page);
        invoice->setDocuments(host.desktop(), std::make_unique<documents::StatementLetterMaker>(host.desktop()));
        invoice->registerHooks(hooks);
        page->layout()->addWidget(invoice);
    }
    // The report's invoice number beside every page of the report tab.
    if (QWidget* report = host.page(QStringLiteral("TBS_Gutachten")))
        if (auto* tabs = report->findChild<QTabWidget*>(QStringLiteral("PageControl2")))
            AddInvoiceNumberEdit(QStringLiteral("DBEdit54"), host.session(), host.dialogs(), tabs);
    BuildBankPages(host, hooks);
}

}  // namespace zav::billing
