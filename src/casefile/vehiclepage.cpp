/*
 * Builds the vehicle tab's two pages, "Zustand" and "Beurteilung". On each page, memos and fields
 * are bound to columns of the report table, next to a text-block picker: a category combo, a grid
 * over the text-block table and a memo showing the selected block's text. Both grids use the
 * session's one text-block table, so the category filter set on one page stays in force until the
 * other page is shown or its combo changes. Showing a page, caught by the event filter, refills
 * that page's combo and filters once. Double-click or "Übernehmen" passes the block memo's text to
 * TakeOverTextBlock with that page's own category list. "Edit" switches the block memo between
 * read-only and editable.
 */
#include "vehiclepage.h"

#include "casefile/vehicleassessment.h"
#include "core/session.h"
#include "platform/db/table.h"
#include "platform/ui/fieldbinding.h"
#include "platform/ui/guard.h"
#include "platform/ui/tablemodel.h"
#include "platform/ui/widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace zav::casefile {

namespace {


// Read-only memos are white; an editable block memo is pale green.
void setEditable(QPlainTextEdit* memo, bool editable)
{
    memo->setReadOnly(!editable);
    // The palette is copied, changed and set back; Base is the background of the text area, so the
    // colour shows whether the memo can be typed into.
    QPalette palette = memo->palette();
    palette.setColor(QPalette::Base, editable ? QColor(231, 254, 226) : QColor(Qt::white));
    memo->setPalette(palette);
}

}  // namespace

VehiclePage::VehiclePage(core::Session& session, ui::Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), m_session(session), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("VehiclePage"));
    PageControl7 = ui::Named(QStringLiteral("PageControl7"), new QTabWidget(this));
    TBS_Fahrzeugzustand = ui::Named(QStringLiteral("TBS_Fahrzeugzustand"), new QWidget);
    TBS_Fahrzeugbeurteilung = ui::Named(QStringLiteral("TBS_Fahrzeugbeurteilung"), new QWidget);
    PageControl7->addTab(TBS_Fahrzeugzustand, QStringLiteral("Zustand"));
    PageControl7->addTab(TBS_Fahrzeugbeurteilung, QStringLiteral("Beurteilung"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PageControl7);
    buildCondition();
    buildAssessment();
    // The filters go in after both pages are built, so the combos and block memos already exist
    // when the first Show event reaches a handler.
    TBS_Fahrzeugzustand->installEventFilter(this);
    TBS_Fahrzeugbeurteilung->installEventFilter(this);
}

// One memo per condition category, bound to the report column of the same name and named after it
// with "Memo" appended. The row counter then says how many rows the block picker must span.
void VehiclePage::buildCondition()
{
    db::Table& report = m_session.table(db::kReports);
    db::Table& texts = m_session.table(db::kTextBlocks);
    auto* grid = new QGridLayout(TBS_Fahrzeugzustand);
    int row = 0;
    for (const QString& column : casefile::ConditionCategories()) {
        auto* memo = ui::Named(column + QStringLiteral("Memo"), new QPlainTextEdit);
        memo->setMaximumHeight(70);
        new ui::FieldBinding(report, column, memo, m_dialogs);
        grid->addWidget(new QLabel(column), row, 0, Qt::AlignTop);
        grid->addWidget(memo, row++, 1);
    }
    CB_Zustand = ui::Named(QStringLiteral("CB_Zustand"), new QComboBox);
    DBGrid3 = ui::Named(QStringLiteral("DBGrid3"), new QTableView);
    ZustandMemo = ui::Named(QStringLiteral("ZustandMemo"), new QPlainTextEdit);
    BBT_ZustandTextEdit = ui::Named(QStringLiteral("BBT_ZustandTextEdit"), new QPushButton(QStringLiteral("Edit")));
    Button11 = ui::Named(QStringLiteral("Button11"), new QPushButton(QStringLiteral("Übernehmen")));
    auto* model = new ui::TableModel(texts, m_dialogs, DBGrid3);
    model->setColumns({{QStringLiteral("name"), QStringLiteral("Textbaustein")}});
    model->bindSelection(DBGrid3);
    new ui::FieldBinding(texts, QStringLiteral("text"), ZustandMemo, m_dialogs);
    // The block memo starts read-only and white, so the first Edit click makes it editable and
    // green.
    setEditable(ZustandMemo, false);
    auto* blocks = new QVBoxLayout;
    blocks->addWidget(CB_Zustand);
    blocks->addWidget(DBGrid3, 1);
    blocks->addWidget(ZustandMemo, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BBT_ZustandTextEdit);
    buttons->addWidget(Button11);
    blocks->addLayout(buttons);
    // The picker sits in column 2 and spans every memo row; with five categories that is rows 0 to
    // 4.
    grid->addLayout(blocks, 0, 2, row, 1);
    // The memo column gets twice the stretch of the picker column.
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(2, 1);

    // A new category filters the shared text-block table. A double-click on a block and the button
    // both take over the shown text.
    ui::connectGuarded(CB_Zustand, &QComboBox::currentTextChanged, this, m_dialogs, [this] { CB_ZustandChange(); });
    ui::connectGuarded(DBGrid3, &QAbstractItemView::doubleClicked, this, m_dialogs, [this] { Button11Click(); });
    ui::connectGuarded(Button11, &QPushButton::clicked, this, m_dialogs, [this] { Button11Click(); });
    ui::connectGuarded(BBT_ZustandTextEdit, &QPushButton::clicked, this, m_dialogs,
                       [this] { BBT_ZustandTextEditClick(); });
}

void VehiclePage::buildAssessment()
{
    db::Table& report = m_session.table(db::kReports);
    db::Table& texts = m_session.table(db::kTextBlocks);
    DBCheckBox3 = ui::Named(QStringLiteral("DBCheckBox3"), new QCheckBox(QStringLiteral("Totalschaden")));
    Reparaturfreigabe = ui::Named(QStringLiteral("Reparaturfreigabe"), new QLineEdit);
    Fahrfaehig = ui::Named(QStringLiteral("Fahrfaehig"), new QLineEdit);
    BeurteilungMemo = ui::Named(QStringLiteral("BeurteilungMemo"), new QPlainTextEdit);
    VerkehrssicherheitMemo = ui::Named(QStringLiteral("VerkehrssicherheitMemo"), new QPlainTextEdit);
    new ui::FieldBinding(report, QStringLiteral("Totalschaden"), DBCheckBox3, m_dialogs);
    new ui::FieldBinding(report, QStringLiteral("Reparaturfreigabe"), Reparaturfreigabe, m_dialogs);
    new ui::FieldBinding(report, QStringLiteral("Fahrfaehig"), Fahrfaehig, m_dialogs);
    new ui::FieldBinding(report, QStringLiteral("Beurteilung"), BeurteilungMemo, m_dialogs);
    new ui::FieldBinding(report, QStringLiteral("Verkehrssicherheit"), VerkehrssicherheitMemo, m_dialogs);
    auto* form = new QFormLayout;
    form->addRow(DBCheckBox3);
    form->addRow(QStringLiteral("Reparaturfreigabe"), Reparaturfreigabe);
    form->addRow(QStringLiteral("Fahrfähig"), Fahrfaehig);
    form->addRow(QStringLiteral("Beurteilung"), BeurteilungMemo);
    form->addRow(QStringLiteral("Verkehrssicherheit"), VerkehrssicherheitMemo);

    CB_Beurteilung = ui::Named(QStringLiteral("CB_Beurteilung"), new QComboBox);
    DBGrid8 = ui::Named(QStringLiteral("DBGrid8"), new QTableView);
    DBMemo15 = ui::Named(QStringLiteral("DBMemo15"), new QPlainTextEdit);
    BBT_BeurteilungTextEdit =
        ui::Named(QStringLiteral("BBT_BeurteilungTextEdit"), new QPushButton(QStringLiteral("Edit")));
    Button13 = ui::Named(QStringLiteral("Button13"), new QPushButton(QStringLiteral("Übernehmen")));
    auto* model = new ui::TableModel(texts, m_dialogs, DBGrid8);
    model->setColumns({{QStringLiteral("name"), QStringLiteral("Textbaustein")}});
    model->bindSelection(DBGrid8);
    new ui::FieldBinding(texts, QStringLiteral("text"), DBMemo15, m_dialogs);
    // Only the read-only flag is set, not the palette, so this memo is editable but white at
    // first. Its first Edit click turns it read-only and white, because the toggle reads
    // isReadOnly() == false.
    DBMemo15->setReadOnly(false);  // starts editable, as the block memo of this page always did
    auto* blocks = new QVBoxLayout;
    blocks->addWidget(CB_Beurteilung);
    blocks->addWidget(DBGrid8, 1);
    blocks->addWidget(DBMemo15, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BBT_BeurteilungTextEdit);
    buttons->addWidget(Button13);
    blocks->addLayout(buttons);
    auto* layout = new QHBoxLayout(TBS_Fahrzeugbeurteilung);
    layout->addLayout(form, 2);
    layout->addLayout(blocks, 1);

    // These are the same three routes as on the condition page, but they use this page's combo,
    // grid and memo.
    ui::connectGuarded(CB_Beurteilung, &QComboBox::currentTextChanged, this, m_dialogs,
                       [this] { CB_BeurteilungChange(); });
    ui::connectGuarded(DBGrid8, &QAbstractItemView::doubleClicked, this, m_dialogs, [this] { Button13Click(); });
    ui::connectGuarded(Button13, &QPushButton::clicked, this, m_dialogs, [this] { Button13Click(); });
    ui::connectGuarded(BBT_BeurteilungTextEdit, &QPushButton::clicked, this, m_dialogs,
                       [this] { BBT_BeurteilungTextEditClick(); });
}

// Only Show events are acted on. Every event, Show included, then goes on to the base filter, so
// the tab is still shown as usual.
bool VehiclePage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show) {
        // The page handler runs inside ui::guard with this page's dialogs.
        ui::guard(m_dialogs, [&] {
            if (watched == TBS_Fahrzeugzustand)
                TBS_FahrzeugzustandShow();
            else if (watched == TBS_Fahrzeugbeurteilung)
                TBS_FahrzeugbeurteilungShow();
        });
    }
    return QWidget::eventFilter(watched, event);
}

void VehiclePage::TBS_FahrzeugzustandShow()
{
    {
        // While blocked, clear() and addItems() emit no currentTextChanged, so the table is not
        // filtered for an empty text or once per refill. The single call after the block filters
        // for whichever category is current after the refill.
        const QSignalBlocker block(CB_Zustand);
        CB_Zustand->clear();
        CB_Zustand->addItems(casefile::ConditionCategories());
    }
    CB_ZustandChange();
}

void VehiclePage::CB_ZustandChange()
{
    // An empty combo text leaves the table alone. The false that an unknown category returns is
    // not used here.
    casefile::FilterTextBlocksByCategory(m_session, CB_Zustand->currentText());
}

void VehiclePage::Button11Click()
{
    // Passing the condition list means only condition columns can be written from this page. The
    // text is whatever the block memo shows, including edits typed after Edit was clicked.
    casefile::TakeOverTextBlock(m_session, casefile::ConditionCategories(), CB_Zustand->currentText(),
                                ZustandMemo->toPlainText());
}

void VehiclePage::BBT_ZustandTextEditClick()
{
    // Toggle: a read-only memo becomes editable and green, and an editable one becomes read-only
    // and white.
    setEditable(ZustandMemo, ZustandMemo->isReadOnly());
}

void VehiclePage::TBS_FahrzeugbeurteilungShow()
{
    {
        const QSignalBlocker block(CB_Beurteilung);
        CB_Beurteilung->clear();
        CB_Beurteilung->addItems(casefile::AssessmentCategories());
    }
    // This filters once for the category current after the refill, as on the condition page.
    CB_BeurteilungChange();
}

void VehiclePage::CB_BeurteilungChange()
{
    casefile::FilterTextBlocksByCategory(m_session, CB_Beurteilung->currentText());
}

void VehiclePage::Button13Click()
{
    // Only assessment categories are accepted as target columns here, with the text shown in
    // DBMemo15.
    casefile::TakeOverTextBlock(m_session, casefile::AssessmentCategories(), CB_Beurteilung->currentText(),
                                DBMemo15->toPlainText());
}

void VehiclePage::BBT_BeurteilungTextEditClick()
{
    // This flips DBMemo15 the same way. Because it starts editable, its first click locks it.
    setEditable(DBMemo15, DBMemo15->isReadOnly());
}

}  // namespace zav::casefile
