/*
 * Builds the report tab's "Status" page on two tables of its own, the settlement history and the
 * documents of its current event, both registered with the session and opened filtered so that
 * they show nothing until a report is chosen. Every button, combo and grid is connected through
 * ui::connectGuarded to a handler that calls one routine of settlementhistory. Report changes
 * arrive through the follow hook in followReport(), which refilters the events and, while the
 * statement controls are visible, reads the addressee again. `m_addressReport` records which
 * report the addressee label was read for, and "Export" stops once and re-reads the label when
 * that is no longer the current report. BuildSettlementHistoryPages places this page and the
 * HistoryPage into the host.
 */
#include "statuspage.h"

#include "casefile/historypage.h"
#include "casefile/insurancepage.h"
#include "platform/ui/pagehost.h"
#include "platform/ui/pagehooks.h"
#include "casefile/reportrecord.h"
#include "casefile/settlementhistory.h"
#include "core/currentreport.h"
#include "core/session.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/ui/fieldbinding.h"
#include "platform/ui/guard.h"
#include "platform/ui/tablemodel.h"
#include "platform/ui/widgets.h"

#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTabWidget>
#include <QVBoxLayout>

namespace zav::casefile {

namespace {

// The text part of a name-value item ("2=Stellungnahme"); empty for none.
QString itemText(const QComboBox* combo)
{
    // A combo with nothing chosen, and only its placeholder showing, has index -1.
    if (combo->currentIndex() < 0)
        return {};
    const QString item = combo->currentText();
    // Only the first '=' splits the item: "2=Stellungnahme" gives "Stellungnahme", "a=b=c" gives
    // "b=c", and an item without '=' is returned whole.
    const qsizetype eq = item.indexOf(u'=');
    return eq < 0 ? item : item.mid(eq + 1);
}

}  // namespace

// The tables belong to this page through unique_ptr and are built on the session's database with
// the SQL of the history and of its documents.
StatusPage::StatusPage(core::Session& session, ui::Dialogs& dialogs, shell::Desktop& desktop, QWidget* parent)
    : QWidget(parent),
      m_session(session),
      m_dialogs(dialogs),
      m_desktop(desktop),
      m_history(std::make_unique<db::Table>(session.database(), db::kSettlementHistory.sql())),
      m_documents(std::make_unique<db::Table>(session.database(), db::kHistoryDocuments.sql()))
{
    setObjectName(QStringLiteral("StatusPage"));
    m_session.addPageTable(m_history.get());
    m_session.addPageTable(m_documents.get());
    // Nothing is shown until a report is chosen.
    m_history->setFilter(casefile::ReportHistoryFilter(QString(), QString()));
    m_history->setFiltered(true);
    m_history->open();
    // Id 0 matches no document; ShowEventDocuments() refilters the table once an event is clicked.
    m_documents->setFilter(db::Filter::eq(QStringLiteral("id"), 0));
    m_documents->setFiltered(true);
    m_documents->open();

    CB_RegulierungDocType = new QComboBox(this);
    CB_RegulierungDocType->setObjectName(QStringLiteral("CB_RegulierungDocType"));
    CB_RegulierungDocType->setPlaceholderText(QStringLiteral("Ereignistyp"));
    CB_toAdressEvent = new QComboBox(this);
    CB_toAdressEvent->setObjectName(QStringLiteral("CB_toAdressEvent"));
    CB_toAdressEvent->setPlaceholderText(QStringLiteral("Adresse"));
    LB_AdressTo = ui::MakePlainLabel(QString(), this);
    LB_AdressTo->setObjectName(QStringLiteral("LB_AdressTo"));
    StatusEventAdd =
        ui::MakeButton("StatusEventAdd", QStringLiteral("Neu"), this, QStringLiteral("Neues Ereignis anlegen"));
    StatusEventDelete =
        ui::MakeButton("StatusEventDelete", QStringLiteral("löschen"), this, QStringLiteral("Ereignis löschen"));
    BBT_Stellungnahme =
        ui::MakeButton("BBT_Stellungnahme", QStringLiteral("Export"), this, QStringLiteral("Export to Word"));
    StatusDocAdd =
        ui::MakeButton("StatusDocAdd", QStringLiteral("Neu"), this, QStringLiteral("Neues Dokument zuweisen"));
    StatusDocOpen =
        ui::MakeButton("StatusDocOpen", QStringLiteral("Öffnen"), this, QStringLiteral("Dokument aufrufen "));

    DBGrid4 = ui::MakeRowGrid("DBGrid4", this);
    auto* events = new ui::TableModel(*m_history, dialogs, DBGrid4);
    events->setColumns({{"id", "Nr."},
                        {"Ereignis", {}},
                        {"Ansprechpartner", {}},
                        {"Telefon", {}},
                        {"Versicherung", {}},
                        {"Datum", {}},
                        {"Frist", {}}});
    events->bindSelection(DBGrid4);
    DBMemo7 = new QPlainTextEdit(this);
    DBMemo7->setObjectName(QStringLiteral("DBMemo7"));
    // The memo edits the current event's `Notiz`, which ExportStatement() uses as the statement
    // text.
    new ui::FieldBinding(*m_history, QStringLiteral("Notiz"), DBMemo7, dialogs);
    DBGrid5 = ui::MakeRowGrid("DBGrid5", this);
    // Document paths are never typed in; they are stored only by ChooseEventDocument() when a row
    // is clicked.
    DBGrid5->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* documentsModel = new ui::TableModel(*m_documents, dialogs, DBGrid5);
    documentsModel->setColumns({{"id", "Nr."}, {"Dokumentpfad", {}}});
    documentsModel->bindSelection(DBGrid5);
    // Read-only: the report's state changes only through `CB_Status` and CB_StatusChange().
    DBEdit_Status = new QLineEdit(this);
    DBEdit_Status->setObjectName(QStringLiteral("DBEdit_Status"));
    DBEdit_Status->setReadOnly(true);
    DBEdit_Status->setMaximumWidth(60);
    new ui::FieldBinding(session.table(db::kReports), QStringLiteral("Status"), DBEdit_Status, dialogs);

    Panel_AdressTo = new QFrame(this);
    Panel_AdressTo->setObjectName(QStringLiteral("Panel_AdressTo"));
    Panel_AdressTo->setFrameShape(QFrame::Panel);
    Panel_AdressTo->setFrameShadow(QFrame::Raised);
    auto* address = new QFormLayout(Panel_AdressTo);
    // The order of this list must match the field order of TypedAddress, because showAddress()
    // reads Edit21 to Edit27 in that order; `number` gives the edits the object names Edit21 to
    // Edit27.
    const std::pair<QLineEdit**, const char*> edits[] = {
        {&Edit21, "Firma"}, {&Edit22, "Anrede"},      {&Edit23, "Vorname"}, {&Edit24, "Nachname"},
        {&Edit25, "Strasse"}, {&Edit26, "Postleitzahl"}, {&Edit27, "Ort"},
    };
    int number = 21;
    for (const auto& [edit, caption] : edits) {
        *edit = new QLineEdit(Panel_AdressTo);
        (*edit)->setObjectName(QStringLiteral("Edit%1").arg(number++));
        address->addRow(QString::fromUtf8(caption), *edit);
    }
    // Both buttons only hide the panel. What was typed stays in the edits and reaches LB_AdressTo
    // at the next showAddress().
    BitBtn23 = ui::MakeButton("BitBtn23", QStringLiteral("übernehmen"), Panel_AdressTo, QString());
    BitBtn27 = ui::MakeButton("BitBtn27", QStringLiteral("schließen"), Panel_AdressTo, QString());
    auto* panelButtons = new QHBoxLayout;
    panelButtons->addWidget(BitBtn23);
    panelButtons->addWidget(BitBtn27);
    address->addRow(panelButtons);

    auto* top = new QHBoxLayout;
    top->addWidget(CB_RegulierungDocType);
    top->addWidget(StatusEventAdd);
    top->addWidget(StatusEventDelete);
    top->addSpacing(16);
    top->addWidget(CB_toAdressEvent);
    top->addWidget(BBT_Stellungnahme);
    top->addStretch(1);
    top->addWidget(ui::MakePlainLabel(QStringLiteral("Status"), this));
    top->addWidget(DBEdit_Status);
    auto* left = new QVBoxLayout;
    left->addWidget(ui::MakePlainLabel(QStringLiteral("Regulierungsverlauf "), this));
    left->addWidget(DBGrid4, 2);
    left->addWidget(ui::MakePlainLabel(QStringLiteral("Notizen / Email-Nachricht"), this));
    left->addWidget(DBMemo7, 1);
    auto* documentButtons = new QHBoxLayout;
    documentButtons->addWidget(ui::MakePlainLabel(QStringLiteral("Dokumente"), this));
    documentButtons->addStretch(1);
    documentButtons->addWidget(StatusDocAdd);
    documentButtons->addWidget(StatusDocOpen);
    left->addLayout(documentButtons);
    left->addWidget(DBGrid5, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(LB_AdressTo);
    right->addWidget(Panel_AdressTo);
    right->addStretch(1);
    auto* body = new QHBoxLayout;
    body->addLayout(left, 3);
    body->addLayout(right, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(top);
    layout->addLayout(body, 1);

    // Binds a button to a member handler; any failure inside the handler is handled by the guard
    // with `m_dialogs`.
    auto on = [this](QPushButton* button, void (StatusPage::*handler)()) {
        ui::connectGuarded(button, &QPushButton::clicked, this, m_dialogs, [this, handler] { (this->*handler)(); });
    };
    on(StatusEventAdd, &StatusPage::StatusEventAddClick);
    on(StatusEventDelete, &StatusPage::StatusEventDeleteClick);
    on(BBT_Stellungnahme, &StatusPage::BBT_StellungnahmeClick);
    on(StatusDocAdd, &StatusPage::StatusDocAddClick);
    on(StatusDocOpen, &StatusPage::StatusDocOpenClick);
    on(BitBtn23, &StatusPage::BitBtn23Click);
    on(BitBtn27, &StatusPage::BitBtn27Click);
    // A new addressee runs the same handler as a new event type, so the events are refiltered and
    // the address is read again.
    for (QComboBox* combo : {CB_RegulierungDocType, CB_toAdressEvent})
        ui::connectGuarded(combo, &QComboBox::activated, this, m_dialogs, [this] { CB_RegulierungDocTypeChange(); });
    ui::connectGuarded(DBGrid4, &QTableView::clicked, this, m_dialogs, [this] { DBGrid4CellClick(); });
    ui::connectGuarded(DBGrid5, &QTableView::clicked, this, m_dialogs, [this] { DBGrid5CellClick(); });
}

StatusPage::~StatusPage() = default;

void StatusPage::registerHooks(ui::PageHooks& hooks)
{
    // The statement controls start hidden; CB_RegulierungDocTypeChange() shows them only for the
    // type "Stellungnahme".
    hooks.fillOnStart(QStringLiteral("CB_RegulierungDocType"), ui::StartList::HistoryDocTypes);
    hooks.fillOnStart(QStringLiteral("CB_toAdressEvent"), ui::StartList::Addressees);
    for (const char* name : {"CB_toAdressEvent", "LB_AdressTo", "BBT_Stellungnahme", "Panel_AdressTo"})
        hooks.hideOnStart(QString::fromLatin1(name));
    // followReport() runs whenever the report or the customer changes.
    hooks.follow(this, {this}, m_dialogs, [this] { followReport(); }, ui::PageHooks::Follows::ReportAndCustomer);
}

void StatusPage::watchStatusCombo(QComboBox* combo)
{
    // Until this is called `m_statusCombo` stays null and CB_StatusChange() does nothing.
    m_statusCombo = combo;
    ui::connectGuarded(combo, &QComboBox::activated, this, m_dialogs, [this] { CB_StatusChange(); });
}

void StatusPage::setStatementMaker(std::unique_ptr<casefile::StatementDocumentMaker> maker)
{
    // Takes ownership of the maker; without one, BBT_StellungnahmeClick() makes no document.
    m_maker = std::move(maker);
}

QString StatusPage::eventType() const
{
    return itemText(CB_RegulierungDocType);
}

void StatusPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Each time the page is shown, the current report's events of the chosen type are listed
    // again.
    ui::guard(m_dialogs, [this] { TBS_RegulierungsverlaufShow(); });
}

void StatusPage::TBS_RegulierungsverlaufShow()
{
    casefile::ShowReportHistory(m_session, *m_history, *m_documents, eventType());
}

void StatusPage::followReport()
{
    TBS_RegulierungsverlaufShow();
    // The Export button is visible only while a statement is being made, so only then does the
    // addressee follow the new report.
    if (BBT_Stellungnahme->isVisibleTo(this))
        showAddress();
}

void StatusPage::showAddress()
{
    const int addressee = CB_toAdressEvent->currentIndex();
    const casefile::TypedAddress typed{Edit21->text(), Edit22->text(), Edit23->text(), Edit24->text(),
                                       Edit25->text(), Edit26->text(), Edit27->text()};
    // With no addressee chosen (-1) the lawyer (0) is used; the combo's indexes 0 to 3 match the
    // enum values.
    const auto chosen = static_cast<casefile::StatementAddressee>(addressee < 0 ? 0 : addressee);
    LB_AdressTo->setText(casefile::StatementAddressText(m_session, chosen, typed));
    // Recorded so that BBT_StellungnahmeClick() can tell when the label belongs to another report.
    m_addressReport = core::CurrentReportNumber(m_session);
}

void StatusPage::CB_RegulierungDocTypeChange()
{
    // Without a current report the list, the address and the visibility all stay as they are.
    if (!casefile::FilterReportHistory(m_session, *m_history, eventType()))
        return;
    showAddress();
    const int addressee = CB_toAdressEvent->currentIndex();
    const auto chosen = static_cast<casefile::StatementAddressee>(addressee < 0 ? 0 : addressee);
    // The insurance page's search is fed only for the insurer addressee, and only when
    // BuildSettlementHistoryPages found that page.
    if (chosen == casefile::StatementAddressee::Versicherung && showInsurerSearch)
        showInsurerSearch(m_session.table(db::kReports).value(QStringLiteral("Versicherung")).toString());
    // The label has already been recomputed at this point even when it is about to be hidden; the
    // panel shows only for a statement to "Sonstige Adresse".
    const bool statement = eventType() == casefile::kStatementType;
    CB_toAdressEvent->setVisible(statement);
    LB_AdressTo->setVisible(statement);
    BBT_Stellungnahme->setVisible(statement);
    Panel_AdressTo->setVisible(statement && chosen == casefile::StatementAddressee::SonstigeAdresse);
}

void StatusPage::BitBtn23Click()
{
    Panel_AdressTo->hide();
}

void StatusPage::BitBtn27Click()
{
    Panel_AdressTo->hide();
}

void StatusPage::StatusEventAddClick()
{
    casefile::AddReportEvent(m_session, *m_history, eventType());
}

void StatusPage::StatusEventDeleteClick()
{
    casefile::DeleteHistoryEvent(m_session, *m_history);
}

void StatusPage::DBGrid4CellClick()
{
    casefile::ShowEventDocuments(*m_history, *m_documents);
}

void StatusPage::StatusDocAddClick()
{
    casefile::AddEventDocument(*m_history, *m_documents);
}

void StatusPage::DBGrid5CellClick()
{
    casefile::ChooseEventDocument(m_session, *m_history, *m_documents);
}

void StatusPage::StatusDocOpenClick()
{
    casefile::OpenEventDocument(m_session, *m_documents, m_desktop);
}

void StatusPage::BBT_StellungnahmeClick()
{
    Panel_AdressTo->hide();
    // The addressee shown was read from another report: the user sees it first.
    if (m_addressReport != core::CurrentReportNumber(m_session)) {
        showAddress();
        m_dialogs.message(QStringLiteral("Der Empfänger wurde für das Gutachten ") + m_addressReport
                              + QStringLiteral(" neu gelesen. Bitte prüfen Sie ihn und klicken Sie erneut auf Export."),
                          QStringLiteral("Stellungnahme"));
        return;
    }
    if (m_maker)
        casefile::ExportStatement(m_session, *m_history, LB_AdressTo->text(), *m_maker);
}

void StatusPage::CB_StatusChange()
{
    if (!m_statusCombo)
        return;
    // The combo's index is the state number that gets stored.
    if (casefile::ChangeReportStatus(m_session, m_statusCombo->currentIndex()))
        return;
    // Refused: the combo shows the stored state again.
    db::Table& reports = m_session.table(db::kReports);
    // Without a current report, or with a stored state beyond the combo's items (state 5 in a
    // four-item combo), the combo ends with no selection (-1).
    const int stored = reports.hasCurrentRow() ? reports.value(QStringLiteral("Status")).toInt() : -1;
    // The combo's signals are blocked while it is reset, so the reset does not reach
    // CB_StatusChange() again.
    const QSignalBlocker quiet(m_statusCombo);
    m_statusCombo->setCurrentIndex(stored < m_statusCombo->count() ? stored : -1);
}

void BuildSettlementHistoryPages(ui::PageHost& host, ui::PageHooks& hooks)
{
    core::Session& session = host.session();
    ui::Dialogs& dialogs = host.dialogs();
    // Created without a parent; adding it to the page's layout gives it one.
    auto* status = new StatusPage(session, dialogs, host.desktop());
    status->registerHooks(hooks);
    // Looked up by object name in the main window; without `CB_Status` no change of state is asked
    // or stored here.
    if (auto* statusCombo = host.window()->findChild<QComboBox*>(QStringLiteral("CB_Status")))
        status->watchStatusCombo(statusCombo);
    if (auto* insurers = host.window()->findChild<InsurancePage*>()) {
        status->showInsurerSearch = [insurers](const QString& name) {
            // The search edit's signals are blocked, so setting the name does not start the
            // insurance page's own handling of typed text.
            const QSignalBlocker quiet(insurers->SearchAssurance);
            insurers->SearchAssurance->setText(name);
        };
    }
    if (QWidget* page = host.page(QStringLiteral("TBS_Regulierungsverlauf")))
        page->layout()->addWidget(status);

    auto* overview = new HistoryPage(session, dialogs);
    overview->registerHooks(hooks);
    if (QWidget* page = host.page(QStringLiteral("HelpPage")))
        page->layout()->addWidget(overview);
    // `host` is captured by reference, so it must outlive the HistoryPage's connection; the signal
    // switches to the report page `TBS_Gutachten`.
    ui::connectGuarded(overview, &HistoryPage::reportTabRequested, overview, dialogs,
                       [&host] { host.showPage(QStringLiteral("TBS_Gutachten")); });
}

}  // namespace zav::casefile
