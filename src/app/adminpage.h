#pragma once

// The content of the administration tab `TBS_Admin`: the page control
// `PC_ModuleControl` with the module editors "Haupt-Module" (X5) and
// "Gutachten Module" (X6), the page "Button Funktionen" and the raw view
// "System" of the configuration table, one panel each; below it `Memo10`,
// `ED_X5` and `ED_X6`, where the editors report what they stored.
//
// Order of use: the main window builds PageControl1 (13 pages) and
// PageControl2 (16 pages) with the pages' object names of moduleconfig.h and,
// once the session is connected, constructs the AdminPage into its page
// `TBS_Admin` (its grid and edits bind to `uni`), connects the button page's
// accountWindowRequested() and import buttons, and then calls
// ApplyModuleConfig() and ReadSystemTypList().

#include <QString>
#include <QWidget>

class QLineEdit;
class QPlainTextEdit;
class QTabWidget;

namespace zav::core {
class Session;
}  // namespace zav::core

namespace zav::app {

class ButtonFunctionsPanel;
class ModuleEditorPanel;
class SystemDataPanel;
using core::Session;

class AdminPage : public QWidget {
    Q_OBJECT
public:
    AdminPage(Session& session, QTabWidget* PageControl1, QTabWidget* PageControl2, QWidget* parent = nullptr);
    ~AdminPage() override;

    // At start-up: shows the pages of the window as the visibility rule says,
    // each page control on its first page, and applies X20 to the optional
    // boxes (each box's click handler runs).
    void ApplyModuleConfig();
    // Adds the distinct `Typ` values of `System` to `CB_FilterSysData`.
    void ReadSystemTypList();

    QTabWidget* PC_ModuleControl = nullptr;
    ModuleEditorPanel* TBS_Module = nullptr;
    ModuleEditorPanel* TBS_ModuleGA = nullptr;
    ButtonFunctionsPanel* TBS_ButtonFunktionen = nullptr;
    SystemDataPanel* System = nullptr;

    // Below the page control.
    QPlainTextEdit* Memo10 = nullptr;
    QLineEdit* ED_X5 = nullptr;
    QLineEdit* ED_X6 = nullptr;

private:
    Session& m_session;
    QTabWidget* m_pageControl1;
};

}  // namespace zav::app
