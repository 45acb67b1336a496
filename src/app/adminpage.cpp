#include "adminpage.h"

#include "app/adminlock.h"
#include "app/login.h"
#include "core/moduleconfig.h"
#include "core/session.h"
#include "core/sqlhelpers.h"
#include "core/systemstore.h"
#include "platform/db/table.h"
#include "platform/ui/fieldbinding.h"
#include "platform/ui/guard.h"
#include "platform/ui/tablemodel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace zav::app {

using namespace zav::core;

namespace {

template <typename W, typename... Args>
W* named(const QString& name, Args&&... args)
{
    auto* w = new W(std::forward<Args>(args)...);
    w->setObjectName(name);
    return w;
}

QPushButton* button(const QString& name, const QString& caption)
{
    return named<QPushButton>(name, caption);
}

QCheckBox* checkBox(const QString& name, const QString& caption)
{
    return named<QCheckBox>(name, caption);
}

int pageIndex(QTabWidget* control, const QString& name)
{
    for (int i = 0; i < control->count(); ++i) {
        if (control->widget(i)->objectName() == name)
            return i;
    }
    return -1;
}

}  // namespace

void ApplyTabFlags(QTabWidget* control, const QVector<ModulePage>& pages, const QString& flags)
{
    for (int i = 0; i < control->count(); ++i) {
        const QString name = control->widget(i)->objectName();
        qsizetype position = -1;
        for (qsizetype k = 0; k < pages.size(); ++k) {
            if (pages[k].name == name) {
                position = k;
                break;
            }
        }
        if (position < 0)
            continue;
        control->setTabVisible(i, name != kAdminPage && TabShown(flags, int(position)));
    }
    control->setCurrentIndex(0);
}

AdminPage::AdminPage(Session& session, QTabWidget* PageControl1, QTabWidget* PageControl2, QWidget* parent)
    : QWidget(parent), m_session(session), m_pageControl1(PageControl1), m_pageControl2(PageControl2)
{
    setObjectName(QStringLiteral("AdminPage"));
    m_mainEditor.control = PageControl1;
    m_mainEditor.key = QStringLiteral("X5");
    m_reportEditor.control = PageControl2;
    m_reportEditor.key = QStringLiteral("X6");

    PC_ModuleControl = named<QTabWidget>(QStringLiteral("PC_ModuleControl"));
    TBS_Module = buildModuleEditor(m_mainEditor, QStringLiteral("TBS_Module"), QString());
    TBS_ModuleGA = buildModuleEditor(m_reportEditor, QStringLiteral("TBS_ModuleGA"), QStringLiteral("GA"));
    BBT_ShowModules = TBS_Module->findChild<QPushButton*>(QStringLiteral("BBT_ShowModules"));
    BBT_HideModules = TBS_Module->findChild<QPushButton*>(QStringLiteral("BBT_HideModules"));
    BBT_SaveConfig = TBS_Module->findChild<QPushButton*>(QStringLiteral("BBT_SaveConfig"));
    BBT_ShowModulesGA = TBS_ModuleGA->findChild<QPushButton*>(QStringLiteral("BBT_ShowModulesGA"));
    BBT_HideModulesGA = TBS_ModuleGA->findChild<QPushButton*>(QStringLiteral("BBT_HideModulesGA"));
    BBT_SaveConfigGA = TBS_ModuleGA->findChild<QPushButton*>(QStringLiteral("BBT_SaveConfigGA"));
    TBS_ButtonFunktionen = buildButtonPage();
    System = buildSystemPage();
    PC_ModuleControl->addTab(TBS_Module, QStringLiteral("Haupt-Module"));
    PC_ModuleControl->addTab(TBS_ModuleGA, QStringLiteral("Gutachten Module"));
    PC_ModuleControl->addTab(TBS_ButtonFunktionen, QStringLiteral("Button Funktionen"));
    PC_ModuleControl->addTab(System, QStringLiteral("System"));

    Memo10 = named<QPlainTextEdit>(QStringLiteral("Memo10"));
    ED_X5 = named<QLineEdit>(QStringLiteral("ED_X5"));
    ED_X6 = named<QLineEdit>(QStringLiteral("ED_X6"));
    auto* below = new QGridLayout;
    below->addWidget(Memo10, 0, 0, 2, 1);
    below->addWidget(new QLabel(QStringLiteral("X5:")), 0, 1);
    below->addWidget(ED_X5, 0, 2);
    below->addWidget(new QLabel(QStringLiteral("X6:")), 1, 1);
    below->addWidget(ED_X6, 1, 2);
    below->setColumnStretch(0, 1);
    below->setColumnStretch(2, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PC_ModuleControl, 1);
    layout->addLayout(below);

    ui::Dialogs& dialogs = m_session.dialogs();
    for (QPushButton* b : {BBT_ShowModules, BBT_ShowModulesGA})
        ui::connectGuarded(b, &QPushButton::clicked, this, dialogs, [this, b] { BBT_ShowModulesClick(b); });
    for (QPushButton* b : {BBT_HideModules, BBT_HideModulesGA})
        ui::connectGuarded(b, &QPushButton::clicked, this, dialogs, [this, b] { BBT_HideModulesClick(b); });
    for (QPushButton* b : {BBT_SaveConfig, BBT_SaveConfigGA})
        ui::connectGuarded(b, &QPushButton::clicked, this, dialogs, [this, b] { BBT_SaveConfigClick(b); });
    ui::connectGuarded(BBT_ShowButtons, &QPushButton::clicked, this, dialogs, [this] { BBT_ShowButtonsClick(); });
    ui::connectGuarded(BBT_SaveConfigButtons, &QPushButton::clicked, this, dialogs,
                       [this] { BBT_SaveConfigButtonsClick(); });
    for (QCheckBox* box : {EN_CB_CTR1, EN_CB_CTR2, EN_CB_CTR3, EN_CB_CTR4})
        ui::connectGuarded(box, &QCheckBox::clicked, this, dialogs, [this, box] { optionalBoxClick(box); });
    ui::connectGuarded(CheckBox10, &QCheckBox::clicked, this, dialogs, [this] { CheckBox10Click(); });
    ui::connectGuarded(CheckBox8, &QCheckBox::clicked, this, dialogs, [this] { CheckBox8Click(); });
    ui::connectGuarded(CheckBox11, &QCheckBox::clicked, this, dialogs, [this] { CheckBox11Click(); });
    for (QCheckBox* box : {CB_TBS_WordAutoTemplate, CheckBox22})
        ui::connectGuarded(box, &QCheckBox::clicked, this, dialogs, [this] { CB_TBS_WordAutoTemplateClick(); });
    ui::connectGuarded(Button36, &QPushButton::clicked, this, dialogs, [this] { BT_Filter_Off_SYSDATClick(); });
    ui::connectGuarded(CB_FilterSysData, &QComboBox::activated, this, dialogs, [this] { CB_FilterSysDataChange(); });
    ui::connectGuarded(BBT_ReadSystemDataTyp, &QPushButton::clicked, this, dialogs,
                       [this] { BBT_ReadSystemDataTypClick(); });
    ui::connectGuarded(BitBtn5, &QPushButton::clicked, this, dialogs, [this] { BitBtn5Click(); });
    ui::connectGuarded(BitBtn36, &QPushButton::clicked, this, dialogs, [this] { BitBtn36Click(); });
    ui::connectGuarded(BBT_PasswortAendern, &QPushButton::clicked, this, dialogs,
                       [this] { BBT_PasswortAendernClick(); });
    ui::connectGuarded(BBT_BenutzerPasswort, &QPushButton::clicked, this, dialogs,
                       [this] { BBT_BenutzerPasswortClick(); });
}

AdminPage::~AdminPage() = default;

QWidget* AdminPage::buildModuleEditor(ModuleEditor& editor, const QString& name, const QString& suffix)
{
    auto* page = named<QWidget>(name);
    editor.page = page;
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(button(QStringLiteral("BBT_ShowModules") + suffix, QStringLiteral("zeigen")));
    buttons->addWidget(button(QStringLiteral("BBT_HideModules") + suffix, QStringLiteral("verbergen")));
    buttons->addWidget(button(QStringLiteral("BBT_SaveConfig") + suffix, QStringLiteral("Speichern")));
    buttons->addStretch(1);
    editor.boxes = new QGridLayout;
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(buttons);
    layout->addLayout(editor.boxes);
    layout->addStretch(1);
    return page;
}

QWidget* AdminPage::buildButtonPage()
{
    auto* page = named<QWidget>(QStringLiteral("TBS_ButtonFunktionen"));
    // Component order of the optional boxes, which is their order in X20.
    EN_CB_CTR2 = checkBox(QStringLiteral("EN_CB_CTR2"), QStringLiteral("BBT_Import_Calc"));
    EN_CB_CTR1 = checkBox(QStringLiteral("EN_CB_CTR1"), QStringLiteral("BBT_CloseAccountWindow"));
    EN_CB_CTR3 = checkBox(QStringLiteral("EN_CB_CTR3"), QStringLiteral("BBT_Man_Import_Calc"));
    EN_CB_CTR4 = checkBox(QStringLiteral("EN_CB_CTR4"), QStringLiteral("BBT_DAT_SD2"));
    BBT_ShowButtons = button(QStringLiteral("BBT_ShowButtons"), QStringLiteral("zeigen"));
    BBT_SaveConfigButtons = button(QStringLiteral("BBT_SaveConfigButtons"), QStringLiteral("Speichern"));
    BBT_Import_Calc = button(QStringLiteral("BBT_Import_Calc"), QStringLiteral("Import  SD2"));
    BBT_Man_Import_Calc = button(QStringLiteral("BBT_Man_Import_Calc"), QStringLiteral("Import man."));
    BBT_DAT_SD2 = button(QStringLiteral("BBT_DAT_SD2"), QStringLiteral("DAT SD2"));
    CheckBox10 = checkBox(QStringLiteral("CheckBox10"), QStringLiteral("BBT_Zahlungserinnerung"));
    CheckBox8 = checkBox(QStringLiteral("CheckBox8"), QStringLiteral("BT_Payed"));
    CheckBox11 = checkBox(QStringLiteral("CheckBox11"), QStringLiteral("CheckBox11"));
    CB_CalcImport = checkBox(QStringLiteral("CB_CalcImport"), QStringLiteral("Kalkulation"));
    CB_PicImport = checkBox(QStringLiteral("CB_PicImport"), QStringLiteral("Bilder"));
    CB_CreateNewDoc = checkBox(QStringLiteral("CB_CreateNewDoc"), QStringLiteral("neues Dok."));
    CB_TBS_WordAutoTemplate = checkBox(QStringLiteral("CB_TBS_WordAutoTemplate"), QStringLiteral("TBS_WordAutoTemplate"));
    CheckBox22 = checkBox(QStringLiteral("CheckBox22"), QStringLiteral("TBS_WordAutoTemplate"));
    // The configuration page they govern is shown until a box says otherwise.
    CB_TBS_WordAutoTemplate->setChecked(true);
    CheckBox22->setChecked(true);

    auto* optional = new QVBoxLayout;
    optional->addWidget(new QLabel(QStringLiteral("DBGrid für Zahlungseingang aktivieren ")));
    for (QCheckBox* box : {EN_CB_CTR2, EN_CB_CTR1, EN_CB_CTR3, EN_CB_CTR4})
        optional->addWidget(box);
    auto* stored = new QHBoxLayout;
    stored->addWidget(BBT_ShowButtons);
    stored->addWidget(BBT_SaveConfigButtons);
    stored->addStretch(1);
    optional->addLayout(stored);
    optional->addStretch(1);

    auto* governed = new QVBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{BBT_Import_Calc, BBT_Man_Import_Calc, BBT_DAT_SD2, CheckBox10,
                                                      CheckBox8, CheckBox11, CB_TBS_WordAutoTemplate, CheckBox22})
        governed->addWidget(w);
    governed->addStretch(1);

    auto* options = new QVBoxLayout;
    for (QCheckBox* box : {CB_CalcImport, CB_PicImport, CB_CreateNewDoc})
        options->addWidget(box);
    options->addStretch(1);

    auto* layout = new QHBoxLayout(page);
    layout->addLayout(optional);
    layout->addLayout(governed);
    layout->addLayout(options);
    layout->addStretch(1);
    return page;
}

QWidget* AdminPage::buildSystemPage()
{
    auto* page = named<QWidget>(QStringLiteral("System"));
    db::Table& uni = m_session.system();

    DBGrid27 = named<QTableView>(QStringLiteral("DBGrid27"));
    m_systemModel = new ui::TableModel(uni, m_session.dialogs(), this);
    m_systemModel->setColumns({{QStringLiteral("Feld"), {}},
                               {QStringLiteral("WertText"), QStringLiteral("Wert")},
                               {QStringLiteral("Label"), QStringLiteral("Beschreibung")},
                               {QStringLiteral("WertInteger"), {}},
                               {QStringLiteral("Typ"), {}}});
    m_systemModel->bindSelection(DBGrid27);
    DBGrid27->horizontalHeader()->setStretchLastSection(true);

    // Data fields of the current row.
    auto* fields = new QFormLayout;
    for (const auto& [field, caption] : {std::pair{QStringLiteral("Feld"), QStringLiteral("Feld")},
                                         std::pair{QStringLiteral("WertText"), QStringLiteral("Wert")},
                                         std::pair{QStringLiteral("Beschreibung"), QStringLiteral("Beschreibung")},
                                         std::pair{QStringLiteral("Label"), QStringLiteral("Label")}}) {
        auto* edit = named<QLineEdit>(QStringLiteral("DBE_") + field);
        new ui::FieldBinding(uni, field, edit, m_session.dialogs());
        fields->addRow(caption + QStringLiteral(":"), edit);
    }

    Button36 = button(QStringLiteral("Button36"), QStringLiteral("Filter Off"));
    CB_FilterSysData = named<QComboBox>(QStringLiteral("CB_FilterSysData"));
    CB_FilterSysData->setPlaceholderText(QStringLiteral("Filter"));
    CB_FilterSysData->setMinimumContentsLength(20);
    BBT_ReadSystemDataTyp = button(QStringLiteral("BBT_ReadSystemDataTyp"), QStringLiteral("ReadSystemDataTyp"));
    Memo14 = named<QPlainTextEdit>(QStringLiteral("Memo14"));
    BitBtn5 = button(QStringLiteral("BitBtn5"), QStringLiteral("Wert umwandeln"));
    Edit11 = named<QLineEdit>(QStringLiteral("Edit11"));
    BitBtn36 = button(QStringLiteral("BitBtn36"), QStringLiteral("Text umwandeln"));
    Edit14 = named<QLineEdit>(QStringLiteral("Edit14"));

    ED_NeuesPasswort = named<QLineEdit>(QStringLiteral("ED_NeuesPasswort"));
    ED_NeuesPasswort2 = named<QLineEdit>(QStringLiteral("ED_NeuesPasswort2"));
    for (QLineEdit* edit : {ED_NeuesPasswort, ED_NeuesPasswort2})
        edit->setEchoMode(QLineEdit::Password);
    BBT_PasswortAendern = button(QStringLiteral("BBT_PasswortAendern"), QStringLiteral("Passwort ändern"));
    auto* passwordBox =
        named<QGroupBox>(QStringLiteral("GB_AdminPasswort"), QStringLiteral("Administrator-Passwort"));
    auto* passwordForm = new QFormLayout(passwordBox);
    passwordForm->addRow(QStringLiteral("Neues Passwort:"), ED_NeuesPasswort);
    passwordForm->addRow(QStringLiteral("Wiederholung:"), ED_NeuesPasswort2);
    passwordForm->addRow(BBT_PasswortAendern);

    ED_BenutzerName = named<QLineEdit>(QStringLiteral("ED_BenutzerName"));
    ED_BenutzerPasswort = named<QLineEdit>(QStringLiteral("ED_BenutzerPasswort"));
    ED_BenutzerPasswort2 = named<QLineEdit>(QStringLiteral("ED_BenutzerPasswort2"));
    for (QLineEdit* edit : {ED_BenutzerPasswort, ED_BenutzerPasswort2})
        edit->setEchoMode(QLineEdit::Password);
    BBT_BenutzerPasswort = button(QStringLiteral("BBT_BenutzerPasswort"), QStringLiteral("Passwort setzen"));
    auto* userBox = named<QGroupBox>(QStringLiteral("GB_BenutzerPasswort"), QStringLiteral("Benutzer-Passwort"));
    auto* userForm = new QFormLayout(userBox);
    userForm->addRow(QStringLiteral("Benutzer:"), ED_BenutzerName);
    userForm->addRow(QStringLiteral("Neues Passwort:"), ED_BenutzerPasswort);
    userForm->addRow(QStringLiteral("Wiederholung:"), ED_BenutzerPasswort2);
    userForm->addRow(BBT_BenutzerPasswort);

    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(CB_FilterSysData);
    filterRow->addWidget(Button36);
    filterRow->addStretch(1);

    auto* tools = new QGridLayout;
    tools->addWidget(BBT_ReadSystemDataTyp, 0, 0);
    tools->addWidget(Memo14, 1, 0, 1, 2);
    tools->addWidget(BitBtn5, 2, 0);
    tools->addWidget(Edit11, 2, 1);
    tools->addWidget(BitBtn36, 3, 0);
    tools->addWidget(Edit14, 3, 1);

    auto* side = new QVBoxLayout;
    side->addLayout(tools);
    side->addStretch(1);

    auto* top = new QHBoxLayout;
    top->addWidget(DBGrid27, 1);
    top->addLayout(side);

    // The fields of the current row and the two password forms share the bottom row.
    auto* bottom = new QHBoxLayout;
    bottom->addLayout(fields, 1);
    bottom->addWidget(passwordBox);
    bottom->addWidget(userBox);

    auto* layout = new QVBoxLayout(page);
    layout->addLayout(filterRow);
    layout->addLayout(top, 1);
    layout->addLayout(bottom);
    return page;
}

AdminPage::ModuleEditor& AdminPage::editorFor(const QObject* sender)
{
    const QString name = sender ? sender->objectName() : QString();
    const bool report = name == u"BBT_ShowModulesGA" || name == u"BBT_HideModulesGA" || name == u"BBT_SaveConfigGA";
    return report ? m_reportEditor : m_mainEditor;
}

void AdminPage::ApplyModuleConfig()
{
    for (int i = 0; i < m_pageControl1->count(); ++i)
        m_pageControl1->setTabVisible(i, false);
    m_pageControl2->setCurrentIndex(0);
    ApplyTabVisibility(m_pageControl1, QStringLiteral("X5"));
    ApplyTabVisibility(m_pageControl2, QStringLiteral("X6"));
    SetButtonsConfig(QStringLiteral("X20"));
}

void AdminPage::ApplyTabVisibility(QTabWidget* control, const QString& key)
{
    const QVector<ModulePage>& pages = ModulePagesOf(key);
    if (pages.isEmpty())
        return;
    ApplyTabFlags(control, pages, ReadTabFlags(m_session.system(), key));
}

void AdminPage::SetButtonsConfig(const QString& key)
{
    const QString flags =
        key == u"X20" ? ReadButtonFlags(m_session.system()) : QString();
    const QStringList& names = OptionalButtonBoxes();
    for (qsizetype k = 0; k < names.size(); ++k) {
        auto* box = findChild<QCheckBox*>(names[k]);
        box->setChecked(k < flags.size() && flags.at(k) == u'1');
        optionalBoxClick(box);
    }
}

void AdminPage::ReadSystemTypList()
{
    CB_FilterSysData->addItems(SystemTypList(m_session.system()));
}

void AdminPage::BBT_ShowModulesClick(const QObject* sender)
{
    ModuleEditor& editor = editorFor(sender);
    const int n = editor.control->count();
    if (editor.boxSlots.size() < size_t(n))
        editor.boxSlots.resize(size_t(n));
    const int half = n / 2;
    for (int i = 0; i < n; ++i) {
        if (editor.boxSlots[size_t(i)])
            continue;
        auto* box = checkBox(QStringLiteral("MOD_") + editor.control->widget(i)->objectName(),
                             editor.control->widget(i)->objectName());
        box->setMinimumWidth(200);
        box->setChecked(editor.control->isTabVisible(i));
        if (i < half)
            editor.boxes->addWidget(box, i, 0);
        else
            editor.boxes->addWidget(box, i - half, 1);
        editor.boxSlots[size_t(i)] = box;
    }
}

void AdminPage::BBT_HideModulesClick(const QObject* sender)
{
    ModuleEditor& editor = editorFor(sender);
    for (QPointer<QCheckBox>& box : editor.boxSlots) {
        delete box.data();
        box = nullptr;
    }
}

void AdminPage::BBT_SaveConfigClick(const QObject* sender)
{
    ModuleEditor& editor = editorFor(sender);
    QTabWidget* control = editor.control;
    const bool anyBox = std::any_of(editor.boxSlots.begin(), editor.boxSlots.end(),
                                    [](const QPointer<QCheckBox>& box) { return !box.isNull(); });
    // With no boxes shown the flag text would be empty and hide every page at
    // the next start.
    if (!anyBox) {
        m_session.dialogs().message(QStringLiteral("Bitte zuerst mit \"zeigen\" die Module anzeigen."), QString());
        return;
    }
    for (int i = 0; i < control->count() && size_t(i) < editor.boxSlots.size(); ++i) {
        if (editor.boxSlots[size_t(i)])
            control->setTabVisible(i, editor.boxSlots[size_t(i)]->isChecked());
    }
    // One flag per listed page, in list order; a page the control lacks, or
    // one without a box, counts as shown.
    QString flags;
    for (const ModulePage& page : ModulePagesOf(editor.key)) {
        const int i = pageIndex(control, page.name);
        const bool boxed = i >= 0 && size_t(i) < editor.boxSlots.size() && editor.boxSlots[size_t(i)];
        flags += !boxed || editor.boxSlots[size_t(i)]->isChecked() ? u'1' : u'0';
    }
    const QString stored = SaveTabFlags(m_session.system(), editor.key, flags);
    Memo10->appendPlainText(editor.key + QStringLiteral(":"));
    (editor.key == u"X6" ? ED_X6 : ED_X5)->setText(flags);
    Memo10->appendPlainText(flags);
    Memo10->appendPlainText(stored);
}

void AdminPage::BBT_ShowButtonsClick()
{
    SetButtonsConfig(QStringLiteral("X20"));
}

void AdminPage::BBT_SaveConfigButtonsClick()
{
    QString flags;
    for (const QString& name : OptionalButtonBoxes())
        flags += findChild<QCheckBox*>(name)->isChecked() ? u'1' : u'0';
    ED_X6->setText(SaveButtonFlags(m_session.system(), flags));
}

void AdminPage::optionalBoxClick(QCheckBox* box)
{
    const bool on = box->isChecked();
    if (box == EN_CB_CTR1)
        emit accountWindowRequested(on);
    else if (box == EN_CB_CTR2)
        BBT_Import_Calc->setVisible(on);
    else if (box == EN_CB_CTR3)
        BBT_Man_Import_Calc->setVisible(on);
    else if (box == EN_CB_CTR4)
        BBT_DAT_SD2->setVisible(on);
}

void AdminPage::CheckBox10Click()
{
    setNamedVisible(QStringLiteral("BBT_Zahlungserinnerung"), CheckBox10->isChecked());
}

void AdminPage::CheckBox8Click()
{
    setNamedVisible(QStringLiteral("BT_Payed"), CheckBox8->isChecked());
}

void AdminPage::CheckBox11Click()
{
    setNamedVisible(QStringLiteral("BT_Payed"), CheckBox11->isChecked());
}

void AdminPage::CB_TBS_WordAutoTemplateClick()
{
    const bool on = CB_TBS_WordAutoTemplate->isChecked();
    auto* page = m_pageControl1->findChild<QWidget*>(QStringLiteral("TBS_WordAutoTemplate"));
    if (!page)
        return;
    for (QTabWidget* control : m_pageControl1->findChildren<QTabWidget*>()) {
        const int i = control->indexOf(page);
        if (i >= 0) {
            control->setTabVisible(i, on);
            return;
        }
    }
}

void AdminPage::BT_Filter_Off_SYSDATClick()
{
    ClearFilterAndCount(m_session.system());
}

void AdminPage::CB_FilterSysDataChange()
{
    SetFilterAndCount(m_session.system(),
                      db::Filter::eq(QStringLiteral("Typ"), CB_FilterSysData->currentText()));
}

void AdminPage::BBT_ReadSystemDataTypClick()
{
    for (const QString& typ : SystemTypList(m_session.system()))
        Memo14->appendPlainText(typ);
}

void AdminPage::BitBtn5Click()
{
    Edit11->setText(Scramble(SystemFieldText(m_session.system(), QStringLiteral("WertText"))));
}

void AdminPage::BitBtn36Click()
{
    Edit14->setText(Scramble(Edit11->text()));
}

std::optional<QString> AdminPage::newPassword(QLineEdit* first, QLineEdit* second, const QString& caption)
{
    const QString password = first->text();
    const bool same = password == second->text();
    first->clear();
    second->clear();
    if (password.isEmpty()) {
        m_session.dialogs().message(QStringLiteral("Bitte ein neues Passwort eingeben."), caption);
        return std::nullopt;
    }
    if (!same) {
        m_session.dialogs().message(QStringLiteral("Die beiden Passwörter stimmen nicht überein."), caption);
        return std::nullopt;
    }
    return password;
}

void AdminPage::BBT_PasswortAendernClick()
{
    const QString caption = QStringLiteral("Passwort ändern");
    const std::optional<QString> password = newPassword(ED_NeuesPasswort, ED_NeuesPasswort2, caption);
    if (!password)
        return;
    SetAdminPassword(m_session, *password);
    m_session.dialogs().message(QStringLiteral("Das Administrator-Passwort wurde geändert."), caption);
}

void AdminPage::BBT_BenutzerPasswortClick()
{
    const QString caption = QStringLiteral("Benutzer-Passwort");
    const QString name = ED_BenutzerName->text();
    const std::optional<QString> password = newPassword(ED_BenutzerPasswort, ED_BenutzerPasswort2, caption);
    if (!password)
        return;
    if (!SetUserPassword(m_session, name, *password)) {
        m_session.dialogs().message(QStringLiteral("Unbekannter Benutzer !"), caption);
        return;
    }
    m_session.dialogs().message(QStringLiteral("Das Passwort des Benutzers ") + name
                                    + QStringLiteral(" wurde gesetzt."),
                                caption);
}

void AdminPage::setNamedVisible(const QString& name, bool visible)
{
    for (QTabWidget* control : {m_pageControl1, m_pageControl2}) {
        if (auto* w = control->findChild<QWidget*>(name)) {
            w->setVisible(visible);
            return;
        }
    }
}

}  // namespace zav::app
