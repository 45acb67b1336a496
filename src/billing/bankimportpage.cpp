/*
 * Builds the bank tabs: statement import, field assignment, import settings, CSV import, booking
 * recognition, outgoing invoices and bank bookings. Buttons, spins and grids are tied through
 * ui::connectGuarded to the chain functions of bankimport.h and to the other billing pages, with
 * the page's dialogs passed along. The CSV tab keeps state on the page: the loaded text
 * (m_csvText), its undecoded lines (m_csvUndecoded) and the last parsed grid (m_csvGrid). Loading,
 * reparsing, setting field names and creating bookings all read that state, so a file must be
 * loaded before the other CSV steps show anything. BuildBankPages puts the page into the host's
 * "TBS_Rechnungspruefung" page and registers the two list pages with the hooks.
 */
#include "billing/bankimportpage.h"

#include "billing/accountassignment.h"
#include "billing/bankbookingspage.h"
#include "billing/bankimport.h"
#include "billing/invoicepage.h"
#include "billing/outgoinginvoicespage.h"
#include "billing/statementcheck.h"
#include "core/session.h"
#include "documents/invoicedocument.h"
#include "platform/db/table.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"
#include "platform/ui/pagehost.h"
#include "platform/ui/tablemodel.h"
#include "platform/ui/widgets.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zav::billing {

namespace {

// Statement lines on red once booked (`Mark`), on green while unbooked; on
// the dark green in white letters, which black ones are hard to read on.
class MarkColourDelegate final : public QStyledItemDelegate {
public:
    // Holds a reference to the session table, not a copy, so that table must outlive the view the
    // delegate paints.
    MarkColourDelegate(db::Table& table, QObject* parent) : QStyledItemDelegate(parent), m_table(table) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The field is looked up on every paint. A table without a `Mark` field gives -1, so every
        // row counts as unbooked and is painted green.
        const int mark = m_table.fieldIndex(QStringLiteral("Mark"));
        // The view's row number is used as the table row, so the colour is only right while the
        // model shows the table's rows in the table's own order.
        const bool booked = mark >= 0 && m_table.valueAt(index.row(), mark).toBool();
        painter->fillRect(option.rect, booked ? QColor(255, 0, 0) : QColor(0, 128, 0));
        // A copy of the style option, so only this cell's text colour changes and the option
        // passed in stays as it was.
        QStyleOptionViewItem letters(option);
        if (!booked)
            letters.palette.setColor(QPalette::Text, Qt::white);
        QStyledItemDelegate::paint(painter, letters, index);
    }

private:
    db::Table& m_table;
};

// Line numbers start at 1, and the spin allows up to 10000.
QSpinBox* lineSpin(const QString& name, QWidget* parent)
{
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(name);
    spin->setRange(1, 10000);
    spin->setValue(1);
    return spin;
}

// Adds an empty named page to `control` with `caption` as its tab text and returns it, ready for a
// layout.
QWidget* tab(QTabWidget* control, const QString& name, const QString& caption)
{
    auto* page = new QWidget(control);
    page->setObjectName(name);
    control->addTab(page, caption);
    return page;
}

// Shows `rows` in `grid` with at least `columns` columns.
void fillStringGrid(QTableWidget* grid, const QVector<QStringList>& rows, int columns)
{
    // clear() drops all items and header texts first. A row shorter than the others leaves empty
    // cells behind it.
    grid->clear();
    grid->setRowCount(int(rows.size()));
    grid->setColumnCount(columns);
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size(); ++c)
            grid->setItem(r, c, new QTableWidgetItem(rows[r][c]));
    }
}

QLabel* label(const QString& text, QWidget* parent)
{
    return new QLabel(text, parent);
}

}  // namespace

// Tabs appear in the order they are added: import, assignment, settings, CSV, recognition,
// invoices, bookings. The first one added becomes current.
BankImportPage::BankImportPage(core::Session& session, ui::Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), m_session(session), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("BankImportPage"));
    PageControl5 = new QTabWidget(this);
    PageControl5->setObjectName(QStringLiteral("PageControl5"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PageControl5);
    // The invoice number edit gets the tab widget as parent but is not in any layout.
    DBEdit189 = AddInvoiceNumberEdit(QStringLiteral("DBEdit189"), session, dialogs, PageControl5);
    buildImportTab();
    buildAssignmentTab();
    buildSettingsTab();
    buildCsvTab();
    buildRecognitionTab();
    TabSheet24 = tab(PageControl5, QStringLiteral("TabSheet24"), QStringLiteral("Ausgangsrechnungen"));
    invoicesPage = new OutgoingInvoicesPage(m_session, m_dialogs, TabSheet24);
    auto* invoicesLayout = new QVBoxLayout(TabSheet24);
    invoicesLayout->addWidget(invoicesPage);
    Lexware_Buchungen = tab(PageControl5, QStringLiteral("Lexware_Buchungen"), QStringLiteral("Bankbuchungen"));
    ZTypKorrektur = ui::MakeButton(QStringLiteral("ZTypKorrektur"), QStringLiteral("ZTypK"), Lexware_Buchungen);
    bookingsPage = new BankBookingsPage(m_session, m_dialogs, Lexware_Buchungen);
    auto* bookingsLayout = new QVBoxLayout(Lexware_Buchungen);
    bookingsLayout->addWidget(ZTypKorrektur, 0, Qt::AlignLeft | Qt::AlignTop);
    bookingsLayout->addWidget(bookingsPage, 1);
    // The button above the bookings list runs the check of the statement against the bookings.
    ui::connectGuarded(ZTypKorrektur, &QPushButton::clicked, this, m_dialogs,
                       [this] { CheckStatementAgainstBookings(m_session); });

    // Connected after every tab exists. Adding the first tab makes it current before this
    // connection is there, so TabSheet22Show does not run at construction, only on a later switch
    // to that tab.
    ui::connectGuarded(PageControl5, &QTabWidget::currentChanged, this, m_dialogs, [this](int index) {
        if (PageControl5->widget(index) == TabSheet22)
            TabSheet22Show();
        else if (PageControl5->widget(index) == Lexware_Buchungen)
            bookingsPage->shown();
    });
}

// Wrapper over BankTableGrid with this page as parent.
QTableView* BankImportPage::grid(const QString& name, const db::TableName& table,
                                     const QList<QPair<QString, QString>>& columns, bool editable)
{
    return BankTableGrid(m_session, m_dialogs, name, table, columns, editable, this);
}

// The model wraps the session table and gets the dialogs for its own messages. An empty column
// list skips setColumns, so the model keeps the columns it has by default.
QTableView* BankTableGrid(core::Session& session, ui::Dialogs& dialogs, const QString& name, const db::TableName& table,
                          const QList<QPair<QString, QString>>& columns, bool editable, QWidget* parent)
{
    auto* view = new QTableView(parent);
    view->setObjectName(name);
    auto* model = new ui::TableModel(session.table(table), dialogs, view);
    QList<ui::TableModel::Column> shown;
    for (const auto& [field, title] : columns)
        shown.append({field, title});
    if (!shown.isEmpty())
        model->setColumns(shown);
    model->bindSelection(view);
    // Read-only grids lose every edit trigger. Editable ones keep the view's default triggers.
    if (!editable)
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return view;
}

// The lasting lines and the scratch lines share one place. showReadLines keeps exactly one of the
// two grids visible, and the scratch grid starts hidden.
void BankImportPage::buildImportTab()
{
    TabSheet22 = tab(PageControl5, QStringLiteral("TabSheet22"), QStringLiteral("Import Bankauszug"));
    DBG_Bankauszug_Text = grid(QStringLiteral("DBG_Bankauszug_Text"), db::kStatementLines,
                               {{"Zeilennr", ""}, {"Zeilentext2", "Zeile"}}, false);
    // The delegate is handed the same table the grid's model shows, so its `Mark` lookup matches
    // the painted rows.
    DBG_Bankauszug_Text->setItemDelegate(
        new MarkColourDelegate(m_session.table(db::kStatementLines), DBG_Bankauszug_Text));
    DBG_Bankauszug_tmp = grid(QStringLiteral("DBG_Bankauszug_tmp"), db::kStatementScratch,
                              {{"id", "Nr."},
                               {"Zeilennr", ""},
                               {"Zeilentext", ""},
                               {"Mark", "Gebucht"},
                               {"ToTransfer", "Übernehmen"},
                               {"Zeilentext2", "Zeile (gekürzt)"}},
                              false);
    DBG_Bankauszug_tmp->hide();
    ImpBeginLine = lineSpin(QStringLiteral("ImpBeginLine"), TabSheet22);
    ImpEndLine = lineSpin(QStringLiteral("ImpEndLine"), TabSheet22);
    LexImport = ui::MakeButton(QStringLiteral("LexImport"), QStringLiteral("Import"), TabSheet22);
    Del_Account = ui::MakeButton(QStringLiteral("Del_Account"), QStringLiteral("Bankauszug löschen"), TabSheet22);
    BTN_AccountSave = ui::MakeButton(QStringLiteral("BTN_AccountSave"), QStringLiteral("Daten übernehmen"), TabSheet22);
    BT_AccountImport =
        ui::MakeButton(QStringLiteral("BT_AccountImport"), QStringLiteral("Bankauszug importieren"), TabSheet22);

    auto* controls = new QGridLayout;
    controls->addWidget(label(QStringLiteral("Import beginnen in Zeile "), TabSheet22), 0, 0);
    controls->addWidget(ImpBeginLine, 0, 1);
    controls->addWidget(label(QStringLiteral("Import endet nach Zeile "), TabSheet22), 1, 0);
    controls->addWidget(ImpEndLine, 1, 1);
    controls->addWidget(BT_AccountImport, 0, 2);
    controls->addWidget(BTN_AccountSave, 1, 2);
    controls->addWidget(LexImport, 0, 3);
    controls->addWidget(Del_Account, 1, 3);
    controls->setColumnStretch(4, 1);
    auto* layout = new QVBoxLayout(TabSheet22);
    layout->addLayout(controls);
    layout->addWidget(DBG_Bankauszug_Text, 1);
    layout->addWidget(DBG_Bankauszug_tmp, 1);

    // Runs reading, take-over and import in one go, then shows the lasting lines and switches to
    // the bank bookings tab. The import starts at the begin line spin.
    ui::connectGuarded(BT_AccountImport, &QPushButton::clicked, this, m_dialogs, [this] {
        ImportBankStatement(m_session, ImpBeginLine->value());
        showReadLines(false);
        PageControl5->setCurrentWidget(Lexware_Buchungen);
    });
    // After the take-over the scratch table is empty, so the grid switches back to the lasting
    // lines.
    ui::connectGuarded(BTN_AccountSave, &QPushButton::clicked, this, m_dialogs, [this] {
        TakeOverStatementLines(m_session);
        showReadLines(false);
    });
    // Only the begin line reaches the import. The end line spin only limits the range shown.
    ui::connectGuarded(LexImport, &QPushButton::clicked, this, m_dialogs,
                       [this] { ImportStatementBookings(m_session, ImpBeginLine->value()); });
    ui::connectGuarded(Del_Account, &QPushButton::clicked, this, m_dialogs,
                       [this] { DeleteStatementLines(m_session); });
    ui::connectGuarded(DBG_Bankauszug_Text, &QTableView::doubleClicked, this, m_dialogs,
                       [this] { ReleaseStatementLine(m_session); });
    // Either spin re-shows the read lines from begin to end. A begin above the end is passed on
    // unchanged.
    for (QSpinBox* spin : {ImpBeginLine, ImpEndLine}) {
        ui::connectGuarded(spin, &QSpinBox::valueChanged, this, m_dialogs, [this] {
            ShowReadLineRange(m_session, ImpBeginLine->value(), ImpEndLine->value());
        });
    }
}

// Mapping rows (`FieldmappingLexware`) sit beside the statement's column names. A double click on
// a name assigns it to the current mapping row.
void BankImportPage::buildAssignmentTab()
{
    TabSheet23 = tab(PageControl5, QStringLiteral("TabSheet23"), QStringLiteral("Felder-Zuordnung"));
    FelderLexware = grid(QStringLiteral("FelderLexware"), db::kStatementFieldMapping,
                         {{"FeldName", "Buchungsfeld"}, {"Feldzuordnung", ""}, {"Wertzuordnung", ""}}, true);
    FelderBankauszug = grid(QStringLiteral("FelderBankauszug"), db::kStatementFields,
                            {{"FeldName", "Feld im Bankauszug"}, {"Feldwert", ""}}, false);
    EditDistance = ui::MakeButton(QStringLiteral("EditDistance"), QStringLiteral("EditDistance"), TabSheet23);
    auto* layout = new QGridLayout(TabSheet23);
    layout->addWidget(
        label(QStringLiteral("Legen Sie fest, welche Felder aus Ihrem Bankauszug importiert werden sollen."),
              TabSheet23),
        0, 0, 1, 2);
    layout->addWidget(label(QStringLiteral("Bankbuchungen "), TabSheet23), 1, 0);
    layout->addWidget(label(QStringLiteral("Felder Bankauszug "), TabSheet23), 1, 1);
    layout->addWidget(FelderLexware, 2, 0);
    layout->addWidget(FelderBankauszug, 2, 1);
    layout->addWidget(EditDistance, 3, 0, Qt::AlignLeft);
    ui::connectGuarded(FelderBankauszug, &QTableView::doubleClicked, this, m_dialogs,
                       [this] { AssignStatementField(m_session); });
    ui::connectGuarded(EditDistance, &QPushButton::clicked, this, m_dialogs,
                       [this] { ShowEditDistanceSample(m_session); });
}

// The three steps in order: read a statement, choose the line that holds the field names, read
// that line's fields as column names.
void BankImportPage::buildSettingsTab()
{
    TabSheet32 = tab(PageControl5, QStringLiteral("TabSheet32"), QStringLiteral("Import Einstellungen"));
    BitBtn24 = ui::MakeButton(QStringLiteral("BitBtn24"), QStringLiteral("Bankauszug lesen"), TabSheet32);
    ED_LineAccountFieldNames = lineSpin(QStringLiteral("ED_LineAccountFieldNames"), TabSheet32);
    BT_NewAccountFieldNames =
        ui::MakeButton(QStringLiteral("BT_NewAccountFieldNames"), QStringLiteral("Neue Bankauszug Feldnamen lesen"), TabSheet32);
    DBGrid42 = grid(QStringLiteral("DBGrid42"), db::kStatementScratch, {{"Zeilennr", ""}, {"Zeilentext2", "Zeile"}},
                    false);
    DBGrid43 = grid(QStringLiteral("DBGrid43"), db::kStatementFields, {{"FeldName", "Feld im Bankauszug"}}, false);
    BBT_ImportFelder = ui::MakeButton(QStringLiteral("BBT_ImportFelder"), QStringLiteral(">>"), TabSheet32);
    auto* steps = new QHBoxLayout;
    steps->addWidget(label(QStringLiteral("1."), TabSheet32));
    steps->addWidget(BitBtn24);
    steps->addWidget(label(QStringLiteral("2. Zeile mit Feldnamen auswählen"), TabSheet32));
    steps->addWidget(ED_LineAccountFieldNames);
    steps->addWidget(label(QStringLiteral("3."), TabSheet32));
    steps->addWidget(BT_NewAccountFieldNames);
    steps->addStretch(1);
    auto* grids = new QHBoxLayout;
    grids->addWidget(DBGrid42, 3);
    grids->addWidget(BBT_ImportFelder);
    grids->addWidget(DBGrid43, 1);
    auto* layout = new QVBoxLayout(TabSheet32);
    layout->addLayout(steps);
    layout->addLayout(grids, 1);
    // ReadAccount gives no value when the dialog was cancelled; then the lasting lines stay
    // visible.
    ui::connectGuarded(BitBtn24, &QPushButton::clicked, this, m_dialogs, [this] {
        if (ReadAccount(m_session))
            showReadLines(true);
    });
    // Each step of the spin shows the chosen read line at once. Only the button reads its fields.
    ui::connectGuarded(ED_LineAccountFieldNames, &QSpinBox::valueChanged, this, m_dialogs,
                       [this](int line) { ShowReadLine(m_session, line); });
    ui::connectGuarded(BT_NewAccountFieldNames, &QPushButton::clicked, this, m_dialogs,
                       [this] { NewStatementFieldNames(m_session, ED_LineAccountFieldNames->value()); });
    // Both the double click and the ">>" button assign the current statement column name.
    for (QTableView* view : {DBGrid43}) {
        ui::connectGuarded(view, &QTableView::doubleClicked, this, m_dialogs,
                           [this] { AssignStatementField(m_session); });
    }
    ui::connectGuarded(BBT_ImportFelder, &QPushButton::clicked, this, m_dialogs,
                       [this] { AssignStatementField(m_session); });
}

// Four inner tabs run one after another: open a file, set delimiter and qualifier, assign fields,
// create bookings. Each step moves on only through its button.
void BankImportPage::buildCsvTab()
{
    TBS_CVS_Import = tab(PageControl5, QStringLiteral("TBS_CVS_Import"), QStringLiteral("CVS Import Einstellungen"));
    PC_CSVFileRead = new QTabWidget(TBS_CVS_Import);
    PC_CSVFileRead->setObjectName(QStringLiteral("PC_CSVFileRead"));
    (new QVBoxLayout(TBS_CVS_Import))->addWidget(PC_CSVFileRead);

    TBS_LoadCSV1 = tab(PC_CSVFileRead, QStringLiteral("TBS_LoadCSV1"), QStringLiteral("Datei öffnen"));
    LoadCSV = ui::MakeButton(QStringLiteral("LoadCSV"), QStringLiteral("CSV-Datei öffnen"), TBS_LoadCSV1);
    LB_CsvFileName = label(QString(), TBS_LoadCSV1);
    LB_CsvFileName->setObjectName(QStringLiteral("LB_CsvFileName"));
    StringGrid2 = new QTableWidget(TBS_LoadCSV1);
    StringGrid2->setObjectName(QStringLiteral("StringGrid2"));
    StringGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* load = new QVBoxLayout(TBS_LoadCSV1);
    load->addWidget(LoadCSV, 0, Qt::AlignLeft);
    load->addWidget(LB_CsvFileName);
    load->addWidget(StringGrid2, 1);

    TBS_ConfCSV = tab(PC_CSVFileRead, QStringLiteral("TBS_ConfCSV"), QStringLiteral("CSV einstellen"));
    auto box = [this](const QString& name, const QString& caption) {
        auto* b = new QCheckBox(caption, TBS_ConfCSV);
        b->setObjectName(name);
        return b;
    };
    CB_CSV_DelimiterSemikolon = box(QStringLiteral("CB_CSV_DelimiterSemikolon"), QStringLiteral("Semikolon"));
    CB_CSV_DelimiterTab = box(QStringLiteral("CB_CSV_DelimiterTab"), QStringLiteral("Tabstopp"));
    CB_CSV_DelimiterBlank = box(QStringLiteral("CB_CSV_DelimiterBlank"), QStringLiteral("Leerzeichen"));
    CB_CSV_DelimiterKomma = box(QStringLiteral("CB_CSV_DelimiterKomma"), QStringLiteral("Komma"));
    CB_CSV_DelimiterOther = box(QStringLiteral("CB_CSV_DelimiterOther"), QStringLiteral("Andere"));
    ED_CSV_DelimiterOther = new QLineEdit(TBS_ConfCSV);
    ED_CSV_DelimiterOther->setObjectName(QStringLiteral("ED_CSV_DelimiterOther"));
    CB_CSV_Textqualifier = box(QStringLiteral("CB_CSV_Textqualifier"), QStringLiteral("Textqualifizierer"));
    // The text qualifier defaults to a double quote but is used only while its box is checked.
    ED_CSV_TextQualifier = new QLineEdit(QStringLiteral("\""), TBS_ConfCSV);
    ED_CSV_TextQualifier->setObjectName(QStringLiteral("ED_CSV_TextQualifier"));
    // The field-name line counts from 0, unlike the line spins of the other tabs, which start at
    // 1.
    UpDown13 = new QSpinBox(TBS_ConfCSV);
    UpDown13->setObjectName(QStringLiteral("UpDown13"));
    UpDown13->setRange(0, 100);
    UpDown13->setToolTip(QStringLiteral("Die Zeile der Datei, in der die Feldnamen stehen; die erste Zeile ist 0."));
    Label325 = label(QStringLiteral("0"), TBS_ConfCSV);
    Label325->setObjectName(QStringLiteral("Label325"));
    BBT_CSV_FieldSet = ui::MakeButton(QStringLiteral("BBT_CSV_FieldSet"), QStringLiteral("CSV Feldnamen setzen"), TBS_ConfCSV);
    BBT_CSVGoStep1 = ui::MakeButton(QStringLiteral("BBT_CSVGoStep1"), QStringLiteral("Weiter"), TBS_ConfCSV);
    // "Weiter" stays hidden until field names have been set from the grid.
    BBT_CSVGoStep1->hide();
    auto* conf = new QGridLayout(TBS_ConfCSV);
    int row = 0;
    for (QCheckBox* b : {CB_CSV_DelimiterSemikolon, CB_CSV_DelimiterTab, CB_CSV_DelimiterBlank, CB_CSV_DelimiterKomma})
        conf->addWidget(b, row++, 0);
    conf->addWidget(CB_CSV_DelimiterOther, row, 0);
    conf->addWidget(ED_CSV_DelimiterOther, row++, 1);
    conf->addWidget(CB_CSV_Textqualifier, row, 0);
    conf->addWidget(ED_CSV_TextQualifier, row++, 1);
    conf->addWidget(label(QStringLiteral("Zeile Feldnamen"), TBS_ConfCSV), row, 0);
    conf->addWidget(UpDown13, row, 1);
    conf->addWidget(Label325, row++, 2);
    conf->addWidget(BBT_CSV_FieldSet, row, 0);
    conf->addWidget(BBT_CSVGoStep1, row++, 1);
    conf->setRowStretch(row, 1);
    conf->setColumnStretch(3, 1);

    TBS_CSVFieldAssign = tab(PC_CSVFileRead, QStringLiteral("TBS_CSVFieldAssign"), QStringLiteral("CSV Felder bestimmen"));
    DBGrid46 = grid(QStringLiteral("DBGrid46"), db::kStatementFields, {{"FeldName", "Feld im Bankauszug"}, {"Feldwert", ""}},
                    false);
    DBGrid61 = grid(QStringLiteral("DBGrid61"), db::kStatementFieldMapping,
                    {{"FeldName", "Buchungsfeld"}, {"Feldzuordnung", ""}, {"Wertzuordnung", ""}}, true);
    BitBtn26 = ui::MakeButton(QStringLiteral("BitBtn26"), QStringLiteral(">>"), TBS_CSVFieldAssign);
    auto* assign = new QHBoxLayout(TBS_CSVFieldAssign);
    assign->addWidget(DBGrid46, 1);
    assign->addWidget(BitBtn26);
    assign->addWidget(DBGrid61, 2);

    TabSheet10 = tab(PC_CSVFileRead, QStringLiteral("TabSheet10"), QStringLiteral("TabSheet10"));
    StringGrid3 = new QTableWidget(TabSheet10);
    StringGrid3->setObjectName(QStringLiteral("StringGrid3"));
    StringGrid3->setEditTriggers(QAbstractItemView::NoEditTriggers);
    BitBtn51 = ui::MakeButton(QStringLiteral("BitBtn51"), QStringLiteral("Buchungen erzeugen"), TabSheet10);
    auto* bookings = new QVBoxLayout(TabSheet10);
    bookings->addWidget(BitBtn51, 0, Qt::AlignLeft);
    bookings->addWidget(StringGrid3, 1);

    // The old grid contents are cleared even when the dialog is then cancelled.
    ui::connectGuarded(LoadCSV, &QPushButton::clicked, this, m_dialogs, [this] {
        StringGrid2->clearContents();
        const QString path = m_dialogs.openFile(QStringLiteral("CSV-Datei öffnen"), m_session.DbDir,
                                                QStringLiteral("CSV Datei (*.csv *.CSV)"));
        // An empty path means the dialog was cancelled.
        if (path.isEmpty())
            return;
        // On a failed read the label keeps its old text, and reparseCsv keeps treating the
        // previous file as loaded.
        if (!ReadStatementFile(m_session, path, m_csvText, &m_csvUndecoded))
            return;
        // A non-empty label is what reparseCsv checks for a loaded file, so it is set only after a
        // successful read.
        LB_CsvFileName->setText(path);
        // The first view comes from ReadCsvGrid on the raw text, before any delimiter box is
        // involved.
        showCsvGrid(ReadCsvGrid(m_csvText));
        BBT_CSV_FieldSet->show();
        BBT_CSVGoStep1->hide();
        PC_CSVFileRead->setCurrentWidget(TBS_ConfCSV);
    });
    // Each delimiter box passes itself, so delimiterClicked knows which one changed.
    for (QCheckBox* b : {CB_CSV_DelimiterSemikolon, CB_CSV_DelimiterTab, CB_CSV_DelimiterBlank, CB_CSV_DelimiterKomma,
                         CB_CSV_DelimiterOther}) {
        ui::connectGuarded(b, &QCheckBox::clicked, this, m_dialogs, [this, b] { delimiterClicked(b); });
    }
    ui::connectGuarded(CB_CSV_Textqualifier, &QCheckBox::clicked, this, m_dialogs, [this] { reparseCsv(); });
    // The label mirrors the spin value, and the grid is parsed again with the new field-name line.
    ui::connectGuarded(UpDown13, &QSpinBox::valueChanged, this, m_dialogs, [this](int value) {
        Label325->setText(QString::number(value));
        reparseCsv();
    });
    // The field names come from the last parsed grid and the chosen line, so the delimiter has to
    // be right before this button is pressed.
    ui::connectGuarded(BBT_CSV_FieldSet, &QPushButton::clicked, this, m_dialogs, [this] {
        SetCsvFieldNames(m_session, m_csvGrid, UpDown13->value());
        BBT_CSVGoStep1->show();
    });
    ui::connectGuarded(BBT_CSVGoStep1, &QPushButton::clicked, this, m_dialogs,
                       [this] { PC_CSVFileRead->setCurrentWidget(TBS_CSVFieldAssign); });
    for (QTableView* view : {DBGrid46}) {
        ui::connectGuarded(view, &QTableView::doubleClicked, this, m_dialogs,
                           [this] { AssignStatementField(m_session); });
    }
    ui::connectGuarded(BitBtn26, &QPushButton::clicked, this, m_dialogs, [this] { AssignStatementField(m_session); });
    // Bookings are built from the parsed grid, the field-name line, the file path shown in the
    // label and the undecoded lines of the read.
    ui::connectGuarded(BitBtn51, &QPushButton::clicked, this, m_dialogs, [this] {
        const CsvImportResult result =
            BookingsFromCsvGrid(m_session, m_csvGrid, UpDown13->value(), LB_CsvFileName->text(), m_csvUndecoded);
        // The result grid's width is taken from its first row. An empty result gives 0 columns.
        fillStringGrid(StringGrid3, result.bookingGrid,
                       result.bookingGrid.isEmpty() ? 0 : int(result.bookingGrid.first().size()));
    });
}

// Booking types are on the left, and on the right their recognition words, which the two buttons
// add and remove.
void BankImportPage::buildRecognitionTab()
{
    TabSheet2 = tab(PageControl5, QStringLiteral("TabSheet2"), QStringLiteral("Buchungserkennung"));
    DBGrid13 = grid(QStringLiteral("DBGrid13"), db::kBookingPatterns,
                    {{"Verwendungszweck", ""},
                     {"Sollkonto", ""},
                     {"Habenkonto", ""},
                     {"Steuerschluessel", "St.Schl."},
                     {"Kostenstelle 1", "KS1"},
                     {"Kostenstelle 2", "KS2"},
                     {QString::fromUtf8("Währung"), QString::fromUtf8("Währ")}},
                    true);
    DBGrid14 = grid(QStringLiteral("DBGrid14"), db::kBookingPatternWords, {{"Kriterium", ""}}, true);
    Button3 = ui::MakeButton(QStringLiteral("Button3"), QStringLiteral("Kriterium hnzufügen"), TabSheet2);
    Button12 = ui::MakeButton(QStringLiteral("Button12"), QStringLiteral("Kriterium löschen"), TabSheet2);
    auto* layout = new QGridLayout(TabSheet2);
    layout->addWidget(label(QStringLiteral("Buchungstypen"), TabSheet2), 0, 0);
    layout->addWidget(label(QStringLiteral("Erkennungskriteren"), TabSheet2), 0, 1);
    layout->addWidget(DBGrid13, 1, 0);
    layout->addWidget(DBGrid14, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button3);
    buttons->addWidget(Button12);
    buttons->addStretch(1);
    layout->addLayout(buttons, 2, 1);
    layout->setColumnStretch(0, 3);
    layout->setColumnStretch(1, 1);
    ui::connectGuarded(Button3, &QPushButton::clicked, this, m_dialogs, [this] { AddRecognitionWord(m_session); });
    ui::connectGuarded(Button12, &QPushButton::clicked, this, m_dialogs, [this] { RemoveRecognitionWord(m_session); });
}

// The statement line table is shared with other grids. Showing the import tab removes any filter
// and sorts by `id`, so every line appears in stored order.
void BankImportPage::TabSheet22Show()
{
    db::Table& lines = m_session.table(db::kStatementLines);
    lines.setFiltered(false);
    lines.setSort(QStringLiteral("id"));
}

// `true` shows the scratch lines of a reading run, `false` the lasting statement lines.
void BankImportPage::showReadLines(bool shown)
{
    DBG_Bankauszug_tmp->setVisible(shown);
    DBG_Bankauszug_Text->setVisible(!shown);
}

// The boxes act like radio buttons but may all be unchecked. Unchecking a box leaves the others
// alone and reparses with no delimiter chosen.
void BankImportPage::delimiterClicked(QCheckBox* box)
{
    // "Other" without a character is refused. setChecked does not emit clicked, so unchecking here
    // does not call this method again.
    if (box == CB_CSV_DelimiterOther && box->isChecked() && ED_CSV_DelimiterOther->text().isEmpty()) {
        m_dialogs.message(kNoOtherDelimiter, QString());
        box->setChecked(false);
        return;
    }
    // Checking a box unchecks the other four, so at most one box stays checked.
    if (box->isChecked()) {
        for (QCheckBox* other : {CB_CSV_DelimiterSemikolon, CB_CSV_DelimiterTab, CB_CSV_DelimiterBlank,
                                 CB_CSV_DelimiterKomma, CB_CSV_DelimiterOther}) {
            if (other != box)
                other->setChecked(false);
        }
    }
    reparseCsv();
}

// Does nothing until a file has been loaded successfully, which the file name label shows.
void BankImportPage::reparseCsv()
{
    if (LB_CsvFileName->text().isEmpty())
        return;
    CsvDelimiter chosen = CsvDelimiter::None;
    const QList<QPair<QCheckBox*, CsvDelimiter>> boxes{{CB_CSV_DelimiterSemikolon, CsvDelimiter::Semicolon},
                                                      {CB_CSV_DelimiterTab, CsvDelimiter::Tab},
                                                      {CB_CSV_DelimiterBlank, CsvDelimiter::Blank},
                                                      {CB_CSV_DelimiterKomma, CsvDelimiter::Comma},
                                                      {CB_CSV_DelimiterOther, CsvDelimiter::Other}};
    // The last checked box wins. With delimiterClicked keeping at most one checked, that box is
    // the only one.
    for (const auto& [box, delimiter] : boxes) {
        if (box->isChecked())
            chosen = delimiter;
    }
    const QChar delimiter = CsvDelimiterChar(chosen, ED_CSV_DelimiterOther->text());
    // When no delimiter character comes out, for example with no box checked, the warning shows
    // and the grid keeps its previous contents.
    if (delimiter.isNull()) {
        m_dialogs.message(kNoDelimiter, QStringLiteral("CSV Import"), ui::Buttons::Ok, ui::Icon::Warning);
        return;
    }
    // Parses the stored text again with the delimiter, the qualifier text, whether the qualifier
    // is used, and the field-name line.
    showCsvGrid(ReparseCsvGrid(m_csvText, {delimiter, ED_CSV_TextQualifier->text(), CB_CSV_Textqualifier->isChecked(),
                                           UpDown13->value()}));
}

void BankImportPage::showCsvGrid(const CsvGrid& grid)
{
    // Kept for SetCsvFieldNames and BookingsFromCsvGrid, which read the grid as it was last shown.
    m_csvGrid = grid;
    // The grid only ever widens, also from one file to the next.
    fillStringGrid(StringGrid2, grid.rows, std::max(StringGrid2->columnCount(), grid.columns));
}

// Nothing is built when the host has no "TBS_Rechnungspruefung" page.
void BuildBankPages(ui::PageHost& host, ui::PageHooks& hooks)
{
    QWidget* page = host.page(QStringLiteral("TBS_Rechnungspruefung"));
    if (!page)
        return;
    auto* pages = new BankImportPage(host.session(), host.dialogs(), page);
    // A layout is created only if the host page has none, so an existing layout is reused.
    if (!page->layout())
        new QVBoxLayout(page);
    // Start-up fills none of these pages; the quick search serves the bookings page's two lists and the invoice list.
    page->layout()->addWidget(pages);
    pages->bookingsPage->registerWith(hooks);
    pages->invoicesPage->registerWith(hooks);
    // The bookkeeping invoice of the current report, told apart from the fee
    // invoice by the clicking button's name.
    QPushButton* invoice = pages->bookingsPage->BBT_Rng_Druck;
    // The lambda keeps `host` by reference, so the host must outlive the button. The button is
    // also the connection's context, so the connection ends when the button is deleted.
    ui::connectGuarded(invoice, &QPushButton::clicked, invoice, host.dialogs(), [&host] {
        documents::CallWord4InvoiceClick(host.session(), host.desktop(), documents::kBookkeepingInvoiceSender);
    });
}

}  // namespace zav::billing
