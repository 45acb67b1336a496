/*
 * Shows the user's e-mail texts through the page's own view of the System table and binds the
 * current text's Label and WertMemo to a read-only edit and a memo. The category combo and each
 * page show refilter the view through list(), which first posts any pending edit. The new and
 * delete buttons call AddEmailTemplate and DeleteEmailTemplate, then list all texts again. The
 * marker combos insert markers into a memo. buildTestEditor adds a second grid and memo on the
 * same view, so both editors follow one current row.
 */
#include "emailtextspage.h"

#include "core/session.h"
#include "documents/markermemo.h"
#include "mail/mailtemplates.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/ui/fieldbinding.h"
#include "platform/ui/guard.h"
#include "platform/ui/pagehooks.h"
#include "platform/ui/tablemodel.h"
#include "platform/ui/widgets.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace zav::mail {

namespace {

// The text body column, shared by both memo bindings and every marker insertion.
const QString kMemoColumn = QStringLiteral("WertMemo");

// Builds a grid showing only the Label column under a German caption. Its model is tied to the
// grid's selection. It is read-only until a double click enables editing, and it selects whole
// rows.
QTableView* labelGrid(const QString& name, db::Table& table, ui::Dialogs& dialogs)
{
    auto* grid = ui::Named(name, new QTableView);
    auto* model = new ui::TableModel(table, dialogs, grid);
    model->setColumns({{QStringLiteral("Label"), QStringLiteral("Email Text Kategorie")}});
    model->bindSelection(grid);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    return grid;
}

}  // namespace

EmailTextsPage::EmailTextsPage(core::Session& session, ui::Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), m_session(session), m_dialogs(dialogs),
      m_templates(std::make_unique<db::Table>(session.database(), db::kSystem.sql()))
{
    setObjectName(QStringLiteral("TBS_Email_Texte"));
    // The database repair reopens the connection; this view must follow it.
    m_session.addPageTable(m_templates.get());
    // The filter is set before open, so the first load already shows all e-mail texts.
    FilterEmailTexts(*m_templates, std::nullopt);
    m_templates->open();

    CB_Auswahl_EMailTexteEdit = ui::Named(QStringLiteral("CB_Auswahl_EMailTexteEdit"), new QComboBox);
    DBG_EmailTexte = labelGrid(QStringLiteral("DBG_EmailTexte"), *m_templates, dialogs);
    DBEdit213 = ui::Named(QStringLiteral("DBEdit213"), new QLineEdit);
    // Only shows the name; it is changed in place in the test tab's grid.
    DBEdit213->setReadOnly(true);
    DBMemo30 = ui::Named(QStringLiteral("DBMemo30"), new QPlainTextEdit);
    new ui::FieldBinding(*m_templates, QStringLiteral("Label"), DBEdit213, dialogs);
    new ui::FieldBinding(*m_templates, kMemoColumn, DBMemo30, dialogs);
    Edit10 = ui::Named(QStringLiteral("Edit10"), new QLineEdit);
    BBT_NewEmailText = ui::Named(QStringLiteral("BBT_NewEmailText"), new QPushButton(QStringLiteral("Neuer Text")));
    BBT_DeleteEmailText = ui::Named(QStringLiteral("BBT_DeleteEmailText"), new QPushButton(QStringLiteral("Löschen")));
    CB_gaFelderET = ui::Named(QStringLiteral("CB_gaFelderET"), new QComboBox);
    CB_FirmendatenET = ui::Named(QStringLiteral("CB_FirmendatenET"), new QComboBox);

    auto* left = new QVBoxLayout;
    left->addWidget(CB_Auswahl_EMailTexteEdit);
    left->addWidget(DBG_EmailTexte, 1);
    auto* newRow = new QFormLayout;
    newRow->addRow(QStringLiteral("Neuer Email Text Kathegorie"), Edit10);
    left->addLayout(newRow);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BBT_NewEmailText);
    buttons->addWidget(BBT_DeleteEmailText);
    buttons->addStretch(1);
    left->addLayout(buttons);
    auto* right = new QVBoxLayout;
    right->addWidget(DBEdit213);
    auto* markers = new QGridLayout;
    // Places each caption above its combo in its own grid column, with equal stretch for both
    // columns.
    auto captioned = [markers](int column, const QString& caption, QComboBox* combo) {
        auto* label = new QLabel(caption);
        label->setBuddy(combo);
        label->setWordWrap(true);
        markers->addWidget(label, 0, column);
        markers->addWidget(combo, 1, column);
        markers->setColumnStretch(column, 1);
    };
    captioned(0, QStringLiteral("Gutachtenfeld auswählen und an Cursorposition einsetzen"), CB_gaFelderET);
    captioned(1, QStringLiteral("Ihre Firmendaten"), CB_FirmendatenET);
    right->addLayout(markers);
    right->addWidget(DBMemo30, 1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(right, 2);

    // Connects a button's click to a member handler through connectGuarded, like the page's other
    // connections.
    auto on = [this, &dialogs](QPushButton* button, void (EmailTextsPage::*handler)()) {
        ui::connectGuarded(button, &QPushButton::clicked, this, dialogs, [this, handler] { (this->*handler)(); });
    };
    on(BBT_NewEmailText, &EmailTextsPage::BBT_NewEmailTextClick);
    on(BBT_DeleteEmailText, &EmailTextsPage::BBT_DeleteEmailTextClick);
    // activated fires only on a user's choice, so filling the combo at start-up does not refilter
    // the list.
    ui::connectGuarded(CB_Auswahl_EMailTexteEdit, &QComboBox::activated, this, dialogs,
                       [this] { CB_Auswahl_EMailTexteEditChange(); });
    ui::connectGuarded(DBG_EmailTexte, &QAbstractItemView::doubleClicked, this, dialogs,
                       [this] { DBG_EmailTexteDblClick(); });
    ui::connectGuarded(CB_gaFelderET, &QComboBox::activated, this, dialogs, [this] { CB_gaFelderETSelect(); });
    ui::connectGuarded(CB_FirmendatenET, &QComboBox::activated, this, dialogs, [this] { CB_FirmendatenETSelect(); });
}

EmailTextsPage::~EmailTextsPage() = default;

void EmailTextsPage::registerHooks(ui::PageHooks& hooks)
{
    // Combos are registered by object name, so these strings must match the ui::Named names.
    // CB_gaFelder only exists after buildTestEditor.
    hooks.fillOnStart(QStringLiteral("CB_Auswahl_EMailTexteEdit"), ui::StartList::EmailTextCategoriesEdit);
    hooks.fillOnStart(QStringLiteral("CB_gaFelderET"), ui::StartList::ReportColumns);
    hooks.fillOnStart(QStringLiteral("CB_FirmendatenET"), ui::StartList::CompanyFields);
    hooks.fillOnStart(QStringLiteral("CB_gaFelder"), ui::StartList::ReportColumns);
}

void EmailTextsPage::buildTestEditor(QWidget* sheet)
{
    // Uses the same m_templates as the main grid, so a selection in either grid moves the other,
    // and both memos edit one text.
    DBG_EmailTexteEdit = labelGrid(QStringLiteral("DBG_EmailTexteEdit"), *m_templates, m_dialogs);
    DBMemo19 = ui::Named(QStringLiteral("DBMemo19"), new QPlainTextEdit);
    new ui::FieldBinding(*m_templates, kMemoColumn, DBMemo19, m_dialogs);
    BitBtn42 = ui::Named(QStringLiteral("BitBtn42"), new QPushButton(QStringLiteral("Text Neu")));
    CB_gaFelder = ui::Named(QStringLiteral("CB_gaFelder"), new QComboBox);
    auto* editor = new QWidget;
    auto* row = new QHBoxLayout(editor);
    row->setContentsMargins(0, 0, 0, 0);
    auto* side = new QVBoxLayout;
    side->addWidget(DBG_EmailTexteEdit, 1);
    side->addWidget(BitBtn42);
    row->addLayout(side, 1);
    auto* text = new QVBoxLayout;
    text->addWidget(CB_gaFelder);
    text->addWidget(DBMemo19, 1);
    row->addLayout(text, 2);
    // Reuses the sheet's layout if it has one; otherwise it gives the sheet a vertical layout.
    QLayout* layout = sheet->layout() ? sheet->layout() : new QVBoxLayout(sheet);
    layout->addWidget(editor);
    ui::connectGuarded(BitBtn42, &QPushButton::clicked, this, m_dialogs, [this] { BBT_NewEmailTextClick(); });
    ui::connectGuarded(DBG_EmailTexteEdit, &QAbstractItemView::doubleClicked, this, m_dialogs,
                       [this] { DBG_EmailTexteEditDblClick(); });
    // Entering or leaving the grid (its cell editor counts as inside) makes it read-only again;
    // leaving the main page control leaves the grid too.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        // A null widget, meaning focus moved to nothing, counts as outside.
        auto inside = [this](QWidget* w) {
            return w && (w == DBG_EmailTexteEdit || DBG_EmailTexteEdit->isAncestorOf(w));
        };
        // Acts only on a crossing into or out of the grid; moves inside it, such as into its cell
        // editor, keep editing on.
        if (inside(old) != inside(now))
            DBG_EmailTexteEditReadOnly();
    });
    ui::connectGuarded(CB_gaFelder, &QComboBox::activated, this, m_dialogs, [this] { CB_gaFelderSelect(); });
}

void EmailTextsPage::showEvent(QShowEvent* event)
{
    // The base handler runs first. The refresh then runs under guard, and each showing lists all
    // texts again, whatever category was chosen.
    QWidget::showEvent(event);
    ui::guard(m_dialogs, [this] { TBS_Email_TexteShow(); });
}

void EmailTextsPage::list(std::optional<int> category)
{
    // Posts a pending edit from a memo or grid before the filter changes, so the typed text is
    // stored rather than left on an unposted row.
    if (m_templates->state() != db::Table::State::Browse)
        m_templates->post();
    FilterEmailTexts(*m_templates, category);
}

void EmailTextsPage::TBS_Email_TexteShow() { list(std::nullopt); }

// The combo's index is the category number: the first entry is category 0.
void EmailTextsPage::CB_Auswahl_EMailTexteEditChange() { list(CB_Auswahl_EMailTexteEdit->currentIndex()); }

void EmailTextsPage::BBT_NewEmailTextClick()
{
    // The new text takes Edit10's name and the chosen category. After listing all texts, a
    // positive ID moves the view onto the new row.
    const qint64 id = AddEmailTemplate(m_session, Edit10->text(), CB_Auswahl_EMailTexteEdit->currentIndex());
    list(std::nullopt);
    if (id > 0)
        m_templates->locate(QStringLiteral("ID"), id);
}

void EmailTextsPage::BBT_DeleteEmailTextClick()
{
    // Pending edits are posted before the ID is read. Without a current row the ID passed is 0.
    if (m_templates->state() != db::Table::State::Browse)
        m_templates->post();
    const qint64 id = m_templates->hasCurrentRow() ? m_templates->value(QStringLiteral("ID")).toLongLong() : 0;
    DeleteEmailTemplate(m_session, id);
    // Reopens the view before refiltering so the list reflects the database after the delete.
    m_templates->reopen();
    list(std::nullopt);
}

void EmailTextsPage::DBG_EmailTexteDblClick()
{
    // templateChosen may be empty, so it is called only when set and when a text is current.
    if (templateChosen && m_templates->hasCurrentRow())
        templateChosen(m_templates->value(QStringLiteral("ID")).toLongLong());
}

void EmailTextsPage::DBG_EmailTexteEditDblClick()
{
    // Only the shown name (`Label`) is edited here; `Feld` keeps the key mails find the text by.
    DBG_EmailTexteEdit->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                        | QAbstractItemView::AnyKeyPressed);
    // Starts editing the double-clicked cell at once rather than waiting for a second click.
    const QModelIndex current = DBG_EmailTexteEdit->currentIndex();
    if (current.isValid())
        DBG_EmailTexteEdit->edit(current);
}

void EmailTextsPage::DBG_EmailTexteEditReadOnly()
{
    DBG_EmailTexteEdit->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void EmailTextsPage::CB_gaFelderETSelect()
{
    // Inserts the report-field marker chosen in CB_gaFelderET into the main memo. The view and
    // column are passed along with the memo.
    documents::InsertMarkerIntoMemo(*DBMemo30, *CB_gaFelderET, documents::MarkerKind::ReportField, *m_templates,
                                    kMemoColumn);
}

void EmailTextsPage::CB_FirmendatenETSelect()
{
    documents::InsertMarkerIntoMemo(*DBMemo30, *CB_FirmendatenET, documents::MarkerKind::CompanySetting,
                                    *m_templates, kMemoColumn);
}

void EmailTextsPage::CB_gaFelderSelect()
{
    // Inserts into the test tab's memo, from the test tab's own field combo.
    documents::InsertMarkerIntoMemo(*DBMemo19, *CB_gaFelder, documents::MarkerKind::ReportField, *m_templates,
                                    kMemoColumn);
}

}  // namespace zav::mail
