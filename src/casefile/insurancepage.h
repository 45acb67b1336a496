#pragma once

// The page "Versicherung" of the report tab: the report's claim data beside
// the insurance list `Versicherungen`, with its search edit, "Neu" and delete.
// Its handlers call casefile/insurers.

#include <QWidget>

class QLineEdit;
class QPushButton;
class QTableView;

namespace zav::core {
class Session;
}
namespace zav::ui {
class Dialogs;
}

namespace zav::casefile {

class InsurancePage : public QWidget {
    Q_OBJECT
public:
    InsurancePage(core::Session& session, ui::Dialogs& dialogs, QWidget* parent = nullptr);

    void TBS_VersicherungShow();
    void SearchAssuranceChange();
    void BBT_AddAssuranceClick();
    void BBT_DeleteAssuranceClick();

    QLineEdit* SearchAssurance = nullptr;
    QTableView* DBGrid_Versicherungen = nullptr;
    QPushButton* BBT_AddAssurance = nullptr;
    QPushButton* BBT_DeleteAssurance = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    core::Session& m_session;
    ui::Dialogs& m_dialogs;
};

}  // namespace zav::casefile
