#include "calcimportpages.h"

#include "calcimport/calcprogram.h"
#include "calcimport/calculationpage.h"
#include "calcimport/fieldmappingpage.h"
#include "calcimport/lineimportpanel.h"
#include "calcimport/transfer.h"
#include "core/session.h"
#include "platform/ui/guard.h"
#include "platform/ui/pagehost.h"
#include "platform/ui/widgets.h"

#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace zav::calcimport {

void BuildCalcImportPages(ui::PageHost& host, ui::PageHooks& hooks)
{
    core::Session& session = host.session();
    ui::Dialogs& dialogs = host.dialogs();
    QWidget* window = host.window();
    auto* testControl = window->findChild<QTabWidget*>(QStringLiteral("PageControl8"));
    auto* configurationControl = window->findChild<QTabWidget*>(QStringLiteral("PC_Konfiguration"));

    auto* mapping = new FieldMappingPage(session, dialogs, testControl, host.page(QStringLiteral("AudaImport")),
                                         configurationControl);
    mapping->setParent(window);
    mapping->hide();
    mapping->registerHooks(hooks);

    auto* lineImport = new LineImportPanel(session, dialogs, ReportFollowUps(), window);
    ui::connectGuarded(lineImport, &LineImportPanel::imported, lineImport, dialogs,
                       [&host] { host.showPage(QStringLiteral("TBS_Gutachten")); });

    host.page(QStringLiteral("TBS_Kalkulation"))->layout()->addWidget(new CalculationPage(session, dialogs));

    // "DAT-Pfad suchen" on the test tab's page TabSheet8; the folder shows on the configuration page "DAT".
    QWidget* sheet8 = host.page(QStringLiteral("TabSheet8"));
    if (!sheet8) {
        sheet8 = new QWidget;
        sheet8->setObjectName(QStringLiteral("TabSheet8"));
        testControl->addTab(sheet8, QStringLiteral("TabSheet8"));
    }
    QPushButton* setPath = ui::MakeButton("BBT_SetDATPath", QStringLiteral("DAT-Pfad suchen"), nullptr);
    QLayout* sheet = sheet8->layout() ? sheet8->layout() : new QVBoxLayout(sheet8);
    sheet->addWidget(setPath);
    sheet->setAlignment(setPath, Qt::AlignLeft | Qt::AlignTop);
    QLabel* pathLabel = ui::MakePlainLabel(session.GlobalPaths.DatExportDir, nullptr, "LB_SetDATPath");
    host.page(QStringLiteral("TBS_DAT_PATH"))->layout()->addWidget(pathLabel);
    ui::connectGuarded(setPath, &QPushButton::clicked, setPath, dialogs,
                       [&session, pathLabel] { pathLabel->setText(SetDatExportPath(session)); });
}

}  // namespace zav::calcimport
