/*
 * Builds the configuration tab: a tab control with pages for the mail account, company data, Word
 * templates (user, auto and logo in a nested tab control), images, invoices and the DAT path. Each
 * page gets its own filtered `System` table, opened in the constructor and registered with the
 * session. Grids and field bindings show and edit those tables. The event filter watches Show
 * events on the host and on every page and passes that page's rows to ShowConfigPage; it also
 * screens key presses in the company grid. Button clicks and double-clicks reach the operations of
 * configuration.h through guarded connections.
 */
#include "configurationpage.h"

#include "app/configuration.h"
#include "core/mailsecrets.h"
#include "core/session.h"
#include "platform/db/table.h"
#include "platform/db/tablenames.h"
#include "platform/ui/fieldbinding.h"
#include "platform/ui/guard.h"
#include "platform/ui/tablemodel.h"
#include "platform/ui/widgets.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace zav::app {

using namespace zav::core;

namespace {

// What a password cell shows, whether a password is kept or not: nothing of it is read to paint.
const QString kPasswordMask = QStringLiteral("********");
// A custom role that MailAccountModel answers true for password cells and false for all others;
// SecretCellDelegate asks it, so the delegate needs no knowledge of the `Feld` column.
constexpr int kSecretRole = Qt::UserRole + 1;

// The mail account grid: `Label` and `WertText`, and `Feld` (hidden) to know
// the password rows. Their `WertText` cell shows a mask, starts empty when
// edited, and what is typed there goes to the secret store.
class MailAccountModel final : public ui::TableModel {
public:
    MailAccountModel(Session& session, db::Table& rows, QObject* parent)
        : TableModel(rows, session.dialogs(), parent), m_session(session)
    {
        // The order fixes the indexes: column 1 is the value cell that isSecret tests, and column
        // 2 is the `Feld` that feldOf reads and the constructor hides on DBGrid19.
        setColumns({{QStringLiteral("Label"), {}}, {QStringLiteral("WertText"), QStringLiteral("Wert")}, {QStringLiteral("Feld"), {}}});
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        // Non-password cells answer the secret role with an explicit false; every other role goes
        // to the base model.
        if (!isSecret(index))
            return role == kSecretRole ? QVariant(false) : TableModel::data(index, role);
        switch (role) {
        case Qt::DisplayRole:
            return kPasswordMask;
        case Qt::EditRole:
            // The editor opens blank, and setData ignores empty text, so opening and leaving a
            // password cell without typing keeps the stored password.
            return QString();
        case Qt::ToolTipRole:
            return QStringLiteral("Das Passwort wird im Schlüsselbund des Desktops gespeichert.");
        case kSecretRole:
            return true;
        default:
            return TableModel::data(index, role);
        }
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (!isSecret(index))
            return TableModel::setData(index, value, role);
        // An editor left empty keeps the password there is.
        const QString password = value.toString();
        // Roles other than EditRole are refused as well; the password never reaches
        // TableModel::setData, so the `System` row itself is not written.
        if (role != Qt::EditRole || password.isEmpty())
            return false;
        const QString feld = feldOf(index);
        // The row's `Feld` names which password is stored; the bool of ui::guard is what the view
        // receives as the edit's outcome.
        return ui::guard(m_session.dialogs(), [&] { StoreMailPassword(m_session, feld, password); });
    }

private:
    // Goes to the base data, not to this model's data, so the lookup never passes back through
    // isSecret.
    QString feldOf(const QModelIndex& index) const
    {
        return TableModel::data(index.siblingAtColumn(2), Qt::DisplayRole).toString();
    }
    bool isSecret(const QModelIndex& index) const
    {
        // Only the value cell of a password row is secret, e.g. the `Label` cell of that same row
        // shows normally; an invalid index is never secret.
        return index.isValid() && index.column() == 1 && IsMailPasswordField(feldOf(index));
    }

    Session& m_session;
};

// Typing into a password cell shows no characters.
class SecretCellDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        // Only line-edit editors are switched to Password echo, and only for cells the model marks
        // as secret; any other editor is returned as created.
        if (auto* edit = qobject_cast<QLineEdit*>(editor); edit && index.data(kSecretRole).toBool())
            edit->setEchoMode(QLineEdit::Password);
        return editor;
    }
};

// Stacks the buttons at the top; the trailing stretch keeps them from spreading down the column.
// The caller takes the layout by adding it.
QVBoxLayout* buttonColumn(std::initializer_list<QPushButton*> buttons)
{
    auto* column = new QVBoxLayout;
    for (QPushButton* b : buttons)
        column->addWidget(b);
    column->addStretch(1);
    return column;
}

}  // namespace

ConfigurationPage::~ConfigurationPage() = default;

ConfigurationPage::ConfigurationPage(Session& session, QWidget* host)
    : QWidget(host), m_session(session), m_host(host)
{
    setObjectName(QStringLiteral("ConfigurationPage"));
    ui::Dialogs& dialogs = m_session.dialogs();
    // Each page its own rows: what moves one (a save, a click) leaves the others.
    for (int i = 0; i < kConfigPageCount; ++i) {
        auto& table = m_rows[std::size_t(i)];
        table = std::make_unique<db::Table>(session.database(), db::kSystem.sql());
        table->setFilter(ConfigPageFilter(ConfigPage(i)));
        table->setFiltered(true);
        // Each table is handed to the session before it is opened.
        m_session.addPageTable(table.get());
        table->open();
    }

    PC_Konfiguration = new QTabWidget;
    PC_Konfiguration->setObjectName(QStringLiteral("PC_Konfiguration"));

    // Email-Account
    EmailAccount = addPage(PC_Konfiguration, QStringLiteral("EmailAccount"), QStringLiteral("Email-Account"));
    DBGrid19 = new QTableView;
    DBGrid19->setObjectName(QStringLiteral("DBGrid19"));
    // The model is parented to the grid and goes with it.
    auto* mailModel = new MailAccountModel(m_session, rows(ConfigPage::EmailAccount), DBGrid19);
    mailModel->bindSelection(DBGrid19);
    // `Feld` stays in the model for the password test but is not shown.
    DBGrid19->setColumnHidden(2, true);
    DBGrid19->setItemDelegate(new SecretCellDelegate(DBGrid19));
    BBT_ChangeEmailEntry = ui::MakeButton(QStringLiteral("BBT_ChangeEmailEntry"), QStringLiteral("Ändern"));
    auto* mailLayout = new QHBoxLayout(EmailAccount);
    mailLayout->addWidget(DBGrid19, 1);
    mailLayout->addLayout(buttonColumn({BBT_ChangeEmailEntry}));

    // Firmendaten
    Firmendaten = addPage(PC_Konfiguration, QStringLiteral("Firmendaten"), QStringLiteral("Firmendaten"));
    // The company grid is editable; its key presses go to eventFilter, where DBGrid45KeyDown can
    // refuse them.
    DBGrid45 = grid(ConfigPage::Firmendaten, QStringLiteral("DBGrid45"), {{QStringLiteral("Label"), {}}, {QStringLiteral("WertText"), QStringLiteral("Wert")}}, true);
    DBGrid45->installEventFilter(this);
    (new QVBoxLayout(Firmendaten))->addWidget(DBGrid45);

    // Word, with the user and automatic templates and the logo
    TBS_Word = addPage(PC_Konfiguration, QStringLiteral("TBS_Word"), QStringLiteral("Word"));
    PC_WinConf = new QTabWidget;
    PC_WinConf->setObjectName(QStringLiteral("PC_WinConf"));
    (new QVBoxLayout(TBS_Word))->addWidget(PC_WinConf);
    // Both template grids share these columns, with the value first.
    const QList<QPair<QString, QString>> templateColumns = {
        {QStringLiteral("WertText"), QStringLiteral("Wert")}, {QStringLiteral("Label"), {}}, {QStringLiteral("Beschreibung"), {}}};

    TBS_WordTemplate =
        addPage(PC_WinConf, QStringLiteral("TBS_WordTemplate"), QStringLiteral("Word Benutzer-Vorlagen"));
    // Read-only: template rows change only through the buttons.
    DBG_DateiVorlageWord = grid(ConfigPage::WordTemplate, QStringLiteral("DBG_DateiVorlageWord"), templateColumns, false);
    BBT_NewWordTemplate = ui::MakeButton(QStringLiteral("BBT_NewWordTemplate"), QStringLiteral("Vorlage Neu"));
    BBT_ModifyWordTemplate = ui::MakeButton(QStringLiteral("BBT_ModifyWordTemplate"), QStringLiteral("Vorlage ändern"));
    BBT_DeleteWordTemplate = ui::MakeButton(QStringLiteral("BBT_DeleteWordTemplate"), QStringLiteral("Vorlage löschen"));
    auto* userLayout = new QHBoxLayout(TBS_WordTemplate);
    userLayout->addWidget(DBG_DateiVorlageWord, 1);
    userLayout->addLayout(buttonColumn({BBT_NewWordTemplate, BBT_ModifyWordTemplate, BBT_DeleteWordTemplate}));

    TBS_WordAutoTemplate =
        addPage(PC_WinConf, QStringLiteral("TBS_WordAutoTemplate"), QStringLiteral("Word Auto -Vorlagen"));
    DBG_DateiVorlageWord_Auto = grid(ConfigPage::WordAutoTemplate, QStringLiteral("DBG_DateiVorlageWord_Auto"), templateColumns, false);
    BBT_NewAutoWordTemplate = ui::MakeButton(QStringLiteral("BBT_NewAutoWordTemplate"), QStringLiteral("Vorlage Neu"));
    BBT_ModifyAutoWordTemplate =
        ui::MakeButton(QStringLiteral("BBT_ModifyAutoWordTemplate"), QStringLiteral("Vorlage ändern"));
    BBT_DeleteAutoWordTemplate =
        ui::MakeButton(QStringLiteral("BBT_DeleteAutoWordTemplate"), QStringLiteral("Vorlage löschen"));
    auto* autoLayout = new QHBoxLayout(TBS_WordAutoTemplate);
    autoLayout->addWidget(DBG_DateiVorlageWord_Auto, 1);
    autoLayout->addLayout(
        buttonColumn({BBT_NewAutoWordTemplate, BBT_ModifyAutoWordTemplate, BBT_DeleteAutoWordTemplate}));

    TabSheet33 = addPage(PC_WinConf, QStringLiteral("TabSheet33"), QStringLiteral("Logo"));
    DBMemo32 = new QPlainTextEdit;
    DBMemo32->setObjectName(QStringLiteral("DBMemo32"));
    DBMemo32->setMaximumHeight(80);
    // The memo edits `WertMemo` of the logo rows.
    new ui::FieldBinding(rows(ConfigPage::Logo), QStringLiteral("WertMemo"), DBMemo32, dialogs);
    Image_Logo = new QLabel;
    Image_Logo->setObjectName(QStringLiteral("Image_Logo"));
    Image_Logo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image_Logo->setMinimumSize(200, 100);
    SetLogoFile = ui::MakeButton(QStringLiteral("SetLogoFile"), QStringLiteral("Logo"));
    auto* logoLeft = new QVBoxLayout;
    logoLeft->addWidget(DBMemo32);
    logoLeft->addWidget(Image_Logo, 1);
    auto* logoLayout = new QHBoxLayout(TabSheet33);
    logoLayout->addLayout(logoLeft, 1);
    logoLayout->addLayout(buttonColumn({SetLogoFile}));

    // Bilder, Rechnungen, DAT
    TabSheet36 = addPage(PC_Konfiguration, QStringLiteral("TabSheet36"), QStringLiteral("Bilder"));
    // The images and invoice pages show the integer value column.
    const QList<QPair<QString, QString>> numberColumns = {
        {QStringLiteral("Label"), {}}, {QStringLiteral("WertInteger"), QStringLiteral("Wert")}, {QStringLiteral("Beschreibung"), {}}};
    DBGrid48 = grid(ConfigPage::Bilder, QStringLiteral("DBGrid48"), numberColumns, true);
    (new QVBoxLayout(TabSheet36))->addWidget(DBGrid48);

    TBS_Konfiguration_Rechnungen =
        addPage(PC_Konfiguration, QStringLiteral("TBS_Konfiguration_Rechnungen"), QStringLiteral("Rechnungen"));
    DBGrid55 = grid(ConfigPage::Rechnungen, QStringLiteral("DBGrid55"), numberColumns, true);
    (new QVBoxLayout(TBS_Konfiguration_Rechnungen))->addWidget(DBGrid55);

    TBS_DAT_PATH = addPage(PC_Konfiguration, QStringLiteral("TBS_DAT_PATH"), QStringLiteral("DAT"));
    DBG_DAT_PATH = grid(ConfigPage::DatPath, QStringLiteral("DBG_DAT_PATH"),
                        {{QStringLiteral("Beschreibung"), {}}, {QStringLiteral("WertText"), QStringLiteral("Wert")}}, false);
    DBEdit214 = new QLineEdit;
    DBEdit214->setObjectName(QStringLiteral("DBEdit214"));
    // The line edit and the memo below bind to the same DatPath table as the read-only grid, so
    // they edit whichever row that table has current.
    new ui::FieldBinding(rows(ConfigPage::DatPath), QStringLiteral("WertText"), DBEdit214, dialogs);
    DBMemo18 = new QPlainTextEdit;
    DBMemo18->setObjectName(QStringLiteral("DBMemo18"));
    DBMemo18->setMaximumHeight(80);
    new ui::FieldBinding(rows(ConfigPage::DatPath), QStringLiteral("Beschreibung"), DBMemo18, dialogs);
    auto* datLayout = new QVBoxLayout(TBS_DAT_PATH);
    datLayout->addWidget(DBG_DAT_PATH, 1);
    datLayout->addWidget(DBEdit214);
    datLayout->addWidget(DBMemo18);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PC_Konfiguration);
    // A host without a layout does not get this page placed in it.
    if (host->layout())
        host->layout()->addWidget(this);
    // The host's Show event leads to TBS_KonfigurationShow.
    host->installEventFilter(this);

    // Each action has one handler for both template kinds; the sending button is passed so that
    // isAutoButton can choose the kind.
    for (QPushButton* b : {BBT_NewWordTemplate, BBT_NewAutoWordTemplate})
        ui::connectGuarded(b, &QPushButton::clicked, this, dialogs, [this, b] { BBT_NewWordTemplateClick(b); });
    for (QPushButton* b : {BBT_ModifyWordTemplate, BBT_ModifyAutoWordTemplate})
        ui::connectGuarded(b, &QPushButton::clicked, this, dialogs, [this, b] { BBT_ModifyWordTemplateClick(b); });
    for (QPushButton* b : {BBT_DeleteWordTemplate, BBT_DeleteAutoWordTemplate})
        ui::connectGuarded(b, &QPushButton::clicked, this, dialogs, [this, b] { BBT_DeleteWordTemplateClick(b); });
    // Only the auto template grid reacts to a double-click.
    ui::connectGuarded(DBG_DateiVorlageWord_Auto, &QTableView::doubleClicked, this, dialogs,
                       [this] { DBG_DateiVorlageWord_AutoDblClick(); });
    ui::connectGuarded(SetLogoFile, &QPushButton::clicked, this, dialogs, [this] { SetLogoFileClick(); });
    ui::connectGuarded(DBG_DAT_PATH, &QTableView::doubleClicked, this, dialogs, [this] { DBG_DAT_PATHDblClick(); });
    ui::connectGuarded(BBT_ChangeEmailEntry, &QPushButton::clicked, this, dialogs,
                       [this] { BBT_ChangeEmailEntryClick(); });
}

// Each page gets this object as event filter, so its Show event reaches the handler table in
// eventFilter.
QWidget* ConfigurationPage::addPage(QTabWidget* control, const QString& name, const QString& caption)
{
    auto* page = new QWidget;
    page->setObjectName(name);
    control->addTab(page, caption);
    page->installEventFilter(this);
    return page;
}

QTableView* ConfigurationPage::grid(ConfigPage page, const QString& name, const QList<QPair<QString, QString>>& columns,
                                    bool editable)
{
    auto* view = new QTableView;
    view->setObjectName(name);
    auto* model = new ui::TableModel(rows(page), m_session.dialogs(), view);
    QList<ui::TableModel::Column> shown;
    for (const auto& [field, title] : columns)
        shown.append({field, title});
    model->setColumns(shown);
    // Rows are selected as a whole; a grid that is not editable opens no editor by any trigger.
    model->bindSelection(view);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    if (!editable)
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return view;
}

// A refused key is swallowed by returning true. If DBGrid45KeyDown throws, `refused` stays false
// and the key goes through.
bool ConfigurationPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && watched == DBGrid45) {
        bool refused = false;
        ui::guard(m_session.dialogs(),
                  [&] { refused = DBGrid45KeyDown(static_cast<QKeyEvent*>(event)->key()); });
        if (refused)
            return true;
    } else if (event->type() == QEvent::Show) {
        // Maps each watched widget to its show handler; the first match runs, guarded, and the
        // loop stops.
        const std::pair<QObject*, void (ConfigurationPage::*)()> handlers[] = {
            {m_host, &ConfigurationPage::TBS_KonfigurationShow},
            {EmailAccount, &ConfigurationPage::EmailAccountShow},
            {Firmendaten, &ConfigurationPage::FirmendatenShow},
            {TBS_Word, &ConfigurationPage::TBS_WordShow},
            {TBS_WordTemplate, &ConfigurationPage::TBS_WordTemplateShow},
            {TBS_WordAutoTemplate, &ConfigurationPage::TBS_WordAutoTemplateShow},
            {TabSheet36, &ConfigurationPage::TabSheet36Show},
            {TBS_Konfiguration_Rechnungen, &ConfigurationPage::TBS_Konfiguration_RechnungenShow},
            {TBS_DAT_PATH, &ConfigurationPage::TBS_DAT_PATHShow},
            {TabSheet33, &ConfigurationPage::TabSheet33Show},
        };
        for (const auto& [page, handler] : handlers) {
            if (watched == page) {
                ui::guard(m_session.dialogs(), [this, handler] { (this->*handler)(); });
                break;
            }
        }
    }
    // The base filter returns false, so every event, Show included, still reaches its widget.
    return QWidget::eventFilter(watched, event);
}

// Show handlers

void ConfigurationPage::TBS_KonfigurationShow()
{
    // Every showing of the host returns to the mail page and loads its rows.
    PC_Konfiguration->setCurrentWidget(EmailAccount);
    EmailAccountShow();
}

void ConfigurationPage::EmailAccountShow()
{
    ShowConfigPage(rows(ConfigPage::EmailAccount), ConfigPage::EmailAccount);
}

void ConfigurationPage::FirmendatenShow()
{
    ShowConfigPage(rows(ConfigPage::Firmendaten), ConfigPage::Firmendaten);
}

void ConfigurationPage::TBS_WordShow()
{
    // Showing the Word page likewise opens the user templates first.
    PC_WinConf->setCurrentWidget(TBS_WordTemplate);
    TBS_WordTemplateShow();
}

void ConfigurationPage::TBS_WordTemplateShow()
{
    ShowConfigPage(rows(ConfigPage::WordTemplate), ConfigPage::WordTemplate);
}

void ConfigurationPage::TBS_WordAutoTemplateShow()
{
    ShowConfigPage(rows(ConfigPage::WordAutoTemplate), ConfigPage::WordAutoTemplate);
}

void ConfigurationPage::TabSheet36Show()
{
    ShowConfigPage(rows(ConfigPage::Bilder), ConfigPage::Bilder);
}

void ConfigurationPage::TBS_Konfiguration_RechnungenShow()
{
    ShowConfigPage(rows(ConfigPage::Rechnungen), ConfigPage::Rechnungen);
}

void ConfigurationPage::TBS_DAT_PATHShow()
{
    ShowConfigPage(rows(ConfigPage::DatPath), ConfigPage::DatPath);
}

void ConfigurationPage::TabSheet33Show()
{
    // `DBMemo32` shows and edits the logo's file name, not whatever row was current.
    ShowConfigPage(rows(ConfigPage::Logo), ConfigPage::Logo);
}

// Buttons and grids

db::Table& ConfigurationPage::templateRows(TemplateKind kind) const
{
    // Any kind other than Auto selects the user template rows.
    return rows(kind == TemplateKind::Auto ? ConfigPage::WordAutoTemplate : ConfigPage::WordTemplate);
}

bool ConfigurationPage::isAutoButton(QPushButton* sender) const
{
    // Any other sender counts as a user template button.
    return sender == BBT_NewAutoWordTemplate || sender == BBT_ModifyAutoWordTemplate
        || sender == BBT_DeleteAutoWordTemplate;
}

void ConfigurationPage::BBT_NewWordTemplateClick(QPushButton* sender)
{
    const TemplateKind kind = isAutoButton(sender) ? TemplateKind::Auto : TemplateKind::User;
    NewWordTemplate(m_session, templateRows(kind), kind);
}

void ConfigurationPage::BBT_ModifyWordTemplateClick(QPushButton* sender)
{
    const TemplateKind kind = isAutoButton(sender) ? TemplateKind::Auto : TemplateKind::User;
    ModifyWordTemplate(m_session, templateRows(kind), kind);
}

void ConfigurationPage::BBT_DeleteWordTemplateClick(QPushButton* sender)
{
    const TemplateKind kind = isAutoButton(sender) ? TemplateKind::Auto : TemplateKind::User;
    DeleteWordTemplate(m_session, templateRows(kind), kind);
}

void ConfigurationPage::DBG_DateiVorlageWord_AutoDblClick()
{
    ChangeAutoTemplateFile(m_session, rows(ConfigPage::WordAutoTemplate));
}

void ConfigurationPage::SetLogoFileClick()
{
    // Qualified because the member button `SetLogoFile` hides the free function. When it yields a
    // file name, the label shows that image; with none the current picture stays.
    if (const std::optional<QString> scaled = zav::app::SetLogoFile(m_session, rows(ConfigPage::Logo)))
        Image_Logo->setPixmap(QPixmap(*scaled));
}

void ConfigurationPage::DBG_DAT_PATHDblClick()
{
    ChooseDatProgram(m_session, rows(ConfigPage::DatPath));
}

void ConfigurationPage::BBT_ChangeEmailEntryClick()
{
    ChangeConfigEntry(m_session, rows(ConfigPage::EmailAccount), BBT_ChangeEmailEntry);
}

bool ConfigurationPage::DBGrid45KeyDown(int key)
{
    // The grid adds no rows: a key that would step past the last row (or insert one) is refused.
    db::Table& firm = rows(ConfigPage::Firmendaten);
    // recNo is compared with recordCount() - 1, e.g. 5 rows and recNo 4 means the cursor is on the
    // last row.
    const bool atLast = firm.isOpen() && firm.recNo() == firm.recordCount() - 1;
    // A closed table or eof is always refused, and so is Insert; Down and PageDown only on the
    // last row, so Down on row 2 of 5 passes.
    const bool pastEnd = !firm.isOpen() || firm.eof() || key == Qt::Key_Insert
        || ((key == Qt::Key_Down || key == Qt::Key_PageDown) && atLast);
    if (!pastEnd)
        return false;
    m_session.dialogs().message(QStringLiteral("Hinzufügen nicht erlaubt"), QString());
    // The cursor goes back to the last row after the message.
    if (firm.isOpen())
        firm.last();
    // True makes eventFilter swallow the key.
    return true;
}

}  // namespace zav::app
