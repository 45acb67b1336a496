#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;

namespace zav::core {
class Session;
}
namespace zav::ui {
class Dialogs;
}

namespace zav::casefile {

// The report's vehicle condition and assessment: the pages "Zustand" and
// "Beurteilung" of `PageControl7`, each with its texts of the current report,
// a category list, the standard blocks of that category and their take-over.
// Put on the page `TBS_Fahrzeugdaten`.
class VehiclePage : public QWidget {
    Q_OBJECT
public:
    VehiclePage(core::Session& session, ui::Dialogs& dialogs, QWidget* parent = nullptr);

    void TBS_FahrzeugzustandShow();
    void CB_ZustandChange();
    void Button11Click();
    void BBT_ZustandTextEditClick();
    void TBS_FahrzeugbeurteilungShow();
    void CB_BeurteilungChange();
    void Button13Click();
    void BBT_BeurteilungTextEditClick();

    QTabWidget* PageControl7 = nullptr;
    QWidget* TBS_Fahrzeugzustand = nullptr;
    QWidget* TBS_Fahrzeugbeurteilung = nullptr;
    QComboBox* CB_Zustand = nullptr;
    QTableView* DBGrid3 = nullptr;
    QPlainTextEdit* ZustandMemo = nullptr;
    QPushButton* BBT_ZustandTextEdit = nullptr;
    QPushButton* Button11 = nullptr;
    QCheckBox* DBCheckBox3 = nullptr;
    QLineEdit* Reparaturfreigabe = nullptr;
    QLineEdit* Fahrfaehig = nullptr;
    QPlainTextEdit* BeurteilungMemo = nullptr;
    QPlainTextEdit* VerkehrssicherheitMemo = nullptr;
    QComboBox* CB_Beurteilung = nullptr;
    QTableView* DBGrid8 = nullptr;
    QPlainTextEdit* DBMemo15 = nullptr;
    QPushButton* BBT_BeurteilungTextEdit = nullptr;
    QPushButton* Button13 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildCondition();
    void buildAssessment();

    core::Session& m_session;
    ui::Dialogs& m_dialogs;
};

}  // namespace zav::casefile
