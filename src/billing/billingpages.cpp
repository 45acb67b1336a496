#include "billingpages.h"

#include "billing/invoicepage.h"
#include "platform/ui/pagehost.h"

#include <QLayout>
#include <QWidget>

namespace zav::billing {

void BuildBillingPages(ui::PageHost& host, ui::PageHooks& hooks)
{
    if (QWidget* page = host.page(QStringLiteral("TBS_Rechnung"))) {
        auto* invoice = new InvoicePage(host.session(), host.dialogs(), page);
        invoice->registerHooks(hooks);
        page->layout()->addWidget(invoice);
    }
}

}  // namespace zav::billing
