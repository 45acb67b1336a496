#include "mainwindow.h"

#include "app/adminpage.h"
#include "app/branchchooserpanel.h"
#include "app/configurationpage.h"
#include "app/dbrepair.h"
#include "app/developertestpage.h"
#include "app/fontzoompanel.h"
#include "app/login.h"
#include "app/pagewiring.h"
#include "app/passwordpanel.h"
#include "app/quicksearchpanel.h"
#include "app/residualvaluepage.h"
#include "app/shutdown.h"
#include "app/userinputdialog.h"
#include "billing/billingpages.h"
#include "calcimport/calcimportpages.h"
#include "casefile/casefilepages.h"
#include "documents/documentpages.h"
#include "casefile/reportnumbers.h"
#include "casefile/reportselection.h"
#include "core/moduleconfig.h"
#include "core/screencolours.h"
#include "core/session.h"
#include "core/systemstore.h"
#include "documents/pdfwriter.h"
#include "mail/mailpages.h"
#include "photos/photospages.h"
#include "platform/db/table.h"
#include "platform/secrets/keychainstore.h"
#include "platform/shell/shell.h"
#include "platform/ui/elidedlabel.h"
#include "platform/ui/guard.h"
#include "platform/ui/qtdialogs.h"
#include "platform/ui/tabpages.h"
#include "platform/ui/widgets.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace zav::app {

using namespace zav::core;

namespace {

// The window's colour, money green.
const QColor kMoneyGreen(0xC0, 0xDC, 0xC0);

QLabel* makeLabel(const QString& name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// fillStartList's `current` for lists appended to what the combo box holds.
constexpr int kAppend = -2;

// The window as the page builders see it.
class WindowPageHost : public ui::PageHost {
public:
    explicit WindowPageHost(MainWindow& window) : m_window(window) {}
    core::Session& session() const override { return m_window.session(); }
    ui::Dialogs& dialogs() const override { return m_window.dialogs(); }
    shell::Desktop& desktop() const override { return m_window.desktop(); }
    QWidget* page(const QString& name) const override { return m_window.page(name); }
    QWidget* window() const override { return &m_window; }
    QPushButton* waitNotice() const override { return m_window.btnWait; }

private:
    MainWindow& m_window;
};

}  // namespace

bool StartsMaximized(const QRect& window, const QRect& available)
{
    // A title bar and borders of common desktops.
    const QSize frame(8, 40);
    return window.width() + frame.width() > available.width() || window.height() + frame.height() > available.height();
}

MainWindow::MainWindow(QWidget* parent) : MainWindow(Options(), parent) {}

MainWindow::MainWindow(const Options& options, QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("ZAV Zavador"));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kMoneyGreen);
    palette.setColor(QPalette::Highlight, core::kSelectionBackground);
    palette.setColor(QPalette::HighlightedText, core::kSelectionText);
    setPalette(palette);
    setAutoFillBackground(true);
    move(16, 10);
    resize(1328, 697);

    if (options.dialogs) {
        m_dialogs = options.dialogs;
    } else {
        m_ownDialogs = std::make_unique<ui::QtDialogs>(this);
        m_dialogs = m_ownDialogs.get();
    }

    if (options.desktop) {
        m_desktop = options.desktop;
    } else {
        m_ownDesktop = std::make_unique<shell::SystemDesktop>();
        m_desktop = m_ownDesktop.get();
    }

    m_pageHost = std::make_unique<WindowPageHost>(*this);
    buildWindow();
    m_progress = std::make_unique<ui::QtProgress>(ProgressBar1, Message2User);
    m_session = std::make_unique<Session>(*m_dialogs, *m_progress);
    if (!options.appDir.isEmpty())
        m_session->AppDir = options.appDir;
    PANEL_Passwort = new PasswordPanel(*m_session, PageControl1, this);
    m_inputBox = std::make_unique<UserInputDialog>(*m_dialogs, [this](const QString& name) { return page(name); });
    m_session->UserInputBoxInstance = m_inputBox.get();
    m_secretStore = std::make_unique<secrets::KeychainStore>();
    m_session->secrets.store = m_secretStore.get();
    searchPanel = new QuickSearchPanel(
        *m_session, *m_dialogs, [this] { casefile::SelectReport(*m_session); }, centralWidget());
    m_statusRow->insertWidget(0, searchPanel);

    // Key preview: every key press of this window passes here before the
    // control with the focus gets it.
    qApp->installEventFilter(this);

    // Damage of ga.mdb that a statement meets while the program runs is
    // offered its repair once the action has ended.
    ui::setAfterFailure(*m_dialogs, this, [this](const QString& failure) {
        if (m_loggedIn)
            OfferRepairAfterFailure(*m_session, failure);
    });

    // One builder per subsystem, in the order their pages and hooks come.
    addPageBuilder(casefile::BuildCaseFilePages);
    addPageBuilder(documents::BuildDocumentPages);
    addPageBuilder(mail::BuildMailPages);
    addPageBuilder(calcimport::BuildCalcImportPages);
    addPageBuilder(billing::BuildBillingPages);
    addPageBuilder(photos::BuildPhotoPages);
    addPageBuilder(BuildResidualValuePage);
    ChooseBranchAndYear();
}

MainWindow::~MainWindow()
{
    ui::clearAfterFailure(*m_dialogs, this);
    qApp->removeEventFilter(this);
    // The pages bind to the session's tables: they go before the session.
    delete centralWidget();
    delete PANEL_Passwort;
}

void MainWindow::buildWindow()
{
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("MainArea"));
    setCentralWidget(central);

    Label1 = makeLabel(QStringLiteral("Label1"), QStringLiteral("ZAV"), central);
    QFont titleFont = Label1->font();
    titleFont.setPointSize(titleFont.pointSize() + 8);
    titleFont.setBold(true);
    Label1->setFont(titleFont);
    Label1->setMinimumHeight(28);

    LB_Company = makeLabel(QStringLiteral("LB_Company"), QString(), central);
    QFont companyFont = LB_Company->font();
    companyFont.setBold(true);
    LB_Company->setFont(companyFont);
    LB_Filiale = makeLabel(QStringLiteral("LB_Filiale"), QString(), central);
    LB_Year = makeLabel(QStringLiteral("LB_Year"), QString(), central);
    Label_UserName = makeLabel(QStringLiteral("Label_UserName"), QString(), central);
    LB_Build = makeLabel(QStringLiteral("LB_Build"), QString(), central);

    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(Label1, 1);
    titleRow->addWidget(LB_Company);
    titleRow->addSpacing(16);
    titleRow->addWidget(LB_Filiale);
    titleRow->addSpacing(16);
    titleRow->addWidget(LB_Year);
    titleRow->addSpacing(16);
    titleRow->addWidget(Label_UserName);
    titleRow->addSpacing(16);
    fontZoom = new FontZoomPanel(this, central);
    titleRow->addWidget(fontZoom);

    // The start screen: the intro button with the chooser below it.
    auto* intro = new QWidget(central);
    intro->setObjectName(QStringLiteral("IntroArea"));
    BB_Intro = new QPushButton(QStringLiteral("ZAV - Das Zavador für KFZ Sachverständige"), intro);
    BB_Intro->setObjectName(QStringLiteral("BB_Intro"));
    BB_Intro->setFixedSize(505, 341);
    QFont introFont = BB_Intro->font();
    introFont.setPointSize(introFont.pointSize() + 6);
    introFont.setBold(true);
    BB_Intro->setFont(introFont);
    BranchYearBox = new BranchChooserPanel(intro);
    BranchYearBox->setFixedWidth(300);
    auto* introLayout = new QVBoxLayout(intro);
    introLayout->addStretch(1);
    introLayout->addWidget(BB_Intro, 0, Qt::AlignHCenter);
    introLayout->addSpacing(10);
    introLayout->addWidget(BranchYearBox, 0, Qt::AlignHCenter);
    introLayout->addStretch(2);

    QWidget* pages = buildPageControls();
    PageControl1->hide();

    ProgressBar1 = new QProgressBar(central);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setMaximumWidth(300);
    ProgressBar1->hide();
    // A long status text (a saved file's path) is shortened rather than widening the window.
    Message2User = ui::Named(QStringLiteral("Message2User"), new ui::ElidedLabel(central));
    btnWait = new QPushButton(QStringLiteral("Bitte warten, sende Email ..."), central);
    btnWait->setObjectName(QStringLiteral("btnWait"));
    btnWait->setFocusPolicy(Qt::NoFocus);
    btnWait->hide();
    auto* statusRow = new QHBoxLayout;
    m_statusRow = statusRow;
    statusRow->addWidget(ProgressBar1);
    statusRow->addWidget(Message2User, 1);
    statusRow->addWidget(btnWait);
    statusRow->addWidget(LB_Build);

    auto* layout = new QVBoxLayout(central);
    layout->addLayout(titleRow);
    layout->addWidget(intro, 1);
    layout->addWidget(pages, 1);
    layout->addLayout(statusRow);

    ui::connectGuarded(BranchYearBox, &BranchChooserPanel::branchChosen, this, *m_dialogs,
                       [this] { CB_Selected_FilialeSelect(); });
    ui::connectGuarded(BranchYearBox, &BranchChooserPanel::yearChosen, this, *m_dialogs,
                       [this] { CB_Selected_YearSelect(); });
}

QWidget* MainWindow::buildPageControls()
{
    // Every page gets an empty vertical layout that its subsystem's page fills.
    auto makePage = [](const ModulePage& entry) {
        auto* page = new QWidget;
        page->setObjectName(entry.name);
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(4, 4, 4, 4);
        return page;
    };

    PageControl1 = new QTabWidget;
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    for (const ModulePage& entry : MainModulePages())
        PageControl1->addTab(makePage(entry), entry.caption);

    PageControl2 = new QTabWidget;
    PageControl2->setObjectName(QStringLiteral("PageControl2"));
    for (const ModulePage& entry : ReportModulePages())
        PageControl2->addTab(makePage(entry), entry.caption);
    page(QStringLiteral("TBS_Gutachten"))->layout()->addWidget(PageControl2);

    // Only the administrator lock shows the administration page.
    ui::setTabShown(page(kAdminPage), false);
    return PageControl1;
}

QWidget* MainWindow::page(const QString& name) const
{
    return ui::findTabPage(PageControl1, name);
}

void MainWindow::ChooseBranchAndYear()
{
    Session& s = *m_session;
    s.BaseDir = BaseFolder(s.AppDir, *m_dialogs);
    listBranches();
}

void MainWindow::listBranches()
{
    BranchYearBox->setBranches(ListBranches(*m_session));
}

void MainWindow::CB_Selected_FilialeSelect()
{
    const QString branch = BranchYearBox->branch();
    if (branch.isEmpty() || m_loggedIn)
        return;
    const QString branchDir = m_session->layout().branchFolder(branch);
    const QStringList years = SubfolderNames(branchDir, *m_dialogs);
    BranchYearBox->setYears(years);
    if (years.isEmpty())
        CB_Selected_YearSelect();
}

void MainWindow::CB_Selected_YearSelect()
{
    const QString branch = BranchYearBox->branch();
    if (branch.isEmpty() || m_loggedIn)
        return;
    const QString year = BranchYearBox->year();
    Session& s = *m_session;
    if (!StartSession(s, *this, branch, year)) {
        // The start said why; the branches are listed afresh to choose again.
        listBranches();
        return;
    }
    m_loggedIn = true;

    s.table(db::kCustomers).first();
    s.table(db::kReports).first();
    StandOnTheReportsCustomer(s);
    raise();
    activateWindow();

    BB_Intro->hide();
    BranchYearBox->hide();
    LB_Year->setVisible(!year.isEmpty());
    LB_Year->setText(QStringLiteral("Jahr    : ") + year);
    LB_Filiale->setText(QStringLiteral("Filiale : ") + branch);
    LB_Company->setText(GetSystemEntry(s.system(), QStringLiteral("Firma"),
                                       QStringLiteral("Benutzer-Konfiguration-Firma"), false, WertTextColumn));
}

// StartupView

void MainWindow::setWaitNoticeVisible(bool visible)
{
    btnWait->setVisible(visible);
    if (isVisible())
        btnWait->repaint();
}

void MainWindow::buildPages()
{
    if (adminPage)
        return;
    // The application's own tabs first: the subsystems put pages onto them.
    adminPage = new AdminPage(*m_session, PageControl1, PageControl2);
    page(kAdminPage)->layout()->addWidget(adminPage);
    configurationPage = new ConfigurationPage(*m_session, page(QStringLiteral("TBS_Konfiguration")));
    m_hooks.fillOnStart(QStringLiteral("Image_Logo"), ui::StartList::Logo);
    developerTestPage = new DeveloperTestPage(*m_session, page(QStringLiteral("TBS_Test")), m_desktop);

    for (const ui::PageBuilder& build : m_pageBuilders)
        build(*m_pageHost, m_hooks);
    buildReportNumberButtons();
    WirePages(*m_pageHost, *adminPage);
    for (const ui::PageHooks::SearchGrid& grid : m_hooks.searchGrids())
        searchPanel->addGrid(qobject_cast<QTableView*>(grid.grid.data()));
    // Whoever made another report current, every page follows it.
    ui::connectGuarded(&m_session->changes, &core::ChangeNotifier::currentReportChanged, this, *m_dialogs,
                       [this] { m_hooks.reportSelected(); });

    BBT_DB_Repair = new QPushButton(QStringLiteral("Datenbank reparieren"));
    BBT_DB_Repair->setObjectName(QStringLiteral("BBT_DB_Repair"));
    QLayout* tools = page(QStringLiteral("TBS_Tools"))->layout();
    tools->addWidget(BBT_DB_Repair);
    tools->setAlignment(BBT_DB_Repair, Qt::AlignLeft | Qt::AlignTop);
    ui::connectGuarded(BBT_DB_Repair, &QPushButton::clicked, this, *m_dialogs,
                       [this] { RepairDatabase(*m_session); });
}

void MainWindow::buildReportNumberButtons()
{
    BitBtn32 = ui::MakeButton(QStringLiteral("BitBtn32"), QStringLiteral("GA anlegen"));
    BitBtn32->setToolTip(QStringLiteral("Gutachten/Verzeichnisse anlegen "));
    QLayout* customers = page(QStringLiteral("TBS_Kundenliste"))->layout();
    customers->addWidget(BitBtn32);
    customers->setAlignment(BitBtn32, Qt::AlignLeft | Qt::AlignTop);

    // The test tab's page control, unless a page built it already.
    QWidget* test = page(QStringLiteral("TBS_Test"));
    PageControl8 = test->findChild<QTabWidget*>(QStringLiteral("PageControl8"));
    if (!PageControl8) {
        PageControl8 = new QTabWidget;
        PageControl8->setObjectName(QStringLiteral("PageControl8"));
        test->layout()->addWidget(PageControl8);
    }
    TabSheet6 = PageControl8->findChild<QWidget*>(QStringLiteral("TabSheet6"));
    if (!TabSheet6) {
        TabSheet6 = new QWidget;
        TabSheet6->setObjectName(QStringLiteral("TabSheet6"));
        PageControl8->addTab(TabSheet6, QStringLiteral("TabSheet6"));
    }
    CallDat = ui::MakeButton(QStringLiteral("CallDat"), QStringLiteral("DAT / GA anlegen    "));
    CallDat->hide();
    CallDAT1 = ui::MakeButton(QStringLiteral("CallDAT1"), QStringLiteral("DAT"));
    DruckTest1 = ui::MakeButton(QStringLiteral("DruckTest1"), QStringLiteral("DruckTest1"));
    auto* row = new QWidget;
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->addWidget(CallDat);
    rowLayout->addWidget(CallDAT1);
    rowLayout->addWidget(DruckTest1);
    QLayout* sheet = TabSheet6->layout() ? TabSheet6->layout() : new QVBoxLayout(TabSheet6);
    sheet->addWidget(row);
    sheet->setAlignment(row, Qt::AlignLeft | Qt::AlignTop);

    for (QPushButton* b : {BitBtn32, CallDat})
        ui::connectGuarded(b, &QPushButton::clicked, this, *m_dialogs, [this] { casefile::CallDat(*m_session); });
    ui::connectGuarded(CallDAT1, &QPushButton::clicked, this, *m_dialogs,
                       [this] { casefile::CallDAT1(*m_session, *m_desktop); });
    // The PDF writer's test page; a document the library could not create is said.
    ui::connectGuarded(DruckTest1, &QPushButton::clicked, this, *m_dialogs,
                       [this] { documents::ReportPdfNotMade(*m_session, documents::PdfTestPage(*m_session)); });
}

void MainWindow::applyModuleConfig()
{
    adminPage->ApplyModuleConfig();
}

void MainWindow::hideAdminTab()
{
    m_session->access.AdminUnlocked = false;
    applyPageVisibility();
}

void MainWindow::applyPageVisibility()
{
    ui::applyVisibility(this, SessionPageVisibility(*m_session), ui::ActivePage::Keep);
}

void MainWindow::fillStartList(ui::StartList list, const QStringList& items, int current)
{
    for (const ui::PageHooks::Fill& fill : m_hooks.fills()) {
        if (fill.list != list)
            continue;
        auto* combo = findChild<QComboBox*>(fill.target);
        if (!combo) {
            missingStartTarget(fill.target);
            continue;
        }
        if (current == kAppend) {
            combo->addItems(items);
        } else {
            combo->clear();
            combo->addItems(items);
            combo->setCurrentIndex(items.isEmpty() ? -1 : current);
        }
    }
}

void MainWindow::missingStartTarget(const QString& target)
{
    m_missingStartTargets << target;
    qWarning("Start-up: no control \"%s\" to fill", qUtf8Printable(target));
}

void MainWindow::setChoiceLists(const ChoiceLists& lists)
{
    fillStartList(ui::StartList::ReportStates, NameValueItems(lists.reportStates), -1);
    fillStartList(ui::StartList::EmailTextCategories, NameValueItems(lists.emailTextCategories), -1);
    fillStartList(ui::StartList::EmailTextCategoriesEdit, NameValueItems(lists.emailTextCategories), 0);
    fillStartList(ui::StartList::HistoryDocTypes, NameValueItems(lists.historyDocTypes), 0);
    fillStartList(ui::StartList::PictureCategories, NameValueItems(lists.pictureCategories), 1);
    fillStartList(ui::StartList::Addressees, NameValueItems(lists.addressees), 0);
    for (const QString& name : m_hooks.hiddenOnStart()) {
        if (auto* w = findChild<QWidget*>(name))
            w->hide();
        else
            missingStartTarget(name);
    }
}

void MainWindow::readSystemTypList()
{
    adminPage->ReadSystemTypList();
}

void MainWindow::centre(QWidget* panel)
{
    panel->move(width() / 2 - panel->width() / 2, height() / 2 - panel->height() / 2);
}

void MainWindow::centreImportPanels()
{
    // The calculation import's selection panels float over the window, once built.
    for (const char* name : {"PANEL_ImportSelectSD2", "PANEL_ImportSelectSD3"}) {
        if (auto* panel = findChild<QWidget*>(QLatin1String(name)))
            centre(panel);
    }
}

void MainWindow::setWordTemplates(const QStringList& labels)
{
    fillStartList(ui::StartList::WordTemplates, NameValueItems(labels), 0);
}

void MainWindow::setBuildStamp(const QString& text)
{
    LB_Build->setText(text);
}

void MainWindow::showUser(const QString& label, int level)
{
    Label_UserName->setText(label);
    if (level < kRestrictedLevelLimit)
        ApplyRestrictedLayout();
    else
        applyPageVisibility();
}

void MainWindow::showPages()
{
    // The start screen goes first, so that the window need not grow to hold both.
    centralWidget()->findChild<QWidget*>(QStringLiteral("IntroArea"))->hide();
    PageControl1->show();
}

void MainWindow::setLogo(const QString& file)
{
    for (const ui::PageHooks::Fill& fill : m_hooks.fills()) {
        if (fill.list != ui::StartList::Logo)
            continue;
        if (auto* logo = findChild<QLabel*>(fill.target))
            logo->setPixmap(QPixmap(file));
        else
            missingStartTarget(fill.target);
    }
}

void MainWindow::setReportColumns(const QStringList& columns)
{
    fillStartList(ui::StartList::ReportColumns, columns, kAppend);
}

void MainWindow::setCompanyRows(const QStringList& felder, const QStringList& werte)
{
    fillStartList(ui::StartList::CompanyFields, felder, kAppend);
    fillStartList(ui::StartList::CompanyValues, werte, kAppend);
}

// The user's level

void MainWindow::ApplyRestrictedLayout()
{
    if (auto* memo = findChild<QPlainTextEdit*>(QStringLiteral("Memo9"))) {
        QString names;
        for (int i = 0; i < PageControl1->count(); ++i)
            names += PageControl1->widget(i)->objectName();
        memo->setPlainText(memo->toPlainText() + names);
    }
    applyPageVisibility();
}

// Keys and closing

void MainWindow::relogin()
{
    if (!ReloginUser(*m_session))
        return;
    // Another user: the administrator lock closes again.
    m_session->access.AdminUnlocked = false;
    PANEL_Passwort->hide();
    showUser(UserLabelText(*m_session), m_session->CurrentUserLevel);
}

void MainWindow::FormKeyDown(int key)
{
    centreImportPanels();
    // Before the login there is neither an administration page nor a user to change.
    if (!m_loggedIn)
        return;
    if (key == Qt::Key_F11)
        PANEL_Passwort->toggle();
    else if (key == Qt::Key_F12)
        relogin();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        // A key event travels up to the parents of the focused control; take
        // it once, where it starts.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : this;
        if (widget == target && widget->window() == this) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            ui::guard(*m_dialogs, [this, key] { FormKeyDown(key); });
            // F11 and F12 belong to the window and end here. Passed on, the key
            // would travel up to the window, and when the dialog they opened has
            // taken the focus away, the window counts as the target then and
            // would run them a second time.
            if (key == Qt::Key_F11 || key == Qt::Key_F12)
                return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (!m_session->isConnected()) {
        event->accept();
        return;
    }
    // An edit still in a control is handed to its field when the focus leaves it.
    if (QWidget* focused = QApplication::focusWidget(); focused && focused->window() == this)
        focused->clearFocus();
    QString failure;
    try {
        SavePendingEdits(*m_session);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("Unbekannter Fehler");
    }
    if (!failure.isEmpty()) {
        const ui::Answer answer = m_dialogs->message(
            QStringLiteral("Die letzten Änderungen konnten nicht gespeichert werden:\n") + failure
                + QStringLiteral("\n\nProgramm trotzdem beenden? Die Änderungen gehen dann verloren."),
            QStringLiteral("Error"), ui::Buttons::YesNo, ui::Icon::Error);
        if (answer != ui::Answer::Yes) {
            event->ignore();
            return;
        }
        DiscardPendingEdits(*m_session);
    }
    event->accept();
}

}  // namespace zav::app
