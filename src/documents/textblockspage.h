#pragma once

// The page "Text-Bausteine" (`TBS_TextBlock` in `PageControl9` of the page
// "Texte"): the text profiles in `DBG_Profile`, the rows of the chosen profile
// in `DBG_TextBlock`, the wording of the current block in `DBMemo26`, and the
// report-field markers of `CB_gaFelderTB`, put in at the cursor with
// "Einfügen". Every decision is TextProfiles'; the page wires.

#include <QWidget>

#include <memory>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableView;

namespace zav::core {
class Session;
}
namespace zav::ui {
class Dialogs;
class PageHooks;
}  // namespace zav::ui

namespace zav::documents {

class TextProfiles;

class TextBlocksPage final : public QWidget {
    Q_OBJECT
public:
    TextBlocksPage(core::Session& session, ui::Dialogs& dialogs, QWidget* parent = nullptr);
    ~TextBlocksPage() override;

    // The combo of report fields is filled at start-up.
    void registerHooks(ui::PageHooks& hooks);

    TextProfiles& profiles() const { return *m_profiles; }

    void TBS_TextBlockShow();
    void DBG_ProfileCellClick();
    void DBG_ProfileDblClick();
    void BBT_NewProfileClick();
    void BBT_ProfileDeleteClick();
    void NewProfileTextClick();
    void BBT_Delete_TBClick();
    void BBT_ChangeTextBlockDescClick();
    void DBG_TextBlockDblClick();
    void DBG_TextBlockCellClick();
    void Button6Click();

    QTableView* DBG_Profile = nullptr;
    QTableView* DBG_TextBlock = nullptr;
    QLabel* LB_Textbaustein = nullptr;
    QPlainTextEdit* DBMemo26 = nullptr;
    QComboBox* CB_gaFelderTB = nullptr;
    QPushButton* Button6 = nullptr;
    QPushButton* BBT_NewProfile = nullptr;
    QPushButton* BBT_ProfileActivation = nullptr;
    QPushButton* BBT_ProfileDelete = nullptr;
    QPushButton* NewProfileText = nullptr;
    QPushButton* BBT_Delete_TB = nullptr;
    QPushButton* BBT_ChangeTextBlockDesc = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    core::Session& m_session;
    ui::Dialogs& m_dialogs;
    std::unique_ptr<TextProfiles> m_profiles;
};

}  // namespace zav::documents
