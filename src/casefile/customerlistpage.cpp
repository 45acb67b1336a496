/*
 * Builds the customer list tab: a customer grid, a reports grid headed by the status label, and a
 * collapsible payments grid, each fed by a ui::TableModel on a session table. Clicks and keys are
 * handed to casefile functions that change the session's selection, after which the page announces
 * customerSelected or reportSelected through PageHooks. The handler added in registerHooks updates
 * the status label, combo and payments on each report announcement, from whichever page it comes;
 * registerHooks must therefore be called after construction. Handlers run through connectGuarded
 * or guard with the page's Dialogs.
 */
#include "customerlistpage.h"

#include "platform/ui/pagehooks.h"
#include "casefile/reportrowdelegate.h"
#include "casefile/customers.h"
#include "casefile/reportrecord.h"
#include "casefile/reportselection.h"
#include "core/screencolours.h"
#include "core/session.h"
#include "platform/db/table.h"
#include "platform/ui/datepicker.h"
#include "platform/ui/gridfit.h"
#include "platform/ui/guard.h"
#include "platform/ui/tablemodel.h"
#include "platform/ui/widgets.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace zav::casefile {

namespace {

using Column = ui::TableModel::Column;

const QList<Column> kCustomerColumns = {
    {"KundenNr", "KD-Nr"}, {"Firma_AST", "Firma"}, {"Vorname_Anspruchsteller_AST", "Vorname"},
    {"Nachname_Anspruchsteller_AST", "Nachname"}, {"Strasse_AST", "Strasse"}, {"Ort_AST", "Ort"},
    {"Postleitzahl_AST", "PLZ"}, {"Telefonnummer_AST", "Telefon"}, {"Email_AST", "Email"},
};

const QList<Column> kPaymentColumns = {
    {"ID", ""}, {"Belegdatum", ""}, {"Belegnummernkreis", "BNK"}, {"Belegnummer", "BNr"}, {"Buchungstext", ""},
    {"Buchungsbetrag", "Betrag"}, {"Sollkonto", "Soll"}, {"Habenkonto", "Haben"}, {"Steuerschluessel", "St."},
    {"Kostenstelle1", "K1"}, {"Kostenstelle2", "K2"}, {"Währung", "W"}, {"Zahlungszuordnung", ""}, {"ZTyp", "Zahlungsart"},
    {"GAZuordnung", "GA"},
};

}  // namespace

CustomerListPage::CustomerListPage(core::Session& session, ui::Dialogs& dialogs, ui::PageHooks& hooks, QWidget* parent)
    : QWidget(parent), m_session(session), m_dialogs(dialogs), m_hooks(hooks)
{
    setObjectName(QStringLiteral("CustomerListPage"));
    // Whatever changed reports (here or in a run elsewhere), the status and the other pages follow.
    ui::connectGuarded(&session.changes, &core::ChangeNotifier::reportsChanged, this, dialogs,
                       [this] { refreshAfterChange(); });

    BBT_AddCustomer =
        ui::MakeButton("BBT_AddCustomer", QStringLiteral("Kunde Neu"), this, QStringLiteral("Neuen Kunden anlegen"));
    BT_NewGA = ui::MakeButton("BT_NewGA", QStringLiteral("Vorgang Neu"), this);
    BBT_DeleteCustomer =
        ui::MakeButton("BBT_DeleteCustomer", QStringLiteral("Kunde"), this, QStringLiteral("Kunden löschen"));
    DeleteCurrentGA = ui::MakeButton("DeleteCurrentGA", QStringLiteral("Gutachten"), this);
    BitBtn25 = ui::MakeButton("BitBtn25", QString(), this, QStringLiteral("Suche"));
    BitBtn25->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    BitBtn12 = ui::MakeButton("BitBtn12", QStringLiteral("Filter aus"), this);
    // The Word template choice: the documents' page builder puts it here.
    PN_WordTemplate = new QWidget(this);
    PN_WordTemplate->setObjectName(QStringLiteral("PN_WordTemplate"));
    // The photos' preview: beside the payments, so that it takes no height from the grids.
    PreviewPlace = new QWidget(this);
    PreviewPlace->setObjectName(QStringLiteral("PreviewPlace"));
    new QVBoxLayout(PreviewPlace);
    PreviewPlace->layout()->setContentsMargins(0, 0, 0, 0);

    Label106 = ui::MakePlainLabel(QStringLiteral("Kunden"), this, "Label106");
    DBGrid1 = ui::MakeRowGrid("DBGrid1", this, false);
    DBGrid1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Label107 = ui::MakePlainLabel(QStringLiteral("Gutachten"), this, "Label107");
    LB_Regulierungsstatus = ui::MakePlainLabel(QStringLiteral("Status"), this, "LB_Regulierungsstatus");
    QPalette labelColours = LB_Regulierungsstatus->palette();
    labelColours.setColor(QPalette::WindowText, core::kStatusLabelStartColour);
    labelColours.setColor(QPalette::Window, core::kStatusLabelBackground);
    LB_Regulierungsstatus->setAutoFillBackground(true);
    LB_Regulierungsstatus->setContentsMargins(6, 1, 6, 1);
    LB_Regulierungsstatus->setPalette(labelColours);
    // Sized before the filter is installed; later font changes re-fit it through eventFilter.
    fitStatusLabel();
    LB_Regulierungsstatus->installEventFilter(this);
    // A typed date searches once it is whole, not at each digit.
    DTP_Search = ui::MakeDatePicker(QStringLiteral("DTP_Search"), m_session.now().date(),
                                    [this] { return m_session.now(); }, this);
    // Starts hidden; BitBtn12Click hides it again.
    DTP_Search->hide();
    DBGrid2 = ui::MakeRowGrid("DBGrid2", this, false);
    DBGrid2->setToolTip(QStringLiteral("zum sortieren oder filtern auf Überschrift klicken"));
    Label253 = ui::MakePlainLabel(QStringLiteral("Zahlungseingang"), this, "Label253");
    DBGrid17 = ui::MakeRowGrid("DBGrid17", this, false);
    BBT_CloseAccountWindow = ui::MakeButton("BBT_CloseAccountWindow", QStringLiteral("▼"), this);
    BBT_ExpandAccountWindow = ui::MakeButton("BBT_ExpandAccountWindow", QStringLiteral("▲"), this);
    // Both arrows get the width of "WW", so their width does not depend on the arrow glyphs.
    for (QPushButton* arrow : {BBT_CloseAccountWindow, BBT_ExpandAccountWindow})
        arrow->setFixedWidth(arrow->fontMetrics().horizontalAdvance(QStringLiteral("WW")));
    // Only one arrow is visible at a time: the expand arrow shows while the payments are closed.
    BBT_ExpandAccountWindow->hide();

    CB_Status = new QComboBox(this);
    CB_Status->setObjectName(QStringLiteral("CB_Status"));
    CB_Status->hide();  // until the main window puts it on the report tab

    // Each model is parented to its grid and goes with it.
    m_customers = new ui::TableModel(m_session.table(db::kCustomers), m_dialogs, DBGrid1);
    m_customers->setColumns(kCustomerColumns);
    m_customers->bindSelection(DBGrid1);
    m_reports = new ui::TableModel(m_session.table(db::kReports), m_dialogs, DBGrid2);
    m_reports->setColumns(ReportGridColumns());
    m_reports->bindSelection(DBGrid2);
    DBGrid2->setItemDelegate(new ReportRowDelegate(*m_reports, DBGrid2, ReportRowDelegate::Claim::Red));
    // The payments view is a table of its own, owned by this page; it is registered with the
    // session and sorted before it is opened, then refreshed through ShowPaymentsOfReport here and
    // on every report announcement.
    m_paymentsView = std::make_unique<db::Table>(session.database(), db::kBookings.sql());
    m_session.addPageTable(m_paymentsView.get());
    m_paymentsView->setSort(QStringLiteral("Belegdatum"));
    m_paymentsView->open();
    casefile::ShowPaymentsOfReport(m_session, *m_paymentsView);
    m_payments = new ui::TableModel(*m_paymentsView, m_dialogs, DBGrid17);
    m_payments->setColumns(kPaymentColumns);
    m_payments->bindSelection(DBGrid17);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BBT_AddCustomer);
    buttons->addWidget(BT_NewGA);
    buttons->addSpacing(16);
    buttons->addWidget(ui::MakePlainLabel(QStringLiteral("Löschen:"), this, "LB_Loeschen"));
    buttons->addWidget(BBT_DeleteCustomer);
    buttons->addWidget(DeleteCurrentGA);
    buttons->addSpacing(16);
    buttons->addWidget(BitBtn25);
    buttons->addWidget(BitBtn12);
    buttons->addWidget(PN_WordTemplate, 1);  // its own stretch keeps its controls at the right

    auto* reportHead = new QHBoxLayout;
    reportHead->addWidget(Label107);
    reportHead->addSpacing(16);
    reportHead->addWidget(LB_Regulierungsstatus);
    reportHead->addWidget(DTP_Search);
    reportHead->addStretch(1);

    auto* paymentHead = new QHBoxLayout;
    paymentHead->addWidget(Label253);
    paymentHead->addStretch(1);
    paymentHead->addWidget(BBT_CloseAccountWindow);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(buttons);
    layout->addWidget(Label106);
    // The three grid rows take stretch 1 each and so share the spare height equally.
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(reportHead);
    layout->addWidget(DBGrid2, 1);
    layout->addLayout(paymentHead);
    auto* paymentRow = new QHBoxLayout;
    paymentRow->addWidget(DBGrid17, 1);
    paymentRow->addWidget(PreviewPlace);
    layout->addLayout(paymentRow, 1);
    layout->addWidget(BBT_ExpandAccountWindow, 0, Qt::AlignRight);

    // Connects a button to a member handler through a member pointer, so each click runs inside
    // connectGuarded with the page's Dialogs.
    auto on = [this](QPushButton* button, void (CustomerListPage::*handler)()) {
        ui::connectGuarded(button, &QPushButton::clicked, this, m_dialogs, [this, handler] { (this->*handler)(); });
    };
    on(BBT_AddCustomer, &CustomerListPage::BBT_AddCustomerClick);
    on(BT_NewGA, &CustomerListPage::BT_NewGAClick);
    on(BBT_DeleteCustomer, &CustomerListPage::BBT_DeleteCustomerClick);
    on(DeleteCurrentGA, &CustomerListPage::DeleteCurrentGAClick);
    on(BitBtn25, &CustomerListPage::BitBtn25Click);
    on(BitBtn12, &CustomerListPage::BitBtn12Click);
    on(BBT_CloseAccountWindow, &CustomerListPage::BBT_CloseAccountWindowClick);
    on(BBT_ExpandAccountWindow, &CustomerListPage::BBT_ExpandAccountWindowClick);
    ui::connectGuarded(DBGrid1, &QTableView::clicked, this, m_dialogs, [this] { DBGrid1CellClick(); });
    ui::connectGuarded(DBGrid2, &QTableView::clicked, this, m_dialogs, [this] { DBGrid2CellClick(); });
    ui::connectGuarded(DBGrid2, &QTableView::doubleClicked, this, m_dialogs, [this] { DBGrid2DblClick(); });
    // Key events of the customer grid pass through eventFilter, which decides which reach
    // DBGrid1KeyDown.
    DBGrid1->installEventFilter(this);
}

// Defaulted out of line, where db::Table is complete, as the unique_ptr member's deleter needs.
CustomerListPage::~CustomerListPage() = default;

void CustomerListPage::registerHooks()
{
    // showStatus uses the status number directly as this combo's index.
    m_hooks.fillOnStart(QStringLiteral("CB_Status"), ui::StartList::ReportStates);
    m_hooks.addSearchGrid(DBGrid1);
    m_hooks.addSearchGrid(DBGrid2);
    // Whichever page selects a report (the broker page too), the status shows its status.
    m_hooks.onReportSelected([this] {
        showStatus(casefile::CurrentReportStatus(m_session));
        casefile::ShowPaymentsOfReport(m_session, *m_paymentsView);
    });
}

bool CustomerListPage::eventFilter(QObject* watched, QEvent* event)
{
    // A new font changes the texts' sizes, so the fixed label size is measured again.
    if (watched == LB_Regulierungsstatus && event->type() == QEvent::FontChange)
        fitStatusLabel();
    // Only a Delete press and every key release are handed on; for an arrow key the grid has
    // already moved on the press, so the release reads the new row.
    if (watched == DBGrid1 && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool released = event->type() == QEvent::KeyRelease;
        // The grid moves its row first; the reports follow the row it is then on.
        if (released)
            ui::guard(m_dialogs, [&] { DBGrid1KeyDown(key, released); });
        else if (key == Qt::Key_Delete)
            ui::guard(m_dialogs, [&] { DBGrid1KeyDown(key, released); });
    }
    // The event is not consumed here, so the grid still receives every key.
    return QWidget::eventFilter(watched, event);
}

void CustomerListPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Each time the tab appears, the grid columns are shared out again.
    TBS_KundenlisteShow();
}

void CustomerListPage::fitStatusLabel()
{
    // As wide as its widest text: a status shown at every step of a held
    // key then lays out no row of the window again, so only the label repaints.
    const QString shown = LB_Regulierungsstatus->text();
    QSize widest;
    // Status -1 stands for the placeholder "Status", the rest for each report status, so the label
    // fits every text it can show.
    for (int status = -1; status < casefile::ReportStatusCount; ++status) {
        LB_Regulierungsstatus->setText(status < 0 ? QStringLiteral("Status") : casefile::ReportStatusText(status));
        widest = widest.expandedTo(LB_Regulierungsstatus->sizeHint());
    }
    LB_Regulierungsstatus->setText(shown);
    // The shown text is restored before the size is fixed, so measuring leaves no visible trace.
    LB_Regulierungsstatus->setFixedSize(widest);
}

void CustomerListPage::showStatus(std::optional<int> status)
{
    if (!status) {
        // No report is current: the label names none.
        const QSignalBlocker quiet(CB_Status);
        CB_Status->setCurrentIndex(-1);
        LB_Regulierungsstatus->setText(QStringLiteral("Status"));
        return;
    }
    {
        const QSignalBlocker quiet(CB_Status);  // a status set from code is no user change
        // A status outside the combo's entries leaves it with no selection, while the label still
        // shows the status text.
        CB_Status->setCurrentIndex(*status >= 0 && *status < CB_Status->count() ? *status : -1);
    }
    LB_Regulierungsstatus->setText(casefile::ReportStatusText(*status));
    // When a status has no label colour, the label keeps its previous text colour.
    if (const std::optional<QColor> colour = core::ReportStatusColours(*status).label) {
        QPalette colours = LB_Regulierungsstatus->palette();
        colours.setColor(QPalette::WindowText, *colour);
        LB_Regulierungsstatus->setPalette(colours);
    }
}

void CustomerListPage::refreshAfterChange()
{
    // Re-announcing runs every onReportSelected handler, this page's among them, so status and
    // payments are read afresh.
    m_hooks.reportSelected();
}

void CustomerListPage::DBGrid1CellClick()
{
    // customerSelected is announced only when SelectCustomer reports a selection.
    if (casefile::SelectCustomer(m_session))
        m_hooks.customerSelected();
}

void CustomerListPage::DBGrid1KeyDown(int key, bool released)
{
    // Delete shows a message on its press and does nothing on release; any other key, on release,
    // makes the selection follow the grid's row and announces the customer.
    if (key == Qt::Key_Delete) {
        if (!released)
            m_dialogs.message(QStringLiteral("DBGrid1KeyDown"), QStringLiteral(" Key Entfernen"));
        return;
    }
    casefile::FollowCustomerKeys(m_session);
    m_hooks.customerSelected();
}

void CustomerListPage::DBGrid2CellClick()
{
    // The pages follow the selection's announcement.
    casefile::SelectReport(m_session);
}

void CustomerListPage::DBGrid2DblClick()
{
    // BuildCaseFilePages connects this signal to showing the report tab, whose show hook then
    // calls TBS_GutachtenShow.
    emit reportTabRequested();
}

void CustomerListPage::TBS_GutachtenShow()
{
    // The history filter is set first, then the selection is announced again for the tab's pages.
    casefile::FilterHistoryOfReport(m_session);
    m_hooks.reportSelected();
}

void CustomerListPage::TBS_KundenlisteShow()
{
    // The grid's width is shared out over its columns; an equal share for
    // each cut the report numbers and dates, so each column keeps what it
    // needs and the free width is what is shared.
    for (QTableView* grid : {DBGrid1, DBGrid2}) {
        ui::GridFit::of(grid)->spread();
        grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
}

void CustomerListPage::BitBtn25Click()
{
    casefile::ShowSearchHint(m_session);
}

void CustomerListPage::BitBtn12Click()
{
    // The search date picker is hidden along with the filters.
    casefile::ClearListFilters(m_session);
    DTP_Search->hide();
}

void CustomerListPage::BBT_CloseAccountWindowClick()
{
    // The hidden grid and caption take no height, so their share goes to the other grids until the
    // expand arrow restores them.
    DBGrid17->hide();
    Label253->hide();
    BBT_CloseAccountWindow->hide();
    BBT_ExpandAccountWindow->show();
}

void CustomerListPage::BBT_ExpandAccountWindowClick()
{
    DBGrid17->show();
    Label253->show();
    BBT_CloseAccountWindow->show();
    BBT_ExpandAccountWindow->hide();
}

void CustomerListPage::BBT_AddCustomerClick()
{
    casefile::AddCustomer(m_session, BBT_AddCustomer);
}

void CustomerListPage::BT_NewGAClick()
{
    // The new case becomes current by its selection, which the pages follow.
    casefile::NewCase(m_session);
}

void CustomerListPage::BBT_DeleteCustomerClick()
{
    db::Table& customers = m_session.table(db::kCustomers);
    // Customer numbers are read by the grid's row number straight from the customers table, so
    // grid rows must match table rows one for one.
    const int field = customers.fieldIndex(QStringLiteral("KundenNr"));
    QVector<int> selected;
    // With ExtendedSelection several customers can be chosen at once; an empty selection passes an
    // empty list.
    for (const QModelIndex& row : DBGrid1->selectionModel()->selectedRows())
        selected << customers.valueAt(row.row(), field).toInt();
    casefile::DeleteCustomers(m_session, selected);
}

void CustomerListPage::DeleteCurrentGAClick()
{
    casefile::DeleteCurrentReport(m_session);
}

}  // namespace zav::casefile
