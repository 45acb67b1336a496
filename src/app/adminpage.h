#pragma once

// The content of the administration tab `TBS_Admin`: the page control
// `PC_ModuleControl` with the module editors "Haupt-Module" and "Gutachten
// Module", the page "Button Funktionen" with the optional controls, and the
// raw view "System" of the configuration table; below it `Memo10`, `ED_X5` and
// `ED_X6`. It also applies the stored module and button configuration to the
// main window's two page controls.
//
// Order of use: the main window builds PageControl1 (13 pages) and
// PageControl2 (16 pages) with the pages' object names of moduleconfig.h and,
// once the session is connected, constructs the AdminPage into its page
// `TBS_Admin` (its grid and edits bind to `uni`), connects
// accountWindowRequested() and the import buttons, and then calls
// ApplyModuleConfig() and ReadSystemTypList().
//
// Controls it governs by object name inside the page controls (found when a
// box is clicked): `BBT_Zahlungserinnerung` and `BT_Payed` (invoice page) and
// the page `TBS_WordAutoTemplate` (configuration).

#include "core/moduleconfig.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;

namespace zav::ui {
class TableModel;
}

namespace zav::core {
class Session;
}  // namespace zav::core

namespace zav::app {

using core::Session;

// Shows the tab of each page of `control` whose object name stands at flag
// position k of `pages` exactly when TabShown(flags, k); pages not in the list
// keep their tab. The administration page `TBS_Admin` is always hidden: only
// the administrator lock shows it. Makes the first page the active one.
void ApplyTabFlags(QTabWidget* control, const QVector<core::ModulePage>& pages, const QString& flags);

class AdminPage : public QWidget {
    Q_OBJECT
public:
    AdminPage(Session& session, QTabWidget* PageControl1, QTabWidget* PageControl2, QWidget* parent = nullptr);
    ~AdminPage() override;

    // At start-up: hides every tab of PageControl1 (the admin tab included),
    // then applies X5 to PageControl1, X6 to PageControl2 and X20 to the
    // optional boxes (each box's click handler runs).
    void ApplyModuleConfig();
    // "X5" or "X6" applied to `control` (ApplyTabFlags); any other key does nothing.
    void ApplyTabVisibility(QTabWidget* control, const QString& key);
    // With "X20": ticks the optional boxes as stored and runs their click
    // handlers; with any other key unticks them.
    void SetButtonsConfig(const QString& key);
    // Adds the distinct `Typ` values of `System` to `CB_FilterSysData`.
    void ReadSystemTypList();

    // Page control of the tab and its pages.
    QTabWidget* PC_ModuleControl = nullptr;
    QWidget* TBS_Module = nullptr;
    QWidget* TBS_ModuleGA = nullptr;
    QWidget* TBS_ButtonFunktionen = nullptr;
    QWidget* System = nullptr;

    // Module editors.
    QPushButton* BBT_ShowModules = nullptr;
    QPushButton* BBT_HideModules = nullptr;
    QPushButton* BBT_SaveConfig = nullptr;
    QPushButton* BBT_ShowModulesGA = nullptr;
    QPushButton* BBT_HideModulesGA = nullptr;
    QPushButton* BBT_SaveConfigGA = nullptr;

    // "Button Funktionen". The three import buttons belong to the calculation
    // import, which connects their clicks.
    QCheckBox* EN_CB_CTR1 = nullptr;
    QCheckBox* EN_CB_CTR2 = nullptr;
    QCheckBox* EN_CB_CTR3 = nullptr;
    QCheckBox* EN_CB_CTR4 = nullptr;
    QPushButton* BBT_ShowButtons = nullptr;
    QPushButton* BBT_SaveConfigButtons = nullptr;
    QPushButton* BBT_Import_Calc = nullptr;
    QPushButton* BBT_Man_Import_Calc = nullptr;
    QPushButton* BBT_DAT_SD2 = nullptr;
    QCheckBox* CheckBox8 = nullptr;
    QCheckBox* CheckBox10 = nullptr;
    QCheckBox* CheckBox11 = nullptr;
    QCheckBox* CB_CalcImport = nullptr;  // options the Word generators read
    QCheckBox* CB_PicImport = nullptr;
    QCheckBox* CB_CreateNewDoc = nullptr;
    QCheckBox* CB_TBS_WordAutoTemplate = nullptr;
    QCheckBox* CheckBox22 = nullptr;

    // "System".
    QTableView* DBGrid27 = nullptr;
    QPushButton* Button36 = nullptr;
    QComboBox* CB_FilterSysData = nullptr;
    QPushButton* BBT_ReadSystemDataTyp = nullptr;
    QPlainTextEdit* Memo14 = nullptr;
    QPushButton* BitBtn5 = nullptr;
    QLineEdit* Edit11 = nullptr;
    QPushButton* BitBtn36 = nullptr;
    QLineEdit* Edit14 = nullptr;
    // The administrator password, and the login password of a user.
    QLineEdit* ED_NeuesPasswort = nullptr;
    QLineEdit* ED_NeuesPasswort2 = nullptr;
    QPushButton* BBT_PasswortAendern = nullptr;
    QLineEdit* ED_BenutzerName = nullptr;
    QLineEdit* ED_BenutzerPasswort = nullptr;
    QLineEdit* ED_BenutzerPasswort2 = nullptr;
    QPushButton* BBT_BenutzerPasswort = nullptr;

    // Below the page control.
    QPlainTextEdit* Memo10 = nullptr;
    QLineEdit* ED_X5 = nullptr;
    QLineEdit* ED_X6 = nullptr;

signals:
    // `EN_CB_CTR1`: the payments grid of the customer list is to be shown
    // (expanded) or hidden.
    void accountWindowRequested(bool expand);

private:
    struct ModuleEditor {
        QTabWidget* control = nullptr;
        QWidget* page = nullptr;
        QGridLayout* boxes = nullptr;
        QString key;
        std::vector<QPointer<QCheckBox>> boxSlots;  // ModuleCheckBoxes, by page index
    };

    QWidget* buildModuleEditor(ModuleEditor& editor, const QString& name, const QString& suffix);
    QWidget* buildButtonPage();
    QWidget* buildSystemPage();
    ModuleEditor& editorFor(const QObject* sender);

    void BBT_ShowModulesClick(const QObject* sender);
    void BBT_HideModulesClick(const QObject* sender);
    void BBT_SaveConfigClick(const QObject* sender);
    void BBT_ShowButtonsClick();
    void BBT_SaveConfigButtonsClick();
    void optionalBoxClick(QCheckBox* box);
    void CheckBox10Click();
    void CheckBox8Click();
    void CheckBox11Click();
    void CB_TBS_WordAutoTemplateClick();
    void BT_Filter_Off_SYSDATClick();
    void CB_FilterSysDataChange();
    void BBT_ReadSystemDataTypClick();
    void BitBtn5Click();
    void BitBtn36Click();
    void BBT_PasswortAendernClick();
    void BBT_BenutzerPasswortClick();
    // The password typed twice into `first` and `second`, which are cleared;
    // nullopt, after saying why, when it is empty or the two differ.
    std::optional<QString> newPassword(QLineEdit* first, QLineEdit* second, const QString& caption);

    void setNamedVisible(const QString& name, bool visible);

    Session& m_session;
    QTabWidget* m_pageControl1;
    QTabWidget* m_pageControl2;
    ModuleEditor m_mainEditor;
    ModuleEditor m_reportEditor;
    zav::ui::TableModel* m_systemModel = nullptr;
};

}  // namespace zav::app
