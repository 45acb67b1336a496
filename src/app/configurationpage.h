#pragma once

// The configuration tab `TBS_Konfiguration`: the page control
// `PC_Konfiguration` with one page per group of `System` settings. Each page
// shows a `System` component of its own (rows()) filtered to its group, read
// again when the page is shown; never the shared `uni`, which a re-login, a
// document or another page moves while a page is on screen; the Word templates, the logo and the calculation program are
// chosen by file dialog through the operations of configuration.h. The mail
// passwords show masked and go to the secret store, never into `System`.
//
// Order of use: construct once the session is connected, into the page
// `TBS_Konfiguration`; the main window's start-up shows the logo in `Image_Logo`.

#include "app/configuration.h"

#include <QWidget>

#include <array>
#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;

namespace zav::core {
class Session;
}

namespace zav::db {
class Table;
}

namespace zav::ui {
class TableModel;
}

namespace zav::app {

class ConfigurationPage : public QWidget {
    Q_OBJECT
public:
    // Builds the pages into `host` (the page `TBS_Konfiguration`) and follows its showing.
    ConfigurationPage(core::Session& session, QWidget* host);
    ~ConfigurationPage() override;

    // The show handlers.
    void TBS_KonfigurationShow();
    void EmailAccountShow();
    void FirmendatenShow();
    void TBS_WordShow();
    void TBS_WordTemplateShow();
    void TBS_WordAutoTemplateShow();
    void TabSheet36Show();
    void TBS_Konfiguration_RechnungenShow();
    void TBS_DAT_PATHShow();
    void TabSheet33Show();

    // The page's own `System` rows, which its grid and edits show and change.
    db::Table& rows(ConfigPage page) const { return *m_rows[std::size_t(page)]; }

    // The buttons and grids, as the user triggers them.
    void BBT_NewWordTemplateClick(QPushButton* sender);
    void BBT_ModifyWordTemplateClick(QPushButton* sender);
    void BBT_DeleteWordTemplateClick(QPushButton* sender);
    void DBG_DateiVorlageWord_AutoDblClick();
    void SetLogoFileClick();
    void DBG_DAT_PATHDblClick();
    void BBT_ChangeEmailEntryClick();
    // A key in the company grid; true when it was refused.
    bool DBGrid45KeyDown(int key);

    QTabWidget* PC_Konfiguration = nullptr;
    QWidget* EmailAccount = nullptr;
    QTableView* DBGrid19 = nullptr;
    QPushButton* BBT_ChangeEmailEntry = nullptr;
    QWidget* Firmendaten = nullptr;
    QTableView* DBGrid45 = nullptr;
    QWidget* TBS_Word = nullptr;
    QTabWidget* PC_WinConf = nullptr;
    QWidget* TBS_WordTemplate = nullptr;
    QTableView* DBG_DateiVorlageWord = nullptr;
    QPushButton* BBT_NewWordTemplate = nullptr;
    QPushButton* BBT_ModifyWordTemplate = nullptr;
    QPushButton* BBT_DeleteWordTemplate = nullptr;
    QWidget* TBS_WordAutoTemplate = nullptr;
    QTableView* DBG_DateiVorlageWord_Auto = nullptr;
    QPushButton* BBT_NewAutoWordTemplate = nullptr;
    QPushButton* BBT_ModifyAutoWordTemplate = nullptr;
    QPushButton* BBT_DeleteAutoWordTemplate = nullptr;
    QWidget* TabSheet33 = nullptr;
    QPlainTextEdit* DBMemo32 = nullptr;
    QLabel* Image_Logo = nullptr;
    QPushButton* SetLogoFile = nullptr;
    QWidget* TabSheet36 = nullptr;
    QTableView* DBGrid48 = nullptr;
    QWidget* TBS_Konfiguration_Rechnungen = nullptr;
    QTableView* DBGrid55 = nullptr;
    QWidget* TBS_DAT_PATH = nullptr;
    QTableView* DBG_DAT_PATH = nullptr;
    QLineEdit* DBEdit214 = nullptr;
    QPlainTextEdit* DBMemo18 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* addPage(QTabWidget* control, const QString& name, const QString& caption);
    QTableView* grid(ConfigPage page, const QString& name, const QList<QPair<QString, QString>>& columns,
                     bool editable);
    bool isAutoButton(QPushButton* sender) const;
    db::Table& templateRows(TemplateKind kind) const;

    core::Session& m_session;
    QWidget* m_host;
    std::array<std::unique_ptr<db::Table>, kConfigPageCount> m_rows;
};

}  // namespace zav::app
