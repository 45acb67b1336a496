#include "billingpages.h"

#include "billing/feetablepage.h"
#include "platform/ui/pagehost.h"

#include <QTabWidget>

namespace zav::billing {

void BuildBillingPages(ui::PageHost& host, ui::PageHooks& /*hooks*/)
{
    // The fee table adds its own page to the configuration tab's page control.
    new FeeTablePage(host.session(), host.dialogs(),
                     host.window()->findChild<QTabWidget*>(QStringLiteral("PC_Konfiguration")));
}

}  // namespace zav::billing
