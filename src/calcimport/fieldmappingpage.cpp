/*
 * Builds up to three mapping pages into host widgets supplied by the caller: the DAT page as a tab
 * of the test control, the AudaTex part inside the AudaTex import page, and the SD3 page as a tab
 * of the configuration control. Every grid and edit is bound to the session's `kFieldMapping` or
 * `kCalcImportFields` table, so a row chosen in one grid becomes the current row that the
 * neighbouring edits and the assignment functions work on. Buttons and clicks are wired with
 * connectGuarded to handlers that forward to the calcimport functions. Title clicks and the search
 * edits share the session's QuickSearchColumn, and `m_sd3SearchTable` tells which table the SD3
 * search filters.
 */
#include "fieldmappingpage.h"

#include "core/adminlock.h"
#include "platform/ui/pagehooks.h"
#include "calcimport/fieldmapping.h"
#include "core/session.h"
#include "platform/db/table.h"
#include "platform/ui/fieldbinding.h"
#include "platform/ui/guard.h"
#include "platform/ui/tablemodel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace zav::calcimport {

namespace {


// Turns a view column index into the bound field name of the grid's model. The result is an empty
// string when the grid's model is not a ui::TableModel.
QString fieldOf(QTableView* grid, int column)
{
    auto* model = qobject_cast<ui::TableModel*>(grid->model());
    return model ? model->fieldName(column) : QString();
}

}  // namespace

// Each host is optional. A null host skips its part, and that part's widget members stay nullptr,
// so any code touching them must check first.
FieldMappingPage::FieldMappingPage(core::Session& session, ui::Dialogs& dialogs, QTabWidget* testControl,
                                   QWidget* audaImport, QTabWidget* configurationControl)
    : m_session(session), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("FieldMappingPage"));
    // The page widget itself stays hidden. Every visible widget is laid out inside the hosts, and
    // this object serves only as the receiver and context of the connections and as the holder of
    // the search state.
    hide();
    if (testControl)
        buildDatPage(testControl);
    if (audaImport)
        buildAudaPart(audaImport);
    if (configurationControl)
        buildSd3Page(configurationControl);
}

void FieldMappingPage::registerHooks(ui::PageHooks& hooks)
{
    // The null checks are needed because DBGrid12 exists only when the DAT page was built, and the
    // two SD3 grids only when the SD3 page was built.
    for (QTableView* g : {DBGrid12, DBG_SD3_Imp, DBG_SD3_Mapping})
        if (g)
            hooks.addSearchGrid(g);
}

// Makes a row-selecting view over `component`, showing `fields` in order; `titles.value(i)` yields
// an empty title for every index past the end of `titles`. The model is parented to the view, so
// it is deleted with the view.
QTableView* FieldMappingPage::grid(const QString& name, const db::TableName& component, const QStringList& fields,
                                   bool editable, const QStringList& titles)
{
    auto* view = new QTableView;
    view->setObjectName(name);
    auto* model = new ui::TableModel(m_session.table(component), m_dialogs, view);
    QList<ui::TableModel::Column> columns;
    for (qsizetype i = 0; i < fields.size(); ++i)
        columns.append({fields[i], titles.value(i)});
    model->setColumns(columns);
    model->bindSelection(view);
    // Only editable grids keep the default edit triggers, so the mapping columns can also be typed
    // into directly.
    if (!editable)
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    return view;
}

QLineEdit* FieldMappingPage::edit(const QString& name, const db::TableName& component, const QString& field,
                                  bool readOnly)
{
    auto* e = new QLineEdit;
    e->setObjectName(name);
    e->setReadOnly(readOnly);
    // The binding is not stored. Nothing in this class reaches it again after it is created.
    new ui::FieldBinding(m_session.table(component), field, e, m_dialogs);
    return e;
}

QPushButton* FieldMappingPage::button(const QString& name, const QString& caption)
{
    auto* b = new QPushButton(caption);
    b->setObjectName(name);
    return b;
}

void FieldMappingPage::buildDatPage(QTabWidget* control)
{
    TBS_DAT_Import1 = new QWidget;
    TBS_DAT_Import1->setObjectName(QStringLiteral("TBS_DAT_Import1"));
    control->addTab(TBS_DAT_Import1, QStringLiteral("DAT Import"));

    // The left side edits `kFieldMapping`. DBEdit5 shows, read-only, the `Feldname` key of the
    // current `kCalcImportFields` row, which assignBtn copies into `DAT_Zuordnung_Feld`.
    DBGrid11 = grid(QStringLiteral("DBGrid11"), db::kFieldMapping,
                    {QStringLiteral("FeldName"), QStringLiteral("DAT_Zuordnung_Feld"), QStringLiteral("DAT_Wert")}, true);
    DBEdit4 = edit(QStringLiteral("DBEdit4"), db::kFieldMapping, QStringLiteral("FeldName"), false);
    DBEdit63 = edit(QStringLiteral("DBEdit63"), db::kFieldMapping, QStringLiteral("DAT_Zuordnung_Feld"), false);
    assignBtn = button(QStringLiteral("assignBtn"), QStringLiteral("<------"));
    DBEdit5 = edit(QStringLiteral("DBEdit5"), db::kCalcImportFields, QStringLiteral("Feldname"), true);
    DBGrid12 = grid(QStringLiteral("DBGrid12"), db::kCalcImportFields, {QStringLiteral("Feldname"), QStringLiteral("Feldwert")},
                    false);
    Label164 = new QLabel;
    Label164->setObjectName(QStringLiteral("Label164"));
    Label164->hide();
    SuchEditFeld1 = new QLineEdit;
    SuchEditFeld1->setObjectName(QStringLiteral("SuchEditFeld1"));
    SuchEditFeld1->hide();
    Button1 = button(QStringLiteral("Button1"), QStringLiteral("Zuordnung neu erstellen"));
    upDateFieldMapping = button(QStringLiteral("upDateFieldMapping"), QStringLiteral("Zuordnung aktualisieren"));

    // Columns 0–1 hold the mapping, column 2 the assign button and columns 3–4 the import table.
    // Stretching row 0 gives all spare height to the two grids.
    auto* layout = new QGridLayout(TBS_DAT_Import1);
    layout->addWidget(DBGrid11, 0, 0, 1, 2);
    layout->addWidget(DBGrid12, 0, 3, 1, 2);
    layout->addWidget(DBEdit4, 1, 0);
    layout->addWidget(DBEdit63, 1, 1);
    layout->addWidget(assignBtn, 1, 2);
    layout->addWidget(DBEdit5, 1, 3);
    layout->addWidget(Label164, 2, 3);
    layout->addWidget(SuchEditFeld1, 2, 4);
    layout->addWidget(Button1, 2, 0);
    layout->addWidget(upDateFieldMapping, 2, 1);
    layout->setRowStretch(0, 1);

    ui::connectGuarded(assignBtn, &QPushButton::clicked, this, m_dialogs, [this] { assignBtnClick(); });
    ui::connectGuarded(Button1, &QPushButton::clicked, this, m_dialogs, [this] { Button1Click(); });
    ui::connectGuarded(upDateFieldMapping, &QPushButton::clicked, this, m_dialogs,
                       [this] { upDateFieldMappingClick(); });
    // The grid is passed along so fieldOf resolves the clicked column's field. MappingCellClicked
    // then shows its hint unless that field is `DAT_Zuordnung_Feld`.
    ui::connectGuarded(DBGrid11, &QAbstractItemView::clicked, this, m_dialogs,
                       [this](const QModelIndex& index) { DBGrid11CellClick(DBGrid11, index.column()); });
}

// Unlike the other two parts, this adds no tab. It appends one widget to the existing AudaTex
// page.
void FieldMappingPage::buildAudaPart(QWidget* host)
{
    DBGrid64 = grid(QStringLiteral("DBGrid64"), db::kFieldMapping,
                    {QStringLiteral("FeldName"), QStringLiteral("AUD_Zuordnung_Feld"), QStringLiteral("AUD_Wert")}, true);
    DBEdit208 = edit(QStringLiteral("DBEdit208"), db::kFieldMapping, QStringLiteral("AUD_Zuordnung_Feld"), false);
    Button29 = button(QStringLiteral("Button29"), QStringLiteral("<------"));
    DBEdit209 = edit(QStringLiteral("DBEdit209"), db::kCalcImportFields, QStringLiteral("FeldnameAuda"), true);
    PageControlAuda = new QTabWidget;
    PageControlAuda->setObjectName(QStringLiteral("PageControlAuda"));
    // The three grids all read the same `kCalcImportFields` table but show its DAT, SD3 and
    // AudaTex key columns, each in its own tab.
    DBGrid65 = grid(QStringLiteral("DBGrid65"), db::kCalcImportFields,
                    {QStringLiteral("ID"), QStringLiteral("Feldname"), QStringLiteral("Feldwert")}, false);
    DBGrid6 = grid(QStringLiteral("DBGrid6"), db::kCalcImportFields,
                   {QStringLiteral("ID"), QStringLiteral("FeldnameSD3"), QStringLiteral("FeldwertSD3")}, false);
    DBGrid7 = grid(QStringLiteral("DBGrid7"), db::kCalcImportFields,
                   {QStringLiteral("ID"), QStringLiteral("FeldnameAuda"), QStringLiteral("FeldwertAuda")}, false);
    PageControlAuda->addTab(DBGrid65, QStringLiteral("DAT"));
    PageControlAuda->addTab(DBGrid6, QStringLiteral("SD3"));
    PageControlAuda->addTab(DBGrid7, QStringLiteral("AudaTex"));
    Label292 = new QLabel;
    Label292->setObjectName(QStringLiteral("Label292"));
    Label292->hide();
    SuchEditFeld4 = new QLineEdit;
    SuchEditFeld4->setObjectName(QStringLiteral("SuchEditFeld4"));
    SuchEditFeld4->hide();
    Button27 = button(QStringLiteral("Button27"), QStringLiteral("Zuordnung neu erstellen"));
    Button28 = button(QStringLiteral("Button28"), QStringLiteral("Zuordnung aktualisieren"));

    auto* part = new QWidget;
    auto* layout = new QGridLayout(part);
    layout->addWidget(DBGrid64, 0, 0, 1, 2);
    layout->addWidget(PageControlAuda, 0, 3, 1, 2);
    layout->addWidget(DBEdit208, 1, 1);
    layout->addWidget(Button29, 1, 2);
    layout->addWidget(DBEdit209, 1, 3);
    layout->addWidget(Label292, 2, 3);
    layout->addWidget(SuchEditFeld4, 2, 4);
    layout->addWidget(Button27, 2, 0);
    layout->addWidget(Button28, 2, 1);
    layout->setRowStretch(0, 1);
    // A host without a layout gets a vertical one. A host that already has a layout keeps it, and
    // this part is appended below its contents.
    if (!host->layout())
        new QVBoxLayout(host);
    host->layout()->addWidget(part);

    ui::connectGuarded(Button29, &QPushButton::clicked, this, m_dialogs, [this] { Button29Click(); });
    // Rebuild and update act on the whole mapping table, whatever the key kind, so these buttons
    // reuse the DAT page's handlers.
    ui::connectGuarded(Button27, &QPushButton::clicked, this, m_dialogs, [this] { Button1Click(); });
    ui::connectGuarded(Button28, &QPushButton::clicked, this, m_dialogs, [this] { upDateFieldMappingClick(); });
    // The AUD mapping grid reuses the DAT cell-click handler, which gets the field name through
    // DBGrid64's own model.
    ui::connectGuarded(DBGrid64, &QAbstractItemView::clicked, this, m_dialogs,
                       [this](const QModelIndex& index) { DBGrid11CellClick(DBGrid64, index.column()); });
    // `g` is captured by value, so each header reports its own grid. The clicked title then picks
    // the column that SuchEditFeld4 searches.
    for (QTableView* g : {DBGrid65, DBGrid6, DBGrid7})
        ui::connectGuarded(g->horizontalHeader(), &QHeaderView::sectionClicked, this, m_dialogs,
                           [this, g](int section) { DBGrid65TitleClick(g, section); });
    ui::connectGuarded(SuchEditFeld4, &QLineEdit::textChanged, this, m_dialogs, [this] { SuchEditFeld4Change(); });
}

void FieldMappingPage::buildSd3Page(QTabWidget* control)
{
    TB_SD3_Mapping = new QWidget;
    TB_SD3_Mapping->setObjectName(QStringLiteral("TB_SD3_Mapping"));
    control->addTab(TB_SD3_Mapping, QStringLiteral("SD3 Mapping"));

    DBG_SD3_Mapping = grid(QStringLiteral("DBG_SD3_Mapping"), db::kFieldMapping,
                           {QStringLiteral("FeldName"), QStringLiteral("SDAT3_Zuordnung_Feld"),
                            QStringLiteral("SDAT3_Zuordnung_Wert")},
                           true, {QStringLiteral("Feld im Gutachten"), QStringLiteral("Element der SD3-Datei"),
                                  QStringLiteral("Wert")});
    DBEdit207 = edit(QStringLiteral("DBEdit207"), db::kFieldMapping, QStringLiteral("FeldName"), false);
    DBEdit163 = edit(QStringLiteral("DBEdit163"), db::kFieldMapping, QStringLiteral("SDAT3_Zuordnung_Feld"), false);
    DBEdit167 = edit(QStringLiteral("DBEdit167"), db::kFieldMapping, QStringLiteral("SDAT3_Zuordnung_Wert"), false);
    // This button copies both the SD3 element name and its value from the current import row
    // (AssignSd3Key).
    Button37 = button(QStringLiteral("Button37"), QStringLiteral("<<<<<<"));
    DBEdit185 = edit(QStringLiteral("DBEdit185"), db::kCalcImportFields, QStringLiteral("FeldnameSD3"), true);
    DBEdit223 = edit(QStringLiteral("DBEdit223"), db::kCalcImportFields, QStringLiteral("FeldwertSD3"), true);
    DBG_SD3_Imp = grid(QStringLiteral("DBG_SD3_Imp"), db::kCalcImportFields,
                       {QStringLiteral("FeldnameSD3"), QStringLiteral("FeldwertSD3")}, false,
                       {QStringLiteral("Element der SD3-Datei"), QStringLiteral("Wert")});
    // Unlike SuchEditFeld4, this search edit is always visible. It uses whatever QuickSearchColumn
    // was set last.
    SuchEditFeld5 = new QLineEdit;
    SuchEditFeld5->setObjectName(QStringLiteral("SuchEditFeld5"));

    auto* layout = new QGridLayout(TB_SD3_Mapping);
    layout->addWidget(DBG_SD3_Mapping, 0, 0, 1, 3);
    layout->addWidget(DBG_SD3_Imp, 0, 4, 1, 2);
    layout->addWidget(DBEdit207, 1, 0);
    layout->addWidget(DBEdit163, 1, 1);
    layout->addWidget(DBEdit167, 1, 2);
    layout->addWidget(Button37, 1, 3);
    layout->addWidget(DBEdit185, 1, 4);
    layout->addWidget(DBEdit223, 1, 5);
    layout->addWidget(SuchEditFeld5, 2, 4, 1, 2);
    layout->setRowStretch(0, 1);

    ui::connectGuarded(Button37, &QPushButton::clicked, this, m_dialogs, [this] { Button37Click(); });
    ui::connectGuarded(SuchEditFeld5, &QLineEdit::textChanged, this, m_dialogs, [this] { SuchEditFeld5Change(); });
    // The quick search takes the clicked column; the edit searches the grid it came from.
    connect(DBG_SD3_Imp->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this] { m_sd3SearchTable = &db::kCalcImportFields; });
    // A plain connect is enough here: the lambdas only store a pointer to a table-name constant,
    // which cannot throw.
    connect(DBG_SD3_Mapping->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this] { m_sd3SearchTable = &db::kFieldMapping; });
}

void FieldMappingPage::Button1Click()
{
    // The lambda only checks the typed text. RebuildFieldMapping asks both questions and the
    // password itself, and its result is ignored because it reopens the component on its own.
    calcimport::RebuildFieldMapping(m_session,
                                    [this](const QString& typed) { return CheckAdminPassword(m_session, typed); });
}

void FieldMappingPage::upDateFieldMappingClick()
{
    // The list of added names is not needed here, since UpdateFieldMapping shows its own message
    // for each addition.
    calcimport::UpdateFieldMapping(m_session);
}

void FieldMappingPage::assignBtnClick()
{
    calcimport::AssignDatKey(m_session);
}

void FieldMappingPage::Button29Click()
{
    calcimport::AssignAudKey(m_session);
}

void FieldMappingPage::Button37Click()
{
    calcimport::AssignSd3Key(m_session);
}

void FieldMappingPage::DBGrid11CellClick(QTableView* grid, int column)
{
    calcimport::MappingCellClicked(m_session, fieldOf(grid, column));
}

// This is connected only in the AudaTex part, so Label292 and SuchEditFeld4 exist whenever it
// runs. For example, clicking column 1 of DBGrid7 sets QuickSearchColumn to `FeldnameAuda` and
// labels the search edit with that column's header text.
void FieldMappingPage::DBGrid65TitleClick(QTableView* grid, int column)
{
    m_session.search.QuickSearchColumn = fieldOf(grid, column);
    Label292->setText(grid->model()->headerData(column, Qt::Horizontal).toString());
    Label292->show();
    SuchEditFeld4->show();
    SuchEditFeld4->setFocus();
}

void FieldMappingPage::SuchEditFeld4Change()
{
    // FilterImpDatFelder returns false for an empty text because the filter is then off. Clearing
    // the edit therefore hides it again, while a non-empty text leaves it shown even when no
    // filter results.
    if (!calcimport::FilterImpDatFelder(m_session, m_session.search.QuickSearchColumn, SuchEditFeld4->text())
        && SuchEditFeld4->text().isEmpty()) {
        // A title click shows them again.
        SuchEditFeld4->hide();
        Label292->hide();
    }
}

void FieldMappingPage::SuchEditFeld5Change()
{
    // The table defaults to `kCalcImportFields` and follows the last SD3 title click. The column
    // is shared with the AudaTex search, so a column that the chosen table lacks makes
    // FilterImpDatFelder throw DbError.
    calcimport::FilterImpDatFelder(m_session, m_session.search.QuickSearchColumn, SuchEditFeld5->text(),
                                   *m_sd3SearchTable);
}

}  // namespace zav::calcimport
