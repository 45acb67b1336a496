#include "textblockspage.h"

#include "core/inputbox.h"
#include "core/session.h"
#include "documents/markermemo.h"
#include "documents/textprofiles.h"
#include "platform/db/table.h"
#include "platform/ui/fieldbinding.h"
#include "platform/ui/guard.h"
#include "platform/ui/pagehooks.h"
#include "platform/ui/tablemodel.h"
#include "platform/ui/widgets.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace zav::documents {

TextBlocksPage::TextBlocksPage(core::Session& session, ui::Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), m_session(session), m_dialogs(dialogs), m_profiles(std::make_unique<TextProfiles>(session))
{
    setObjectName(QStringLiteral("TBS_TextBlock"));

    // The grids are read-only: profiles and blocks change through the buttons,
    // the wording in the memo.
    DBG_Profile = ui::MakeRowGrid("DBG_Profile", this, false);
    auto* profileModel = new ui::TableModel(m_profiles->profiles(), m_dialogs, DBG_Profile);
    profileModel->setColumns({{QStringLiteral("ID"), QStringLiteral("Profil")},
                              {QStringLiteral("Profil_Name"), QStringLiteral("Profil Name")},
                              {QStringLiteral("Bemerkung"), {}},
                              {QStringLiteral("Standard_Profile"), QStringLiteral("Aktiv")}});
    profileModel->bindSelection(DBG_Profile);

    DBG_TextBlock = ui::MakeRowGrid("DBG_TextBlock", this, false);
    auto* blockModel = new ui::TableModel(m_profiles->blocks(), m_dialogs, DBG_TextBlock);
    blockModel->setColumns({{QStringLiteral("id_Profile"), QStringLiteral("Profil")},
                            {QStringLiteral("name"), QStringLiteral("Name Textbaustein")},
                            {QStringLiteral("Beschreibung"), {}},
                            {QStringLiteral("Aktiv"), {}}});
    blockModel->bindSelection(DBG_TextBlock);

    LB_Textbaustein = ui::MakePlainLabel({}, this, "LB_Textbaustein");
    DBMemo26 = new QPlainTextEdit(this);
    DBMemo26->setObjectName(QStringLiteral("DBMemo26"));
    new ui::FieldBinding(m_profiles->blocks(), QStringLiteral("text"), DBMemo26, m_dialogs);

    CB_gaFelderTB = new QComboBox(this);
    CB_gaFelderTB->setObjectName(QStringLiteral("CB_gaFelderTB"));
    Button6 = ui::MakeButton("Button6", QStringLiteral("Einfügen"), this);

    BBT_NewProfile = ui::MakeButton("BBT_NewProfile", QStringLiteral("Profil Neu"), this);
    BBT_ProfileActivation = ui::MakeButton("BBT_ProfileActivation", QStringLiteral("Profil aktivieren"), this);
    BBT_ProfileDelete = ui::MakeButton("BBT_ProfileDelete", QStringLiteral("Profil löschen"), this);
    NewProfileText = ui::MakeButton("NewProfileText", QStringLiteral("TB Neu"), this);
    BBT_Delete_TB = ui::MakeButton("BBT_Delete_TB", QStringLiteral("TB löschen"), this);
    BBT_ChangeTextBlockDesc = ui::MakeButton("BBT_ChangeTextBlockDesc", QStringLiteral("Ändern"), this);

    auto* profileButtons = new QHBoxLayout;
    for (QPushButton* b : {BBT_NewProfile, BBT_ProfileActivation, BBT_ProfileDelete})
        profileButtons->addWidget(b);
    profileButtons->addStretch(1);
    auto* blockButtons = new QHBoxLayout;
    for (QPushButton* b : {NewProfileText, BBT_Delete_TB, BBT_ChangeTextBlockDesc})
        blockButtons->addWidget(b);
    blockButtons->addStretch(1);
    auto* markers = new QHBoxLayout;
    markers->addWidget(ui::MakePlainLabel(QStringLiteral("Gutachtenfeld auswählen"), this));
    markers->addWidget(CB_gaFelderTB, 1);
    markers->addWidget(Button6);

    auto* lists = new QVBoxLayout;
    lists->addWidget(DBG_Profile, 1);
    lists->addLayout(profileButtons);
    lists->addWidget(DBG_TextBlock, 2);
    lists->addLayout(blockButtons);
    auto* wording = new QVBoxLayout;
    wording->addWidget(LB_Textbaustein);
    wording->addWidget(DBMemo26, 1);
    wording->addLayout(markers);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addLayout(wording, 1);

    const auto on = [this](QPushButton* button, void (TextBlocksPage::*handler)()) {
        ui::connectGuarded(button, &QPushButton::clicked, this, m_dialogs, [this, handler] { (this->*handler)(); });
    };
    on(BBT_NewProfile, &TextBlocksPage::BBT_NewProfileClick);
    on(BBT_ProfileActivation, &TextBlocksPage::DBG_ProfileDblClick);
    on(BBT_ProfileDelete, &TextBlocksPage::BBT_ProfileDeleteClick);
    on(NewProfileText, &TextBlocksPage::NewProfileTextClick);
    on(BBT_Delete_TB, &TextBlocksPage::BBT_Delete_TBClick);
    on(BBT_ChangeTextBlockDesc, &TextBlocksPage::BBT_ChangeTextBlockDescClick);
    on(Button6, &TextBlocksPage::Button6Click);
    ui::connectGuarded(DBG_Profile, &QTableView::clicked, this, m_dialogs, [this] { DBG_ProfileCellClick(); });
    ui::connectGuarded(DBG_TextBlock, &QTableView::clicked, this, m_dialogs, [this] { DBG_TextBlockCellClick(); });
    ui::connectGuarded(DBG_TextBlock, &QTableView::doubleClicked, this, m_dialogs,
                       [this] { DBG_TextBlockDblClick(); });
}

TextBlocksPage::~TextBlocksPage() = default;

void TextBlocksPage::registerHooks(ui::PageHooks& hooks)
{
    hooks.fillOnStart(QStringLiteral("CB_gaFelderTB"), ui::StartList::ReportColumns);
}

void TextBlocksPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    ui::guard(m_dialogs, [this] { TBS_TextBlockShow(); });
}

void TextBlocksPage::TBS_TextBlockShow() { m_profiles->Show(); }

void TextBlocksPage::DBG_ProfileCellClick() { m_profiles->ListProfileBlocks(); }

void TextBlocksPage::DBG_ProfileDblClick() { m_profiles->ActivateProfile(); }

void TextBlocksPage::BBT_NewProfileClick() { m_profiles->NewProfile(); }

void TextBlocksPage::BBT_ProfileDeleteClick() { m_profiles->DeleteProfile(); }

void TextBlocksPage::NewProfileTextClick() { m_profiles->NewTextBlock(); }

void TextBlocksPage::BBT_Delete_TBClick() { m_profiles->DeleteTextBlock(); }

void TextBlocksPage::BBT_ChangeTextBlockDescClick()
{
    const std::optional<core::InputBoxRequest> box = m_profiles->HeadingBox();
    if (box && m_session.UserInputBoxInstance)
        m_session.UserInputBoxInstance->ShowInputBox(*box, BBT_ChangeTextBlockDesc);
}

void TextBlocksPage::DBG_TextBlockDblClick() { m_profiles->ToggleTextBlock(); }

void TextBlocksPage::DBG_TextBlockCellClick() { LB_Textbaustein->setText(m_profiles->CurrentBlockName()); }

void TextBlocksPage::Button6Click()
{
    InsertMarkerIntoMemo(*DBMemo26, *CB_gaFelderTB, MarkerKind::ReportField, m_profiles->blocks(),
                         QStringLiteral("text"));
}

}  // namespace zav::documents
