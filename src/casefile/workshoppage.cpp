/*
 * Shows the workshop list in a grid over a table owned by this page. The table is built from the
 * session database and the workshops SQL, registered with the session as a page table and opened
 * in the constructor. A button row adds, deletes and fetches rates. The inquiry button is placed
 * on the email page and stays disabled until a mailer is set. Each handler hands the page table,
 * and so its current row, to the matching casefile workshop function. WorkshopModel gives every
 * row a background from that row's Mark field.
 */
#include "workshoppage.h"

#include "platform/ui/pagehooks.h"
#include "casefile/workshops.h"
#include "core/session.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/ui/guard.h"
#include "platform/ui/tablemodel.h"
#include "platform/ui/widgets.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLayout>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace zav::casefile {

namespace {

using Column = ui::TableModel::Column;

// The first colour is for marked rows; the second is the background of every other row.
const QColor kMarked(238, 80, 34);
const QColor kGridBackground(255, 255, 210);

// Paints the rows of marked workshops.
class WorkshopModel final : public ui::TableModel {
public:
    using TableModel::TableModel;
    // For the background role, the row's Mark field picks the colour; all other roles and invalid
    // indexes go to the base model. The field index is looked up again on each call.
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::BackgroundRole && index.isValid()) {
            const int mark = table().fieldIndex(QStringLiteral("Mark"));
            return table().valueAt(index.row(), mark).toBool() ? kMarked : kGridBackground;
        }
        return TableModel::data(index, role);
    }
};

}  // namespace

WorkshopPage::WorkshopPage(core::Session& session, ui::Dialogs& dialogs, QWidget* emailPage, QWidget* parent)
    : QWidget(parent),
      m_session(session),
      m_dialogs(dialogs),
      m_table(std::make_unique<db::Table>(session.database(), db::kWorkshops.sql()))
{
    setObjectName(QStringLiteral("WorkshopPage"));
    DBG_Werkstatt = new QTableView(this);
    DBG_Werkstatt->setObjectName(QStringLiteral("DBG_Werkstatt"));
    DBG_Werkstatt->horizontalHeader()->setStyleSheet(QStringLiteral("color: blue"));
    Btn_Add_Werkstatt = ui::MakeButton("Btn_Add_Werkstatt", QStringLiteral("Werkstatt hinzufügen"), this);
    BitBtn37 = ui::MakeButton("BitBtn37", QStringLiteral("Werkstatt löschen"), this);
    BBT_CallSTDVRS = ui::MakeButton("BBT_CallSTDVRS", QStringLiteral("Sdt-Ver.-Sätze abrufen"), this);
    // This button's parent is the email page, not this page, but its click is still connected to
    // this page below.
    BBT_SDTVR_Anfrage = ui::MakeButton("BBT_SDTVR_Anfrage", QStringLiteral("Anfrage Std.-Verr.Sätze"), emailPage);
    // The button stays off until setInquiryMailer gets a non-null mailer.
    BBT_SDTVR_Anfrage->setEnabled(false);
    // Without an email page, or with one that has no layout, the button is put in no layout.
    if (emailPage && emailPage->layout()) {
        emailPage->layout()->addWidget(BBT_SDTVR_Anfrage);
        emailPage->layout()->setAlignment(BBT_SDTVR_Anfrage, Qt::AlignLeft | Qt::AlignTop);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Btn_Add_Werkstatt);
    buttons->addWidget(BitBtn37);
    buttons->addWidget(BBT_CallSTDVRS);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(buttons);
    layout->addWidget(DBG_Werkstatt, 1);

    // The table is registered with the session before it is opened, and the model is only built on
    // the opened table.
    m_session.addPageTable(m_table.get());
    m_table->open();
    m_model = new WorkshopModel(*m_table, m_dialogs, DBG_Werkstatt);
    // The grid shows columns in this order. DBG_WerkstattCellClick maps a clicked column back to
    // its field through fieldName, so "Mark" must stay in this list for toggling to work.
    m_model->setColumns({{"ID", {}},
                         {"Hersteller", {}},
                         {"Firma", {}},
                         {"Feld1", "Standort"},
                         {"Strasse", {}},
                         {"Hausnummer", "Nr"},
                         {"Postleitzahl", "PLZ"},
                         {"Ort", {}},
                         {"Telefonnummer", "Telefon"},
                         {"EmailAdresse", "Email"},
                         {"Mechanik1", "M1"},
                         {"Mechanik2", "M2"},
                         {"Mechanik3", "M3"},
                         {"Karosserie1", "K1"},
                         {"Karosserie2", "K2"},
                         {"Karosserie3", "K3"},
                         {"Elektrik", {}},
                         {"Lack1", "Lack"},
                         {"Lack_Material", "Lack M %"},
                         {"Lack_Materia_MP", "Lack MP"},
                         {"Verbringungskosten", "Verbr."},
                         {"Ersatzteilzuschlag", "ETZ"},
                         {"Datum", {}},
                         {"Mark", {}}});
    m_model->bindSelection(DBG_Werkstatt);

    ui::connectGuarded(Btn_Add_Werkstatt, &QPushButton::clicked, this, m_dialogs, [this] { Btn_Add_WerkstattClick(); });
    ui::connectGuarded(BitBtn37, &QPushButton::clicked, this, m_dialogs, [this] { BitBtn37Click(); });
    ui::connectGuarded(BBT_CallSTDVRS, &QPushButton::clicked, this, m_dialogs, [this] { BBT_CallSTDVRSClick(); });
    ui::connectGuarded(BBT_SDTVR_Anfrage, &QPushButton::clicked, this, m_dialogs,
                       [this] { BBT_SDTVR_AnfrageClick(); });
    // The click passes only the column on; the row acted on is the table's current one, kept in
    // step through bindSelection.
    ui::connectGuarded(DBG_Werkstatt, &QAbstractItemView::clicked, this, m_dialogs,
                       [this](const QModelIndex& index) { DBG_WerkstattCellClick(index.column()); });
    ui::connectGuarded(DBG_Werkstatt, &QAbstractItemView::doubleClicked, this, m_dialogs,
                       [this](const QModelIndex&) { DBG_WerkstattDblClick(); });
}

WorkshopPage::~WorkshopPage() = default;

void WorkshopPage::registerHooks(ui::PageHooks& hooks)
{
    hooks.addSearchGrid(DBG_Werkstatt);
}

void WorkshopPage::setInquiryMailer(casefile::WorkshopInquiryMailer* mailer)
{
    m_mailer = mailer;
    // Setting null later disables the button again.
    BBT_SDTVR_Anfrage->setEnabled(mailer != nullptr);
}

void WorkshopPage::TBS_WerkstattShow()
{
    // Each showing starts from the first row, unsorted and unfiltered.
    m_table->setFiltered(false);
    m_table->setSort(QString());
    m_table->reopen();
}

void WorkshopPage::Btn_Add_WerkstattClick()
{
    // The add button is passed as the caller of the input box.
    casefile::AddWorkshop(m_session, *m_table, Btn_Add_Werkstatt);
}

void WorkshopPage::BitBtn37Click()
{
    casefile::DeleteWorkshop(m_session, *m_table);
}

void WorkshopPage::DBG_WerkstattCellClick(int column)
{
    // Only a click in the Mark column toggles the mark; clicks in other cells do nothing here.
    if (m_model->fieldName(column) == u"Mark")
        casefile::ToggleWorkshopMark(m_session, *m_table);
}

void WorkshopPage::DBG_WerkstattDblClick()
{
    casefile::TakeWorkshopAsRateBasis(m_session, *m_table);
}

void WorkshopPage::BBT_SDTVR_AnfrageClick()
{
    // With no mailer set nothing is sent, which matches the button being disabled in that case.
    if (m_mailer)
        casefile::SendWorkshopRateInquiries(m_session, *m_table, *m_mailer);
}

void WorkshopPage::BBT_CallSTDVRSClick()
{
    // This reads rates for the workshop in the current row only.
    casefile::ReadWorkshopRatesFromReply(m_session, *m_table);
}

}  // namespace zav::casefile
