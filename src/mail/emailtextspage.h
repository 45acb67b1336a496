#pragma once

// The page "Email Texte" (`TBS_Email_Texte` beside the text blocks of the
// page "Texte"): the user's e-mail texts of the category chosen in
// `CB_Auswahl_EMailTexteEdit` in `DBG_EmailTexte`, the text of the current one
// in `DBMemo30` with report-field and company-data markers put in at the
// cursor, a new text by the name in `Edit10`, deleting after a question. The
// test tab holds a smaller editor of the same texts (`DBG_EmailTexteEdit`,
// `DBMemo19`, `BitBtn42`). The page has its own view of `System`, so no other
// reader of the settings moves it onto a setting. A double click on a text
// hands its ID to `templateChosen` (the mail page composes the mail).

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;

namespace zav::core {
class Session;
}
namespace zav::db {
class Table;
}
namespace zav::ui {
class Dialogs;
class PageHooks;
}  // namespace zav::ui

namespace zav::mail {

class EmailTextsPage final : public QWidget {
    Q_OBJECT
public:
    EmailTextsPage(core::Session& session, ui::Dialogs& dialogs, QWidget* parent = nullptr);
    ~EmailTextsPage() override;

    // The category combo and the marker combos are filled at start-up.
    void registerHooks(ui::PageHooks& hooks);
    // Puts the test tab's editor onto `sheet`.
    void buildTestEditor(QWidget* sheet);

    std::function<void(qint64 templateId)> templateChosen;

    db::Table& templates() const { return *m_templates; }

    void TBS_Email_TexteShow();
    void CB_Auswahl_EMailTexteEditChange();
    void BBT_NewEmailTextClick();
    void BBT_DeleteEmailTextClick();
    void DBG_EmailTexteDblClick();
    // The test tab's grid: a double click lets its name be changed in place;
    // entering or leaving the grid makes it read-only again.
    void DBG_EmailTexteEditDblClick();
    void DBG_EmailTexteEditReadOnly();
    void CB_gaFelderETSelect();
    void CB_FirmendatenETSelect();
    void CB_gaFelderSelect();

    QComboBox* CB_Auswahl_EMailTexteEdit = nullptr;
    QTableView* DBG_EmailTexte = nullptr;
    QLineEdit* DBEdit213 = nullptr;
    QPlainTextEdit* DBMemo30 = nullptr;
    QLineEdit* Edit10 = nullptr;
    QPushButton* BBT_NewEmailText = nullptr;
    QPushButton* BBT_DeleteEmailText = nullptr;
    QComboBox* CB_gaFelderET = nullptr;
    QComboBox* CB_FirmendatenET = nullptr;
    // The test tab's editor.
    QTableView* DBG_EmailTexteEdit = nullptr;
    QPlainTextEdit* DBMemo19 = nullptr;
    QPushButton* BitBtn42 = nullptr;
    QComboBox* CB_gaFelder = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Lists all texts, or those of `category`.
    void list(std::optional<int> category);

    core::Session& m_session;
    ui::Dialogs& m_dialogs;
    std::unique_ptr<db::Table> m_templates;
};

}  // namespace zav::mail
