#pragma once

#include "platform/ui/pagehooks.h"
#include "platform/ui/pagehost.h"
#include "app/startup.h"

#include <QMainWindow>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;

namespace zav::ui {
class Dialogs;
class Progress;
}  // namespace zav::ui

namespace zav::core {
class Session;
}  // namespace zav::core

namespace zav::shell {
class Desktop;
}  // namespace zav::shell
namespace zav::secrets {
class SecretStore;
}

namespace zav::app {

class AdminPage;
class BranchChooserPanel;
class ConfigurationPage;
class DeveloperTestPage;
class FontZoomPanel;
class QuickSearchPanel;
class UserInputDialog;
class PasswordPanel;
using core::Session;

// The main window `Form1`: the title, the intro button and the branch and
// year chooser until the start-up has logged a user in, then the page control
// `PageControl1` with every working page (and `PageControl2`, the report's
// pages, on `TBS_Gutachten`). It owns the Session.
//
// Life cycle: the constructor builds the window and runs ChooseBranchAndYear;
// choosing a year (or a branch without year folders) runs StartSession; F11
// toggles the administrator lock, F12 logs another user in; closing saves the
// pending edits of the current report and customer.
//
// Pages that bind to the session's tables are built by buildPages(), after the
// connect: the tables exist only from then on.
class MainWindow : public QMainWindow, private StartupView {
    Q_OBJECT
public:
    struct Options {
        QString appDir;                  // the program's folder (Session::AppDir); empty: the executable's
        ui::Dialogs* dialogs = nullptr;  // empty: real dialogs over this window
        shell::Desktop* desktop = nullptr;  // empty: the real desktop
    };

    explicit MainWindow(QWidget* parent = nullptr);
    explicit MainWindow(const Options& options, QWidget* parent = nullptr);
    ~MainWindow() override;

    Session& session() const { return *m_session; }
    ui::PageHooks& hooks() { return m_hooks; }
    // Builds pages into the window when the pages are built (once the
    // session is connected), registering their hooks. Add before the start.
    void addPageBuilder(ui::PageBuilder build) { m_pageBuilders.push_back(std::move(build)); }
    // What the page builders build into.
    ui::PageHost& pageHost() const { return *m_pageHost; }
    // Targets registered for a start-up fill that did not exist when it ran.
    const QStringList& missingStartTargets() const { return m_missingStartTargets; }
    ui::Dialogs& dialogs() const { return *m_dialogs; }
    shell::Desktop& desktop() const { return *m_desktop; }
    // A page of PageControl1 or PageControl2 by its object name; null when unknown.
    QWidget* page(const QString& name) const;

    // Handlers of the chooser and the keys, callable as the user would trigger them.
    void ChooseBranchAndYear();
    void CB_Selected_FilialeSelect();
    void CB_Selected_YearSelect();
    void FormKeyDown(int key);
    void ApplyRestrictedLayout();

    QLabel* Label1 = nullptr;
    QPushButton* BB_Intro = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QTabWidget* PageControl2 = nullptr;
    QLabel* LB_Company = nullptr;
    QLabel* LB_Filiale = nullptr;
    QLabel* LB_Year = nullptr;
    QLabel* Label_UserName = nullptr;
    QLabel* LB_Build = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* Message2User = nullptr;
    QPushButton* btnWait = nullptr;
    PasswordPanel* PANEL_Passwort = nullptr;
    BranchChooserPanel* BranchYearBox = nullptr;
    AdminPage* adminPage = nullptr;
    QPushButton* BBT_DB_Repair = nullptr;  // on TBS_Tools, once the session is connected
    QuickSearchPanel* searchPanel = nullptr;  // the main search group, bottom left
    FontZoomPanel* fontZoom = nullptr;        // `UpDown6` and `LB_FontSize`, top right
    ConfigurationPage* configurationPage = nullptr;  // on TBS_Konfiguration, once connected
    DeveloperTestPage* developerTestPage = nullptr;  // on TBS_Test, once connected
    UserInputDialog* inputBox() const { return m_inputBox.get(); }
    // The report numbering's buttons, once the session is connected: "GA anlegen"
    // on TBS_Kundenliste, and on the page TabSheet6 of the test tab's page
    // control PageControl8 the hidden "DAT / GA anlegen" and "DAT".
    QPushButton* BitBtn32 = nullptr;
    QTabWidget* PageControl8 = nullptr;
    QWidget* TabSheet6 = nullptr;
    QPushButton* CallDat = nullptr;
    QPushButton* CallDAT1 = nullptr;
    QPushButton* DruckTest1 = nullptr;  // the PDF writer's test page, on TabSheet6

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // StartupView
    void setWaitNoticeVisible(bool visible) override;
    void buildPages() override;
    void applyModuleConfig() override;
    void hideAdminTab() override;
    void setChoiceLists(const ChoiceLists& lists) override;
    void readSystemTypList() override;
    void centreImportPanels() override;
    void setWordTemplates(const QStringList& labels) override;
    void setBuildStamp(const QString& text) override;
    void showUser(const QString& label, int level) override;
    void showPages() override;
    void setLogo(const QString& file) override;
    void setReportColumns(const QStringList& columns) override;
    void setCompanyRows(const QStringList& felder, const QStringList& werte) override;

    void fillStartList(ui::StartList list, const QStringList& items, int current);
    void missingStartTarget(const QString& target);
    void buildWindow();
    // The branch folders into the chooser, none chosen, the year list hidden.
    void listBranches();
    void buildReportNumberButtons();
    QWidget* buildPageControls();
    void centre(QWidget* panel);
    void relogin();
    // Shows the pages as the visibility rule says for the session's user and lock.
    void applyPageVisibility();

    std::unique_ptr<ui::Dialogs> m_ownDialogs;
    ui::Dialogs* m_dialogs = nullptr;
    std::unique_ptr<ui::Progress> m_progress;
    std::unique_ptr<shell::Desktop> m_ownDesktop;
    shell::Desktop* m_desktop = nullptr;
    std::unique_ptr<Session> m_session;
    std::unique_ptr<UserInputDialog> m_inputBox;  // goes before the session
    std::unique_ptr<secrets::SecretStore> m_secretStore;  // the mail passwords
    QHBoxLayout* m_statusRow = nullptr;
    bool m_loggedIn = false;
    ui::PageHooks m_hooks;
    std::vector<ui::PageBuilder> m_pageBuilders;
    std::unique_ptr<ui::PageHost> m_pageHost;
    QStringList m_missingStartTargets;
};

// Whether a window of the first geometry `window` (without the frame the
// window manager adds) is too large for a screen's free area `available`,
// such as 1280 x 800 with a panel: such a screen gets the window maximized,
// so that no row of buttons lies beyond its edge.
bool StartsMaximized(const QRect& window, const QRect& available);

}  // namespace zav::app
