/*
 * Connects pages built by separate subsystems once all builders have run. Each page is found as
 * the child of its type in the host window, and one page's objects, callbacks or models are handed
 * to another. Most links are skipped when one of their pages is absent. The SD3 import panel and
 * the BBT_DAT_SD2 connection are set up regardless. Button clicks go through connectGuarded with
 * the host's dialogs. The invoice page's event type and column copy need the status page, so they
 * sit inside its check.
 */
#include "pagewiring.h"

#include "app/adminpage.h"
#include "app/buttonfunctionspanel.h"
#include "app/developertestpage.h"
#include "app/residualvaluepage.h"
#include "billing/bankbookingspage.h"
#include "billing/outgoinginvoicespage.h"
#include "calcimport/calcprogram.h"
#include "calcimport/lineimportpanel.h"
#include "calcimport/sd3importpanel.h"
#include "calcimport/transfer.h"
#include "casefile/customerlistpage.h"
#include "casefile/partiespage.h"
#include "casefile/statuspage.h"
#include "casefile/workshoppage.h"
#include "documents/documentpages.h"
#include "documents/labeldocument.h"
#include "mail/mailpage.h"
#include "photos/documentarchivepage.h"
#include "photos/photoeditorwindow.h"
#include "photos/phototabspage.h"
#include "platform/ui/guard.h"
#include "platform/ui/pagehost.h"
#include "platform/ui/tablemodel.h"
#include "platform/ui/widgets.h"

#include <QLayout>
#include <QPushButton>
#include <QTableView>

namespace zav::app {

namespace {

// The one page of type T the builders made; null when its builder did not run.
template <typename T>
T* built(ui::PageHost& host)
{
    // findChild searches the window's whole tree and returns the first match, or null when no page
    // of T exists.
    return host.window()->findChild<T*>();
}

void wireAccountWindow(ui::PageHost& host, AdminPage& admin)
{
    auto* customers = built<casefile::CustomerListPage>(host);
    // Without the customer list there is nothing to expand or close, so the admin signal stays
    // unconnected.
    if (!customers)
        return;
    // The admin option EN_CB_CTR1 shows or hides the payments grid.
    ui::connectGuarded(admin.TBS_ButtonFunktionen, &ButtonFunctionsPanel::accountWindowRequested, customers,
                       host.dialogs(), [customers](bool expand) {
                           // The signal's bool picks the direction: true expands the account
                           // window, false closes it.
                           if (expand)
                               customers->BBT_ExpandAccountWindowClick();
                           else
                               customers->BBT_CloseAccountWindowClick();
                       });
}

void wireCalculationImport(ui::PageHost& host, AdminPage& admin)
{
    ButtonFunctionsPanel* functions = admin.TBS_ButtonFunktionen;
    // The two import buttons are forwarded only when the line import panel was built. They differ
    // only in the bool passed: BBT_Man_Import_Calc passes true, BBT_Import_Calc false.
    if (auto* panel = built<calcimport::LineImportPanel>(host)) {
        ui::connectGuarded(functions->BBT_Import_Calc, &QPushButton::clicked, panel, host.dialogs(),
                           [panel] { panel->BBT_Import_CalcClick(false); });
        ui::connectGuarded(functions->BBT_Man_Import_Calc, &QPushButton::clicked, panel, host.dialogs(),
                           [panel] { panel->BBT_Import_CalcClick(true); });
    }
    // This button is wired even without the line import panel, with the functions panel as
    // receiver. The lambda captures host by reference, so host must outlive that panel.
    ui::connectGuarded(functions->BBT_DAT_SD2, &QPushButton::clicked, functions, host.dialogs(),
                       [&host] { calcimport::StartCalculationProgram(host.session(), host.desktop()); });
}

void buildSd3Import(ui::PageHost& host)
{
    // The export's photos and calculation pages go in through their tabs, which show them afterwards.
    auto* photoTabs = built<photos::PhotoTabsPage>(host);
    auto* archive = built<photos::DocumentArchivePage>(host);
    // The steps are callables, so the import panel calls into the photo tabs and the archive
    // without depending on their types.
    calcimport::Sd3ImportSteps steps;
    steps.photos = [photoTabs](const QString& folder, const QString& reportNumber) {
        photoTabs->ImportSD3Photos(folder, reportNumber);
    };
    steps.calculationPages = [archive](const QString& folder, const QString& reportNumber) {
        archive->ImportCalculationPdfPages(folder, reportNumber);
    };
    // The panel is parented to the host window, which deletes it with itself.
    auto* panel = new calcimport::Sd3ImportPanel(host.session(), host.dialogs(), calcimport::ReportFollowUps(),
                                                 std::move(steps), host.window());
    // The button is created without a parent; adding it to the customer-list page's layout below
    // reparents it to that page.
    QPushButton* start = ui::MakeButton("BBT_AutoImport_SD3", QStringLiteral("Import  SD3"), nullptr,
                                        QStringLiteral("DAT3 Kalkulation importieren"));
    // host.page is dereferenced and its layout used directly. The page named TBS_Kundenliste must
    // therefore exist and have a layout when this runs.
    QLayout* customers = host.page(QStringLiteral("TBS_Kundenliste"))->layout();
    customers->addWidget(start);
    customers->setAlignment(start, Qt::AlignLeft | Qt::AlignTop);
    ui::connectGuarded(start, &QPushButton::clicked, panel, host.dialogs(), [panel] { panel->BBT_AutoImport_SD3Click(); });
    // Once the panel emits imported, the host switches to the TBS_Gutachten page.
    ui::connectGuarded(panel, &calcimport::Sd3ImportPanel::imported, panel, host.dialogs(),
                       [&host] { host.showPage(QStringLiteral("TBS_Gutachten")); });
}

// The broker page's booking list behaves as the bank bookings' list, the test
// tab's report list as the outgoing invoices' list.
void serveBillingGrids(ui::PageHost& host)
{
    // Each pairing needs both pages; if either is missing, that grid is not served.
    if (auto* bookings = built<billing::BankBookingsPage>(host))
        if (auto* broker = built<casefile::BrokerPage>(host))
            bookings->serveBookingGrid(broker->DBGrid15);
    if (auto* invoices = built<billing::OutgoingInvoicesPage>(host))
        if (auto* test = built<DeveloperTestPage>(host))
            invoices->serveInvoiceGrid(test->DBGrid62);
}

}  // namespace

// Each link looks its pages up by type in the host window, so this must run after every builder
// has added its pages.
void WirePages(ui::PageHost& host, AdminPage& admin)
{
    wireAccountWindow(host, admin);
    if (auto* workshops = built<casefile::WorkshopPage>(host))
        workshops->setInquiryMailer(built<mail::MailPage>(host));
    if (auto* residual = built<ResidualValuePage>(host)) {
        // The photo editor is optional. The inquiry document maker is set whenever the residual
        // page exists.
        if (auto* editor = built<photos::PhotoEditorWindow>(host))
            residual->setPhotoEditor(editor);
        // "Restwertanfrage" makes the documents' report generator's inquiry.
        residual->setInquiryDocument(std::make_unique<documents::ResidualInquiryMaker>(host.desktop()));
    }
    // The repair-confirmation button is added to the photo tabs' Reparaturbilder.
    if (auto* photoTabs = built<photos::PhotoTabsPage>(host))
        documents::AddRepairConfirmationButton(host, photoTabs->Reparaturbilder);
    wireCalculationImport(host, admin);
    buildSd3Import(host);
    serveBillingGrids(host);
    // "Export" on the status page makes the documents' statement letter.
    if (auto* status = built<casefile::StatusPage>(host)) {
        status->setStatementMaker(std::make_unique<documents::StatementLetterMaker>(host.desktop()));
        // "Neu" beside the outgoing invoices adds an event of the type chosen on the status page.
        // Its history grid shows the events with the status page's columns.
        if (auto* invoices = built<billing::OutgoingInvoicesPage>(host)) {
            // The invoice page asks for the event type through this callable each time, so it sees
            // the status page's current choice.
            invoices->eventType = [status] { return status->eventType(); };
            auto* events = qobject_cast<ui::TableModel*>(invoices->DBGrid51->model());
            // Columns are copied only when both grids use ui::TableModel. Otherwise qobject_cast
            // yields null and the invoice grid keeps its own columns.
            if (auto* statusEvents = qobject_cast<ui::TableModel*>(status->DBGrid4->model()); events && statusEvents)
                events->setColumns(statusEvents->columns());
        }
    }
}

}  // namespace zav::app
