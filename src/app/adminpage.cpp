#include "adminpage.h"

#include "app/buttonfunctionspanel.h"
#include "app/moduleeditorpanel.h"
#include "app/systemdatapanel.h"
#include "core/moduleconfig.h"
#include "core/session.h"
#include "platform/ui/tabpages.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

namespace zav::app {

using namespace zav::core;

AdminPage::AdminPage(Session& session, QTabWidget* PageControl1, QTabWidget* PageControl2, QWidget* parent)
    : QWidget(parent), m_session(session), m_pageControl1(PageControl1)
{
    setObjectName(QStringLiteral("AdminPage"));
    Memo10 = new QPlainTextEdit;
    Memo10->setObjectName(QStringLiteral("Memo10"));
    ED_X5 = new QLineEdit;
    ED_X5->setObjectName(QStringLiteral("ED_X5"));
    ED_X6 = new QLineEdit;
    ED_X6->setObjectName(QStringLiteral("ED_X6"));

    auto reportSave = [this](const QString& key, const QString& flags, const QString& stored) {
        Memo10->appendPlainText(key + QStringLiteral(":"));
        (key == u"X6" ? ED_X6 : ED_X5)->setText(flags);
        Memo10->appendPlainText(flags);
        Memo10->appendPlainText(stored);
    };
    PC_ModuleControl = new QTabWidget;
    PC_ModuleControl->setObjectName(QStringLiteral("PC_ModuleControl"));
    TBS_Module = new ModuleEditorPanel(session, PageControl1, QStringLiteral("X5"), QStringLiteral("TBS_Module"),
                                       QString(), reportSave);
    TBS_ModuleGA = new ModuleEditorPanel(session, PageControl2, QStringLiteral("X6"), QStringLiteral("TBS_ModuleGA"),
                                         QStringLiteral("GA"), reportSave);
    TBS_ButtonFunktionen =
        new ButtonFunctionsPanel(session, PageControl1, [this](const QString& stored) { ED_X6->setText(stored); });
    System = new SystemDataPanel(session);
    PC_ModuleControl->addTab(TBS_Module, QStringLiteral("Haupt-Module"));
    PC_ModuleControl->addTab(TBS_ModuleGA, QStringLiteral("Gutachten Module"));
    PC_ModuleControl->addTab(TBS_ButtonFunktionen, QStringLiteral("Button Funktionen"));
    PC_ModuleControl->addTab(System, QStringLiteral("System"));

    auto* below = new QGridLayout;
    below->addWidget(Memo10, 0, 0, 2, 1);
    below->addWidget(new QLabel(QStringLiteral("X5:")), 0, 1);
    below->addWidget(ED_X5, 0, 2);
    below->addWidget(new QLabel(QStringLiteral("X6:")), 1, 1);
    below->addWidget(ED_X6, 1, 2);
    below->setColumnStretch(0, 1);
    below->setColumnStretch(2, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PC_ModuleControl, 1);
    layout->addLayout(below);
}

AdminPage::~AdminPage() = default;

void AdminPage::ApplyModuleConfig()
{
    ui::applyVisibility(m_pageControl1->window(), SessionPageVisibility(m_session), ui::ActivePage::First);
    TBS_ButtonFunktionen->SetButtonsConfig(QStringLiteral("X20"));
}

void AdminPage::ReadSystemTypList()
{
    System->ReadSystemTypList();
}

}  // namespace zav::app
