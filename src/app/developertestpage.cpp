#include "developertestpage.h"

#include "app/developertools.h"
#include "calcimport/datszf.h"
#include "calcimport/sd3xml.h"
#include "platform/base/error.h"
#include "core/session.h"
#include "documents/documentfile.h"
#include "platform/shell/shell.h"
#include "platform/ui/guard.h"
#include "platform/ui/tablemodel.h"
#include "platform/ui/widgets.h"

#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextOption>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace zav::app {

using namespace zav::core;

namespace {

QWidget* addPage(QTabWidget* control, const QString& name, const QString& caption)
{
    auto* page = ui::MakeNamed<QWidget>(name);
    control->addTab(page, caption);
    return page;
}

}  // namespace

DeveloperTestPage::DeveloperTestPage(Session& session, QWidget* host, shell::Desktop* desktop)
    : QWidget(host), m_session(session), m_host(host), m_desktop(desktop)
{
    if (!m_desktop) {
        m_ownDesktop = std::make_unique<shell::SystemDesktop>();
        m_desktop = m_ownDesktop.get();
    }
    setObjectName(QStringLiteral("DeveloperTestPage"));
    ui::Dialogs& dialogs = m_session.dialogs();
    PageControl8 = ui::MakeNamed<QTabWidget>(QStringLiteral("PageControl8"));

    // SaveUserData: the halves of the value scrambling, step by step
    TabSheet3 = addPage(PageControl8, QStringLiteral("TabSheet3"), QStringLiteral("SaveUserData"));
    Edit6 = ui::MakeNamed<QLineEdit>(QStringLiteral("Edit6"));
    Button7 = ui::MakeNamed<QPushButton>(QStringLiteral("Button7"), QStringLiteral("Button7"));
    Button21 = ui::MakeNamed<QPushButton>(QStringLiteral("Button21"), QStringLiteral("Decrypt "));
    auto* scramble = new QGridLayout(TabSheet3);
    scramble->addWidget(Edit6, 0, 0);
    scramble->addWidget(Button7, 0, 1);
    scramble->addWidget(Button21, 0, 2);
    int row = 1;
    for (QPlainTextEdit** memo : {&Memo4, &Memo5, &Memo6, &Memo7, &Memo8}) {
        const QString name = QStringLiteral("Memo%1").arg(row + 3);
        *memo = ui::MakeNamed<QPlainTextEdit>(name);
        // The steps are unbroken strings of up to 262,136 digits: wrapped
        // between words, each line would be measured along the whole rest of
        // the string, which froze the window for many seconds.
        (*memo)->setWordWrapMode(QTextOption::WrapAnywhere);
        scramble->addWidget(new QLabel(name), row, 0, Qt::AlignTop);
        scramble->addWidget(*memo, row, 1, 1, 2);
        ++row;
    }

    // XML Read: the report table, sorted by a title click
    TabSheet15 = addPage(PageControl8, QStringLiteral("TabSheet15"), QStringLiteral("XML Read"));
    DBGrid62 = ui::MakeNamed<QTableView>(QStringLiteral("DBGrid62"));
    auto* reports = new ui::TableModel(m_session.table(db::kReports), dialogs, DBGrid62);
    reports->setColumns({{QStringLiteral("GutachtenNr"), QStringLiteral("GaNr")},
                         {QStringLiteral("Schadennummer"), {}},
                         {QStringLiteral("Auftrag_vom"), QStringLiteral("Datum Auftrag")},
                         {QStringLiteral("Nachname_Anspruchsteller_AST"), QStringLiteral("Anspruchsteller")},
                         {QStringLiteral("Nachname_AG"), QStringLiteral("Auftraggeber")},
                         {QStringLiteral("Versicherung"), {}},
                         {QStringLiteral("Firma_AST"), QStringLiteral("Firma")},
                         {QStringLiteral("Gebuehr_Brutto"), QStringLiteral("Brutto")},
                         {QStringLiteral("Rechnungsnummer"), QStringLiteral("Rechnungs-Nr")},
                         {QStringLiteral("Druckdatum"), QStringLiteral("Datum")},
                         {QStringLiteral("Zahlunsstatus"), QStringLiteral("Bezahlt")},
                         {QStringLiteral("Mahndatum1"), {}},
                         {QStringLiteral("Mahndatum2"), {}},
                         {QStringLiteral("Mahndatum3"), {}},
                         {QStringLiteral("Bank_ID"), QStringLiteral("BID")},
                         {QStringLiteral("Bank_ZE"), {}},
                         {QStringLiteral("Datum_ZE"), {}},
                         {QStringLiteral("Sachverstaendiger"), QStringLiteral("SV")},
                         {QStringLiteral("Amtliches_Kennzeichen_VN"), QStringLiteral("KZ_VN")},
                         {QStringLiteral("Amtliches_Kennzeichen_AST"), QStringLiteral("KZ_AST")},
                         {QStringLiteral("Ereignis_vom_Unfalltag"), QStringLiteral("Unfalltag")},
                         {QStringLiteral("Firma_VN"), {}},
                         {QStringLiteral("Firma_AG"), {}}});
    reports->bindSelection(DBGrid62);
    DBGrid62->horizontalHeader()->setSectionsClickable(true);
    Button25 = ui::MakeNamed<QPushButton>(QStringLiteral("Button25"), QStringLiteral("Button25"));
    Button25->setToolTip(QStringLiteral("Bezahlt-Status des Gutachtens umschalten (nur bei geöffneter "
                                        "Administrator-Sperre)"));
    CallMsWord = ui::MakeNamed<QPushButton>(QStringLiteral("CallMsWord"), QStringLiteral("Word"));
    CallMsWord->setToolTip(QStringLiteral("Word-Dokument des Gutachtens aus der Testvorlage anlegen und öffnen"));
    auto* reportLayout = new QVBoxLayout(TabSheet15);
    reportLayout->addWidget(DBGrid62, 1);
    auto* reportButtons = new QHBoxLayout;
    reportButtons->addWidget(Button25);
    reportButtons->addWidget(CallMsWord);
    reportButtons->addStretch(1);
    reportLayout->addLayout(reportButtons);
    TabSheet15->installEventFilter(this);

    // AudaTex Import: the element names of the XML read test
    AudaImport = addPage(PageControl8, QStringLiteral("AudaImport"), QStringLiteral("AudaTex Import"));
    Memo9 = ui::MakeNamed<QPlainTextEdit>(QStringLiteral("Memo9"));
    Button5 = ui::MakeNamed<QPushButton>(QStringLiteral("Button5"), QStringLiteral("XMLReadTest"));
    auto* audaLayout = new QVBoxLayout(AudaImport);
    audaLayout->addWidget(Memo9);
    audaLayout->addWidget(Button5, 0, Qt::AlignLeft);
    AudaImport->installEventFilter(this);

    // TabSheet8: an XML file into the scratch table
    TabSheet8 = addPage(PageControl8, QStringLiteral("TabSheet8"), QStringLiteral("TabSheet8"));
    Button26 = ui::MakeNamed<QPushButton>(QStringLiteral("Button26"), QStringLiteral("XMLFileds2DB"));
    Button26->setToolTip(QStringLiteral("XML-Datei in die Importtabelle laden (nur bei geöffneter "
                                        "Administrator-Sperre)"));
    auto* sheet8 = new QVBoxLayout(TabSheet8);
    sheet8->addWidget(Button26, 0, Qt::AlignLeft | Qt::AlignTop);
    TabSheet8->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PageControl8);
    if (host->layout())
        host->layout()->addWidget(this);
    host->installEventFilter(this);

    ui::connectGuarded(Button7, &QPushButton::clicked, this, dialogs, [this] { Button7Click(); });
    ui::connectGuarded(Button21, &QPushButton::clicked, this, dialogs, [this] { Button21Click(); });
    ui::connectGuarded(DBGrid62->horizontalHeader(), &QHeaderView::sectionClicked, this, dialogs,
                       [this](int column) { DBGrid62TitleClick(column); });
    ui::connectGuarded(Button25, &QPushButton::clicked, this, dialogs, [this] { Button25Click(); });
    ui::connectGuarded(CallMsWord, &QPushButton::clicked, this, dialogs, [this] { CallMsWordClick(); });
    ui::connectGuarded(Button5, &QPushButton::clicked, this, dialogs, [this] { Button5Click(); });
    ui::connectGuarded(Button26, &QPushButton::clicked, this, dialogs, [this] { Button26Click(); });
}

DeveloperTestPage::~DeveloperTestPage() = default;

bool DeveloperTestPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show) {
        if (watched == m_host)
            ui::guard(m_session.dialogs(), [this] { TBS_TestShow(); });
        else if (watched == TabSheet15)
            Button25->setEnabled(m_session.access.AdminUnlocked);
        else if (watched == AudaImport)
            Button5->setEnabled(m_session.access.AdminUnlocked);
        else if (watched == TabSheet8)
            Button26->setEnabled(m_session.access.AdminUnlocked);
    }
    return QWidget::eventFilter(watched, event);
}

void DeveloperTestPage::TBS_TestShow()
{
    FilterToDos(m_session);
}

void DeveloperTestPage::Button7Click()
{
    const ScrambleSteps steps = ScrambleStepsOf(Edit6->text());
    Memo4->setPlainText(steps.bits);
    Memo5->setPlainText(steps.scrambled);
    Memo6->setPlainText(steps.bitsAgain);
    Memo7->setPlainText(steps.plain);
}

void DeveloperTestPage::Button21Click()
{
    Memo8->setPlainText(ScrambleStepsOf(Memo4->toPlainText()).scrambled);
}

void DeveloperTestPage::DBGrid62TitleClick(int column)
{
    auto* model = static_cast<ui::TableModel*>(DBGrid62->model());
    const QString field = model->fieldName(column);
    if (!field.isEmpty())
        SortReports(m_session, field);
}

void DeveloperTestPage::Button25Click()
{
    TogglePaidFlag(m_session);
}

namespace {

// The XML file the user picks for a tool; empty on Cancel or while the
// administrator lock is closed (after saying so).
QString chooseXmlFile(Session& session)
{
    if (!session.access.AdminUnlocked) {
        session.dialogs().message(
            QStringLiteral("Die XML-Werkzeuge arbeiten nur bei geöffneter Administrator-Sperre (F11)."),
            QStringLiteral("XML-Test"));
        return {};
    }
    return session.dialogs().openFile(QStringLiteral("XML-Datei öffnen"), session.AppDir,
                                      QStringLiteral("XML-Dateien (*.xml *.XML)"));
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw zav::Error(QStringLiteral("Die Datei '%1' kann nicht gelesen werden.").arg(path));
    return file.readAll();
}

}  // namespace

void DeveloperTestPage::Button5Click()
{
    const QString path = chooseXmlFile(m_session);
    if (path.isEmpty())
        return;
    const calcimport::XmlReadTest test = calcimport::RunXmlReadTest(readAll(path), path);
    ui::Dialogs& dialogs = m_session.dialogs();
    if (!test.error.isEmpty()) {
        dialogs.message(test.error, QString::fromUtf16(calcimport::kImportErrorCaption));
        return;
    }
    for (const auto& [name, value] : test.found) {
        dialogs.message(name, QString());
        dialogs.message(value, QString());
    }
    Memo9->setPlainText(test.names.isEmpty() ? QString() : test.names.join(u'\n') + u'\n');
}

void DeveloperTestPage::Button26Click()
{
    const QString path = chooseXmlFile(m_session);
    if (path.isEmpty())
        return;
    const QString error = calcimport::LoadXmlIntoImpDatFelder(m_session, readAll(path), path);
    if (!error.isEmpty())
        m_session.dialogs().message(error, QString::fromUtf16(calcimport::kImportErrorCaption));
}

void DeveloperTestPage::CallMsWordClick()
{
    documents::CallMsWord(m_session, *m_desktop);
}

}  // namespace zav::app
