#pragma once

// The template choice on the customer list (`TBS_Kundenliste`): the check box
// `CB_Auto_Vorlage` ("Auto-Vorlage"): ticked, the documents take the automatic
// template of their role and the buttons `CallWordGA` ("Gutachten") and
// `CallWord4Invoice` ("Rechnung") show; unticked, the user template chosen in
// `ComboBox1` serves, shown with its path in `LB_PathWordTemplate` and made by
// `BBT_UNI_Word1` ("Word"). The choice goes to the session for the
// generators; the three document buttons are wired by their generators.

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace zav::core {
class Session;
}
namespace zav::ui {
class Dialogs;
}

namespace zav::documents {

class TemplateChoicePanel final : public QWidget {
    Q_OBJECT
public:
    TemplateChoicePanel(core::Session& session, ui::Dialogs& dialogs, QWidget* parent = nullptr);

    void CB_Auto_VorlageClick();
    // The user picked an entry: its label for the generators, its path shown.
    void ComboBox1Change();
    void LB_PathWordTemplateClick();

    QCheckBox* CB_Auto_Vorlage = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QLabel* LB_PathWordTemplate = nullptr;
    QPushButton* CallWordGA = nullptr;
    QPushButton* CallWord4Invoice = nullptr;
    QPushButton* BBT_UNI_Word1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString chosenLabel() const;

    core::Session& m_session;
    ui::Dialogs& m_dialogs;
};

}  // namespace zav::documents
