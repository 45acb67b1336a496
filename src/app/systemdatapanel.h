#pragma once

// The admin tab's page "System": the raw view `DBGrid27` of the configuration
// table with the fields of its current row, the `Typ` filter, the scramble
// tools, and the forms that set the administrator password and a user's
// login password.

#include <QWidget>

#include <optional>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;

namespace zav::core {
class Session;
}

namespace zav::ui {
class TableModel;
}

namespace zav::app {

class SystemDataPanel : public QWidget {
    Q_OBJECT
public:
    explicit SystemDataPanel(core::Session& session);

    // Adds the distinct `Typ` values of `System` to `CB_FilterSysData`.
    void ReadSystemTypList();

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
    QPushButton* BBT_BenutzerNeu = nullptr;  // a further user, who then gets a password

private:
    void BT_Filter_Off_SYSDATClick();
    void CB_FilterSysDataChange();
    void BBT_ReadSystemDataTypClick();
    // The current `System` row is the administrator password's, which this page never shows.
    bool onHiddenRow() const;
    void BitBtn5Click();
    void BitBtn36Click();
    void BBT_PasswortAendernClick();
    void BBT_BenutzerPasswortClick();
    void BBT_BenutzerNeuClick();
    // The password typed twice into `first` and `second`, which are cleared;
    // nullopt, after saying why, when it is refused.
    std::optional<QString> newPassword(QLineEdit* first, QLineEdit* second, const QString& caption);

    core::Session& m_session;
    ui::TableModel* m_systemModel = nullptr;
};

}  // namespace zav::app
