/*
 * Builds the three party pages of the report tab as Qt widgets: their edits are bound to the
 * report table by FieldBinding, and each button and grid click forwards to one routine of
 * casefile/parties. The grids are TableModels over the lawyers, brokers, reports and bookings
 * tables, each with a fixed column list. The broker page records which report its four unbound
 * edits were filled for, and hands that number to SaveBroker so a save after another report became
 * current is refused. Those edits are refilled whenever the page is shown, and also through the
 * hook that registerHooks sets up.
 */
#include "partiespage.h"

#include "platform/ui/pagehooks.h"
#include "casefile/parties.h"
#include "casefile/reportentrypage.h"
#include "casefile/reportrecord.h"
#include "casefile/reportselection.h"
#include "core/currentreport.h"
#include "core/session.h"
#include "platform/db/table.h"
#include "platform/ui/fieldbinding.h"
#include "platform/ui/guard.h"
#include "platform/ui/tablemodel.h"
#include "platform/ui/widgets.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

#include <utility>

namespace zav::casefile {

namespace {

using Column = ui::TableModel::Column;

// A form of edits bound to `table`, one row per (column, label).
QFormLayout* boundForm(db::Table& table, ui::Dialogs& dialogs, const QList<Column>& columns, QWidget* parent)
{
    // Each edit is named "DBEdit_" plus its field, so a page can find it again by findChild; the
    // binding is reached as a child of its edit, so it is not kept here.
    auto* form = new QFormLayout;
    for (const Column& c : columns) {
        auto* edit = new QLineEdit(parent);
        edit->setObjectName(QStringLiteral("DBEdit_") + c.field);
        new ui::FieldBinding(table, c.field, edit, dialogs);
        form->addRow(c.title, edit);
    }
    return form;
}

// Ten rows: the nine client address columns plus the order date, which has no _AG suffix and is
// the only date edit of the client page.
const QList<Column> kClientEdits = {
    {"Firma_AG", "Firma"},         {"Anrede_AG", "Anrede"},       {"Vorname_AG", "Vorname"},
    {"Nachname_AG", "Nachname"},   {"Strasse_Nr_AG", "Strasse"},  {"Postleitzahl_AG", "PLZ"},
    {"Ort_AG", "Ort"},             {"Telefonnummer_AG", "Telefon"}, {"EmailAdresse_AG", "Email"},
    {"Auftrag_vom", "Auftrag vom"},
};

// The same labels in the same order as the client minus the order date, so the two group boxes
// line up row by row.
const QList<Column> kClaimantEdits = {
    {"Firma_AST", "Firma"},
    {"Anrede_Anspruchsteller_AST", "Anrede"},
    {"Vorname_Anspruchsteller_AST", "Vorname"},
    {"Nachname_Anspruchsteller_AST", "Nachname"},
    {"Strasse_AST", "Strasse"},
    {"Postleitzahl_AST", "PLZ"},
    {"Ort_AST", "Ort"},
    {"Telefonnummer_AST", "Telefon"},
    {"Email_AST", "Email"},
};

// The lawyer form leaves out the remark Bemerkung_RA, which only the `Anwalt` grid shows.
const QList<Column> kLawyerEdits = {
    {"Firma_RA", "Kanzlei"},        {"Anrede_RA", "Anrede"}, {"Vorname_RA", "Vorname"},
    {"Nachname_RA", "Nachname"},    {"Strasse_Nr_RA", "Strasse"}, {"Postleitzahl_RA", "PLZ"},
    {"Ort_RA", "Ort"},              {"Telefonnummer_RA", "Telefonnummer"}, {"EmailAdresse_RA", "EmailAdresse"},
};

// Grid columns of the `Anwalt` table; the header sort below maps a clicked column back to one of
// these fields.
const QList<Column> kLawyerColumns = {
    {"Vorname_RA", "Vorname"},   {"Nachname_RA", "Nachname"},         {"Strasse_Nr_RA", "Strasse"},
    {"Postleitzahl_RA", "PLZ"},  {"Ort_RA", "Ort"},                   {"Anrede_RA", "Anrede"},
    {"Telefonnummer_RA", "Telefonnummer"}, {"EmailAdresse_RA", "EmailAdresse"}, {"Bemerkung_RA", "Bemerkung"},
    {"Firma_RA", "Firma"},
};

const QList<Column> kBrokerColumns = {
    {"VermittlerID", "VID"},        {"Vorname", ""},        {"Nachname", ""},
    {"Firma", ""},                  {"Telefonnummer", ""},  {"EmailAdresse", "Email Adresse"},
    {"ProvisionEingang", "Prov.-Ein"}, {"ProvisionAusgang", "Prov.-Aus"},
};

// Shown over the same reports table the forms are bound to, so when a broker click filters the
// reports this grid shows only that broker's reports.
const QList<Column> kBrokerReportColumns = {
    {"Nr", ""},
    {"VermittlerID", "ViD"},
    {"VermittlerForderung", "Forderung"},
    {"VermittlerZahlung", "Zahlung"},
    {"VM_RngNr", "Rng-Nr,  Datum"},
    {"GutachtenNr", "GA Nr."},
    {"Zahlunsstatus", "Bez."},
    {"Vorname_Anspruchsteller_AST", "Vorname"},
    {"Nachname_Anspruchsteller_AST", "Nachname"},
    {"Amtliches_Kennzeichen_AST", "AKZ AST"},
    {"Schadennummer", ""},
    {"Ereignis_vom_Unfalltag", "Unfalltag"},
    {"Versicherung", ""},
    {"Druckdatum", "Datum"},
    {"Rechnungsnummer", "Rng-Nr"},
    {"Gebuehr_Brutto", "Betrag"},
    {"Forderung", "Offen"},
    {"Nachname_RA", "Anwalt"},
    {"Aktenzeichen", ""},
    {"KundenNr", "Kd-Nr"},
};

const QList<Column> kBookingColumns = {
    {"ID", ""},           {"Belegdatum", ""}, {"Buchungstext", ""}, {"Buchungsbetrag", "Betrag"},
    {"Sollkonto", "Soll"}, {"Habenkonto", "Haben"}, {"Zahlungszuordnung", ""}, {"ZTyp", "Zahlungsart"},
    {"GAZuordnung", "GA"},
};

}  // namespace

ClientPage::ClientPage(core::Session& session, ui::Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), m_session(session), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("ClientPage"));
    db::Table& reports = session.table(db::kReports);
    CheckBox1 = new QCheckBox(QStringLiteral("Kunden ist Auftraggeber"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));

    // Both parties have the same rows; the titles tell which is which.
    auto* columns = new QHBoxLayout;
    // The lists are passed by pointer so the braced list of pairs does not copy them; each party
    // gets a group box with stretch 1, so both halves share the width equally.
    for (const auto& [title, edits] : {std::pair{QStringLiteral("Auftraggeber"), &kClientEdits},
                                       std::pair{QStringLiteral("Anspruchsteller"), &kClaimantEdits}}) {
        auto* party = new QGroupBox(title, this);
        party->setLayout(boundForm(reports, dialogs, *edits, party));
        columns->addWidget(party, 1);
    }
    // The order date takes German dates only, as every date field of the report tab.
    SetEntryFormat(*findChild<QLineEdit*>(QStringLiteral("DBEdit_Auftrag_vom"))->findChild<ui::FieldBinding*>(),
                   EntryKind::Date, session);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(CheckBox1);
    layout->addLayout(columns);
    layout->addStretch(1);

    // QCheckBox::clicked is emitted only on a user click, not by setChecked, so the re-tick in
    // CheckBox1Click does not call this handler again.
    ui::connectGuarded(CheckBox1, &QCheckBox::clicked, this, dialogs, [this] { CheckBox1Click(); });
}

void ClientPage::CheckBox1Click()
{
    // isChecked already holds the state after the click: ticked means take the customer over,
    // unticked means release it.
    if (CheckBox1->isChecked()) {
        casefile::TakeOverClient(m_session);
        return;
    }
    // ReleaseClient asks the question itself; false is the No answer, where the report is left as
    // it was.
    if (!casefile::ReleaseClient(m_session)) {
        // No: the box is ticked again; what the user typed into the client stays.
        const QSignalBlocker block(CheckBox1);
        CheckBox1->setChecked(true);
    }
}

void ClientPage::TBS_KundeShow()
{
    // The salutation is written without posting; it is saved with the report's next post.
    casefile::TakeOverSalutation(m_session);
}

LawyerPage::LawyerPage(core::Session& session, ui::Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), m_session(session), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("LawyerPage"));
    db::Table& reports = session.table(db::kReports);
    Button9 = ui::MakeButton("Button9", QStringLiteral(" <<<< Anwalt übernehmen"), this);
    Button10 = ui::MakeButton("Button10", QStringLiteral("Anwaltsdaten speichern >>>>>>"), this);
    DBGrid9 = ui::MakeRowGrid("DBGrid9", this, true);
    auto* model = new ui::TableModel(session.table(db::kLawyers), dialogs, this);
    model->setColumns(kLawyerColumns);
    model->bindSelection(DBGrid9);
    // A title click sorts the lawyers by that column.
    DBGrid9->horizontalHeader()->setSectionsClickable(true);
    // Sorting sets the sort of the `Anwalt` table itself, not of the view; a column whose field
    // name is empty is left unsorted.
    ui::connectGuarded(DBGrid9->horizontalHeader(), &QHeaderView::sectionClicked, this, dialogs,
                       [this, model](int column) {
                           const QString field = model->fieldName(column);
                           if (!field.isEmpty())
                               m_session.table(db::kLawyers).setSort(field);
                       });

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(Button9);
    buttons->addWidget(Button10);
    buttons->addStretch(1);
    // The lawyer's edits take a share of the width: addresses and e-mail
    // addresses are shown whole.
    auto* top = new QHBoxLayout;
    // The form and the grid each have stretch 1 and the button column has none, so the buttons
    // keep their own width.
    top->addLayout(boundForm(reports, dialogs, kLawyerEdits, this), 1);
    top->addLayout(buttons);
    top->addWidget(DBGrid9, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);

    ui::connectGuarded(Button9, &QPushButton::clicked, this, dialogs, [this] { Button9Click(); });
    ui::connectGuarded(Button10, &QPushButton::clicked, this, dialogs, [this] { Button10Click(); });
}

void LawyerPage::Button9Click()
{
    casefile::TakeOverLawyer(m_session);
}

void LawyerPage::Button10Click()
{
    casefile::SaveLawyer(m_session);
}

BrokerPage::BrokerPage(core::Session& session, ui::Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), m_session(session), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("BrokerPage"));
    db::Table& reports = session.table(db::kReports);
    DBEdit170 = new QLineEdit(this);
    DBEdit170->setObjectName(QStringLiteral("DBEdit170"));
    // Only the broker number is bound to the report; the four edits below are plain and are read
    // by the handlers.
    SetEntryFormat(*new ui::FieldBinding(reports, QStringLiteral("VermittlerID"), DBEdit170, dialogs),
                   EntryKind::Number, session);
    // Takes the member pointer by reference so the lambda can assign the new edit to it.
    auto edit = [this](QLineEdit*& e, const char* name, const QString& hint) {
        e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        // A hint, not a value: an empty box is empty when the broker is saved.
        e->setPlaceholderText(hint);
    };
    // Created as company, salutation, first name, surname, the field order of BrokerEdits and the
    // row order of the form.
    edit(Edit1, "Edit1", QStringLiteral("Firma"));
    edit(Edit3, "Edit3", QStringLiteral("Anrede"));
    edit(Edit2, "Edit2", QStringLiteral("Vorname"));
    edit(Edit4, "Edit4", QStringLiteral("Nachname"));
    BT_SET_Vermittler = ui::MakeButton("BT_SET_Vermittler", QStringLiteral(" <<<< Vermittler übernehmen"), this);
    BT_SAVE_Vermittler = ui::MakeButton("BT_SAVE_Vermittler", QStringLiteral("Vermittlerdaten speichern >>>>>>"), this);
    BitBtn19 = ui::MakeButton("BitBtn19", QStringLiteral("Zahlungen"), this);
    // BitBtn8 is laid out but gets no click handler in this page.
    BitBtn8 = ui::MakeButton("BitBtn8", QStringLiteral("Provisionen"), this);

    DBG_Vermittler = ui::MakeRowGrid("DBG_Vermittler", this, false);
    auto* brokers = new ui::TableModel(session.table(db::kBrokers), dialogs, this);
    brokers->setColumns(kBrokerColumns);
    brokers->bindSelection(DBG_Vermittler);
    DBGrid10 = ui::MakeRowGrid("DBGrid10", this, false);
    auto* brokerReports = new ui::TableModel(reports, dialogs, this);
    brokerReports->setColumns(kBrokerReportColumns);
    brokerReports->bindSelection(DBGrid10);
    DBGrid15 = ui::MakeRowGrid("DBGrid15", this, false);
    auto* bookings = new ui::TableModel(session.table(db::kBookings), dialogs, this);
    bookings->setColumns(kBookingColumns);
    bookings->bindSelection(DBGrid15);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Vermittler-Nr.:"), DBEdit170);
    form->addRow(Edit1);
    form->addRow(Edit3);
    form->addRow(Edit2);
    form->addRow(Edit4);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {BT_SET_Vermittler, BT_SAVE_Vermittler, BitBtn19, BitBtn8})
        buttons->addWidget(b);
    buttons->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addLayout(form);
    top->addLayout(buttons);
    top->addWidget(DBG_Vermittler, 1);
    auto* layout = new QVBoxLayout(this);
    // Vertical stretch 1, 2, 1: the broker's reports get half the height, the top part and the
    // bookings a quarter each.
    layout->addLayout(top, 1);
    layout->addWidget(DBGrid10, 2);
    layout->addWidget(DBGrid15, 1);

    ui::connectGuarded(BT_SET_Vermittler, &QPushButton::clicked, this, dialogs, [this] { BT_SET_VermittlerClick(); });
    ui::connectGuarded(BT_SAVE_Vermittler, &QPushButton::clicked, this, dialogs,
                       [this] { BT_SAVE_VermittlerClick(); });
    ui::connectGuarded(BitBtn19, &QPushButton::clicked, this, dialogs, [this] { BitBtn19Click(); });
    // Any cell click filters the reports to the current broker; the clicked index itself is not
    // passed on.
    ui::connectGuarded(DBG_Vermittler, &QTableView::clicked, this, dialogs, [this] { DBG_VermittlerCellClick(); });
    ui::connectGuarded(DBGrid10, &QTableView::clicked, this, dialogs, [this] { DBGrid10CellClick(); });
}

void BrokerPage::registerHooks(ui::PageHooks& hooks)
{
    // The hooks are stored, and the two lower grids are handed to them for quick search.
    m_hooks = &hooks;
    hooks.addSearchGrid(DBGrid10);
    hooks.addSearchGrid(DBGrid15);
    hooks.follow(this, {this}, m_dialogs, [this] { TBS_VermittlerShow(); });
}

void BrokerPage::showEvent(QShowEvent* event)
{
    // The base handler runs first, then the refresh; the refresh runs on every show, so the edits
    // always reflect the current report.
    QWidget::showEvent(event);
    ui::guard(m_dialogs, [this] { TBS_VermittlerShow(); });
}

void BrokerPage::TBS_VermittlerShow()
{
    const casefile::BrokerEdits e = casefile::ShowBroker(m_session);
    // Recorded after ShowBroker filled the edits; BT_SAVE_VermittlerClick passes it to SaveBroker,
    // which saves nothing while another report is current.
    m_brokerReport = core::CurrentReportNumber(m_session);
    Edit1->setText(e.firma);
    Edit3->setText(e.anrede);
    Edit2->setText(e.vorname);
    Edit4->setText(e.nachname);
}

void BrokerPage::BT_SAVE_VermittlerClick()
{
    // The braced values follow BrokerEdits' order, firma, anrede, vorname, nachname, which is why
    // Edit3 comes before Edit2.
    casefile::SaveBroker(m_session, {Edit1->text(), Edit3->text(), Edit2->text(), Edit4->text()}, m_brokerReport);
}

void BrokerPage::BT_SET_VermittlerClick()
{
    casefile::BrokerEdits e;
    // When nothing was taken over, the edits keep whatever the user typed.
    if (!casefile::TakeOverBroker(m_session, e))
        return;
    Edit1->setText(e.firma);
    Edit3->setText(e.anrede);
    Edit2->setText(e.vorname);
    Edit4->setText(e.nachname);
}

void BrokerPage::DBG_VermittlerCellClick()
{
    casefile::FilterReportsOfBroker(m_session);
}

void BrokerPage::DBGrid10CellClick()
{
    casefile::SelectReport(m_session);
}

void BrokerPage::BitBtn19Click()
{
    // The outcome is ignored; BookBrokerPayment reports refusals itself.
    casefile::BookBrokerPayment(m_session);
}

}  // namespace zav::casefile
