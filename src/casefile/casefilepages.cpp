/*
 * Creates the customer list, vehicle, workshop and party pages, puts each into the layout of the
 * host's tab page named for it, and ties their shown-page hooks; the settlement and history pages
 * are left to BuildSettlementHistoryPages. Pages that take part in shared hooks register them with
 * the same PageHooks.
 */
#include "casefilepages.h"

#include "casefile/customerlistpage.h"
#include "casefile/insurancepage.h"
#include "casefile/partiespage.h"
#include "casefile/statuspage.h"
#include "casefile/vehiclepage.h"
#include "casefile/workshoppage.h"
#include "platform/ui/guard.h"
#include "platform/ui/pagehost.h"

#include <QComboBox>
#include <QLayout>
#include <QVBoxLayout>

namespace zav::casefile {

namespace {

void buildCustomerList(ui::PageHost& host, ui::PageHooks& hooks)
{
    auto* list = new CustomerListPage(host.session(), host.dialogs(), hooks);
    list->registerHooks();
    host.page(QStringLiteral("TBS_Kundenliste"))->layout()->addWidget(list);
    // The status combo sits on the report tab itself, above its pages.
    static_cast<QVBoxLayout*>(host.page(QStringLiteral("TBS_Gutachten"))->layout())
        ->insertWidget(0, list->CB_Status, 0, Qt::AlignLeft);
    // The combo was created hidden; it is shown only once it sits on the report tab.
    list->CB_Status->show();
    // The lambda keeps host by reference, so the host must outlive the list; a double click in the
    // reports grid thus opens the report tab.
    ui::connectGuarded(list, &CustomerListPage::reportTabRequested, list, host.dialogs(),
                       [&host] { host.showPage(QStringLiteral("TBS_Gutachten")); });
    host.onPageShown(QStringLiteral("TBS_Gutachten"), [list] { list->TBS_GutachtenShow(); });
}

void buildPartyPages(ui::PageHost& host, ui::PageHooks& hooks)
{
    core::Session& session = host.session();
    ui::Dialogs& dialogs = host.dialogs();
    auto* client = new ClientPage(session, dialogs);
    host.page(QStringLiteral("TBS_Auftraggeber"))->layout()->addWidget(client);
    host.page(QStringLiteral("TBS_Rechtsanwalt"))->layout()->addWidget(new LawyerPage(session, dialogs));
    auto* broker = new BrokerPage(session, dialogs);
    broker->registerHooks(hooks);
    host.page(QStringLiteral("TBS_Vermittler"))->layout()->addWidget(broker);
    host.page(QStringLiteral("TBS_Versicherung"))->layout()->addWidget(new InsurancePage(session, dialogs));
    // Showing the customer page takes the customer's salutation into the report.
    host.onPageShown(QStringLiteral("TBS_Kunde"), [client] { client->TBS_KundeShow(); });
}

}  // namespace

void BuildCaseFilePages(ui::PageHost& host, ui::PageHooks& hooks)
{
    buildCustomerList(host, hooks);

    host.page(QStringLiteral("TBS_Fahrzeugdaten"))->layout()->addWidget(new VehiclePage(host.session(), host.dialogs()));
    auto* workshops = new WorkshopPage(host.session(), host.dialogs(), host.page(QStringLiteral("Email")));
    workshops->registerHooks(hooks);
    host.page(QStringLiteral("TBS_Werkstatt"))->layout()->addWidget(workshops);
    host.onPageShown(QStringLiteral("TBS_Werkstatt"), [workshops] { workshops->TBS_WerkstattShow(); });

    buildPartyPages(host, hooks);
    // Called last, after every page above is in place.
    BuildSettlementHistoryPages(host, hooks);
}

}  // namespace zav::casefile
