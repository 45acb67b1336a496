/*
 * Shows a page with the outgoing invoices, which are report rows in DBGrid16, the bank bookings in
 * DBGrid24 and the current report's settlement history in DBGrid51. The year, date and flag
 * filters reload the list, and each button or grid event passes the session to one billing or
 * casefile function. Every reload of the list ends in followList(), which keeps or chooses the
 * current report. The history grid can be edited only while its row is an event of the current
 * report, and that lock is checked again whenever the history row or the current report changes.
 */
#include "billing/outgoinginvoicespage.h"

#include "billing/bankimportpage.h"
#include "billing/bookingexport.h"
#include "billing/bookingsview.h"
#include "billing/invoicebook.h"
#include "billing/invoicelist.h"
#include "billing/paymentassignment.h"
#include "billing/paymentmatching.h"
#include "casefile/reportselection.h"
#include "core/currentreport.h"
#include "casefile/settlementhistory.h"
#include "core/bookingcodes.h"
#include "core/session.h"
#include "platform/db/table.h"
#include "platform/ui/datepicker.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/eventhook.h"
#include "platform/ui/guard.h"
#include "platform/ui/pagehooks.h"
#include "platform/ui/tablemodel.h"
#include "platform/ui/widgets.h"

#include <QCheckBox>
#include <QDate>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace zav::billing {

namespace {

// Paid invoices pale, open ones yellow, the current cell red.
class PaymentColourDelegate final : public QStyledItemDelegate {
public:
    // The paid flag is read from the table by the view's row number, so the grid's rows must match
    // the table's rows in the same order.
    PaymentColourDelegate(db::Table& table, QObject* parent) : QStyledItemDelegate(parent), m_table(table) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The field index is looked up on every paint. If the field is missing (-1), every row
        // gets the open colour.
        const int paid = m_table.fieldIndex(QStringLiteral("Zahlunsstatus"));
        QColor colour = paid >= 0 && m_table.valueAt(index.row(), paid).toBool() ? QColor(252, 254, 211)
                                                                                  : QColor(255, 255, 128);
        // Focus takes precedence over both the paid and the open colour.
        if (option.state & QStyle::State_HasFocus)
            colour = QColor(253, 75, 23);
        // The fill comes first and the base paint second, so the cell text is drawn on top of the
        // colour.
        painter->fillRect(option.rect, colour);
        QStyledItemDelegate::paint(painter, option, index);
    }

private:
    db::Table& m_table;
};

// Values outside 2008 to 2099 are clamped by the spin box. Without a group separator a year shows
// as 2009, not with a thousands mark.
QSpinBox* yearEdit(const QString& name, int year, QWidget* parent)
{
    auto* edit = new QSpinBox(parent);
    edit->setObjectName(name);
    edit->setRange(2008, 2099);
    edit->setGroupSeparatorShown(false);
    edit->setValue(year);
    return edit;
}

}  // namespace

OutgoingInvoicesPage::OutgoingInvoicesPage(core::Session& session, ui::Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), m_session(session), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("OutgoingInvoicesPage"));
    DBGrid16 = BankTableGrid(
        session, dialogs, QStringLiteral("DBGrid16"), db::kReports,
        {{"GutachtenNr", "GaNr"},
         {"Schadennummer", "Schadennr/Referenz"},
         {"Versicherungsfall", "Bemerkung"},
         {"Versicherung", "Versicherung"},
         {"Vorname_Anspruchsteller_AST", "Vorname AST"},
         {"Nachname_Anspruchsteller_AST", "Nachname AST"},
         {"Firma_AG", "Firma AG"},
         {"Druckdatum", "Datum"},
         {"Rechnungsnummer", "Rechnungs-Nr"},
         {"Gebuehr_Brutto", "Brutto"},
         {"Forderung", "Offen"},
         {"Bank_ZE", "Z-Eingang"},
         {"Zahlunsstatus", "Bezahlt"},
         {"Datum_ZE", "Datum ZE"},
         {"Nachname_RA", "Anwalt"},
         {"Feld2", "Bankbuchung"},
         {"Mahndatum2", "Mahnd2"},
         {"Mahndatum3", "Mahn3"},
         {"Sachverstaendiger", "SV"},
         {"Nachname_AG", "Auftraggeber"},
         {"Amtliches_Kennzeichen_VN", "KZ_VN"},
         {"Firma_AST", "Firma"},
         {"Amtliches_Kennzeichen_AST", "KZ_AST"},
         {"Ereignis_vom_Unfalltag", "Unfalltag"},
         {"Firma_VN", "Firma VN"}},
        false, this);
    DBGrid24 = BankTableGrid(session, dialogs, QStringLiteral("DBGrid24"), db::kBookings,
                             {{"ID", "ID"}, {"Belegdatum", "Belegdatum"}, {"Verwendungszweck", "Verwendungszweck"},
                              {"Buchungstext", "Buchungstext"}, {"Buchungsbetrag", "Betrag"},
                              {"GAZuordnung", "GA"}, {"Zahlungszuordnung", "Zahlungszuordnung"},
                              {"Kostenstelle2", "K2"}, {"Kostenstelle1", "K1"}},
                             false, this);
    E_Jahr_Von = yearEdit(QStringLiteral("E_Jahr_Von"), 2009, this);
    E_Jahr_Bis = yearEdit(QStringLiteral("E_Jahr_Bis"), 2030, this);
    // The range runs from the first of January of the clock's current year to today.
    const QDate today = session.clock().date();
    DateTimePicker3 = ui::MakeDatePicker(QStringLiteral("DateTimePicker3"), QDate(today.year(), 1, 1),
                                         [&session] { return session.now(); }, this);
    DateTimePicker4 = ui::MakeDatePicker(QStringLiteral("DateTimePicker4"), today,
                                         [&session] { return session.now(); }, this);
    ui::FollowTheDay(DateTimePicker4, [&session] { return session.now(); });
    CheckBoxOffen = ui::MakeNamed<QCheckBox>(QStringLiteral("CheckBoxOffen"), QStringLiteral("Offen"), this);
    CheckBoxZweifelhaft =
        ui::MakeNamed<QCheckBox>(QStringLiteral("CheckBoxZweifelhaft"), QStringLiteral("Forderung zweifelhaft"), this);
    // Both flags go to every date and year reload, so the doubtful claims are included unless this
    // box is cleared.
    CheckBoxZweifelhaft->setChecked(true);
    LB_Offen = new QLabel(QStringLiteral("SummeOffen"), this);
    LB_Offen->setObjectName(QStringLiteral("LB_Offen"));
    Label185 = ui::MakePlainLabel(QStringLiteral("Suche nach"), this, "Label185");
    // The quick search label and edit stay hidden until the search hooks show them. datesChanged()
    // hides them again.
    Label185->hide();
    SuchEditFeld2 = ui::MakeNamed<QLineEdit>(QStringLiteral("SuchEditFeld2"), this);
    SuchEditFeld2->hide();
    // The preset word "Suche" triggers no search, because only textEdited, which fires on user
    // edits, is connected below.
    Edit7 = new QLineEdit(QStringLiteral("Suche"), this);
    Edit7->setObjectName(QStringLiteral("Edit7"));
    Button18 = ui::MakeButton(QStringLiteral("Button18"), QStringLiteral("Alle Zahlungseingänge automatisch buchen"), this);
    Button17 = ui::MakeButton(QStringLiteral("Button17"), QStringLiteral("Zahlungseingang buchen"), this);
    BBT_RngBankCheck = ui::MakeButton(QStringLiteral("BBT_RngBankCheck"), QStringLiteral("Man. Check"), this);
    Druck_Rechnungen = ui::MakeButton(QStringLiteral("Druck_Rechnungen"), QStringLiteral("Druck Rechnungen PDF"), this);
    CB_GA_Zugeordnet = ui::MakeNamed<QCheckBox>(QStringLiteral("CB_GA_Zugeordnet"), QStringLiteral("zugeordnet"), this);
    const QString accountList = QStringLiteral("Kontoliste (AccountList.csv) im Datenbankordner speichern");
    BitBtn20 = ui::MakeButton(QStringLiteral("BitBtn20"), QString(), this, accountList);
    BitBtn20->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    BitBtn20->setAccessibleName(accountList);
    PrintRABuch = ui::MakeButton(QStringLiteral("PrintRABuch"), QStringLiteral("RA-Buch"), this,
                                 QStringLiteral("Rechnungsausgangsbuch (Rechnungsausgangsbuch.txt) im Datenbankordner "
                                                "speichern"));
    DBGrid51 = ui::MakeRowGrid("DBGrid51", this);
    // Its columns are the status page's event grid's, set where the two pages are linked.
    auto* events = new ui::TableModel(session.table(db::kSettlementHistory), dialogs, DBGrid51);
    // The history grid's selection moves the settlement history table's current row, which
    // lockOtherReportsEvent() follows.
    events->bindSelection(DBGrid51);
    BitBtn34 = ui::MakeButton("BitBtn34", QStringLiteral("Neu"), this, QStringLiteral("Neues Ereignis anlegen"));

    auto* filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("Jahr von"), this));
    filters->addWidget(E_Jahr_Von);
    filters->addWidget(new QLabel(QStringLiteral("bis"), this));
    filters->addWidget(E_Jahr_Bis);
    for (QWidget* w : std::initializer_list<QWidget*>{DateTimePicker3, DateTimePicker4, CheckBoxOffen,
                                                      CheckBoxZweifelhaft, LB_Offen, Label185, SuchEditFeld2})
        filters->addWidget(w);
    filters->addStretch(1);
    // The prints in a row of their own: beside the filters the page would not
    // fit a screen 1024 pixels wide.
    auto* outputs = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{Druck_Rechnungen, PrintRABuch, BitBtn20})
        outputs->addWidget(w);
    outputs->addStretch(1);
    auto* bookings = new QHBoxLayout;
    for (QWidget* w :
         std::initializer_list<QWidget*>{Edit7, CB_GA_Zugeordnet, Button18, Button17, BBT_RngBankCheck})
        bookings->addWidget(w);
    bookings->addStretch(1);
    auto* historyHead = new QHBoxLayout;
    historyHead->addWidget(ui::MakePlainLabel(QStringLiteral("Regulierungsverlauf "), this));
    historyHead->addWidget(BitBtn34);
    historyHead->addStretch(1);
    auto* history = new QVBoxLayout;
    history->addLayout(historyHead);
    history->addWidget(DBGrid51, 1);
    // The report's history beside the bookings, under the list it follows.
    auto* lower = new QHBoxLayout;
    lower->addWidget(DBGrid24, 3);
    lower->addLayout(history, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addLayout(outputs);
    layout->addWidget(DBGrid16, 3);
    layout->addLayout(bookings);
    layout->addLayout(lower, 2);

    // valueChanged fires on each step of a spin box, so each change of a year reloads the list.
    for (QSpinBox* year : {E_Jahr_Von, E_Jahr_Bis})
        ui::connectGuarded(year, &QSpinBox::valueChanged, this, m_dialogs, [this] { yearsChanged(); });
    for (QDateEdit* picker : {DateTimePicker3, DateTimePicker4})
        ui::connectGuarded(picker, &QDateEdit::dateChanged, this, m_dialogs, [this] { datesChanged(); });
    // The two flags reload by date range, not by year.
    for (QCheckBox* box : {CheckBoxOffen, CheckBoxZweifelhaft})
        ui::connectGuarded(box, &QCheckBox::clicked, this, m_dialogs, [this] { datesChanged(); });
    ui::connectGuarded(Edit7, &QLineEdit::textEdited, this, m_dialogs,
                       [this](const QString& text) { SearchBookingTexts(m_session, text); });
    serveInvoiceGrid(DBGrid16);
    // A double click on the list and the manual check button do the same thing.
    ui::connectGuarded(DBGrid16, &QTableView::doubleClicked, this, m_dialogs,
                       [this] { NoteBookingForReport(m_session); });
    ui::connectGuarded(BBT_RngBankCheck, &QPushButton::clicked, this, m_dialogs,
                       [this] { NoteBookingForReport(m_session); });
    // A run that assigns at least one booking says nothing. When none is assigned, the message
    // explains why.
    ui::connectGuarded(Button18, &QPushButton::clicked, this, m_dialogs, [this] {
        const MatchingResult result = RunPaymentMatching(m_session);
        if (result.assigned == 0)
            m_dialogs.message(NothingMatchedText(result), kMatchingCaption);
    });
    ui::connectGuarded(Druck_Rechnungen, &QPushButton::clicked, this, m_dialogs,
                       [this] { PrintCurrentInvoice(m_session); });
    ui::connectGuarded(BitBtn20, &QPushButton::clicked, this, m_dialogs,
                       [this] { SaveBookingFile(m_session, BookingFile::AccountList); });
    ui::connectGuarded(PrintRABuch, &QPushButton::clicked, this, m_dialogs,
                       [this] { SaveReportBook(m_session, ReportBook::Invoices); });
    ui::connectGuarded(Button17, &QPushButton::clicked, this, m_dialogs, [this] { BookPayment(m_session); });
    ui::connectGuarded(CB_GA_Zugeordnet, &QCheckBox::clicked, this, m_dialogs,
                       [this](bool checked) { FilterAssignedBookings(m_session, checked); });
    // The click passes the clicked column's field name, not its value.
    ui::connectGuarded(DBGrid24, &QTableView::clicked, this, m_dialogs, [this](const QModelIndex& index) {
        CyclePrintMark(m_session, static_cast<ui::TableModel*>(DBGrid24->model())->fieldName(index.column()));
    });
    ui::connectGuarded(BitBtn34, &QPushButton::clicked, this, m_dialogs, [this] { StatusEventAddClick(); });
    ui::connectGuarded(DBGrid51, &QTableView::clicked, this, m_dialogs, [this] { DBGrid4CellClick(); });
    // The grid's own edit triggers are kept so that lockOtherReportsEvent() can give them back
    // after setting none.
    m_eventEditTriggers = DBGrid51->editTriggers();
    // A new history row and a new current report can each change whether the row is the report's
    // own.
    connect(&session.table(db::kSettlementHistory), &db::Table::currentRowChanged, this,
            [this] { lockOtherReportsEvent(); });
    ui::connectGuarded(&session.changes, &core::ChangeNotifier::currentReportChanged, this, m_dialogs,
                       [this] { lockOtherReportsEvent(); });
    // The lock is set once here, so the first shown row is already locked or open before any
    // signal arrives.
    lockOtherReportsEvent();
    ui::onEventGuarded(DBGrid51, {QEvent::KeyRelease}, this, m_dialogs, [this] { DBGrid40KeyUp(); });
}

void OutgoingInvoicesPage::StatusEventAddClick()
{
    // When no eventType callback is set, the event is added with an empty type.
    casefile::AddReportEvent(m_session, m_session.table(db::kSettlementHistory), eventType ? eventType() : QString());
}

void OutgoingInvoicesPage::DBGrid4CellClick()
{
    casefile::ShowEventDocuments(m_session.table(db::kSettlementHistory),
                                 m_session.table(db::kHistoryDocuments));
}

void OutgoingInvoicesPage::DBGrid40KeyUp()
{
    casefile::GuardHistoryGrid(m_session, m_session.table(db::kSettlementHistory));
}

void OutgoingInvoicesPage::registerWith(ui::PageHooks& hooks)
{
    // The hooks are kept so the page can reach them after registration.
    m_hooks = &hooks;
    // Title clicks of the invoice list choose the quick search's column (`SuchEditFeld2`).
    hooks.addSearchGrid(DBGrid16);
}

void OutgoingInvoicesPage::serveInvoiceGrid(QTableView* grid)
{
    // The delegate is parented to the grid, so Qt deletes it along with the grid.
    grid->setItemDelegate(new PaymentColourDelegate(m_session.table(db::kReports), grid));
    ui::connectGuarded(grid, &QTableView::clicked, this, m_dialogs,
                       [this](const QModelIndex& index) { invoiceClicked(index.data().toString()); });
}

void OutgoingInvoicesPage::shown()
{
    // The years come from the spin boxes, but the Open and Doubtful flags are not applied here,
    // unlike in yearsChanged().
    ShowInvoicesOfYears(m_session, E_Jahr_Von->value(), E_Jahr_Bis->value());
    followList();
}

void OutgoingInvoicesPage::followList()
{
    // The list moved the report grid's row: the current report stays where
    // it is listed, else the row the list stands on is chosen.
    if (!core::StandOnCurrentReport(m_session))
        casefile::ChooseReportAgain(m_session);
}

void OutgoingInvoicesPage::invoiceClicked(const QString& cellText)
{
    // The report becomes the one the user works on, with its history, mails and items.
    if (!casefile::SelectReport(m_session))
        return;
    ShowBookingsOfInvoice(m_session, cellText);
}

void OutgoingInvoicesPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The base class handles the event first. The reload then runs inside the same guard the
    // connected handlers use.
    ui::guard(m_dialogs, [this] { shown(); });
}

void OutgoingInvoicesPage::yearsChanged()
{
    // This reload uses the two year bounds together with both flags.
    ShowOrdersOfYears(m_session, E_Jahr_Von->value(), E_Jahr_Bis->value(), CheckBoxOffen->isChecked(),
                      CheckBoxZweifelhaft->isChecked());
    followList();
}

void OutgoingInvoicesPage::datesChanged()
{
    // The date range replaces a quick search of the list.
    SuchEditFeld2->clear();
    SuchEditFeld2->hide();
    Label185->hide();
    // The call returns the open sum of the invoices it lists, and LB_Offen shows that sum as text.
    const core::Money open = ShowInvoicesOfDates(
        m_session, {DateTimePicker3->date(), DateTimePicker4->date(), CheckBoxOffen->isChecked(),
                    CheckBoxZweifelhaft->isChecked()});
    LB_Offen->setText(open.toText());
    followList();
}

void OutgoingInvoicesPage::lockOtherReportsEvent()
{
    const bool own = casefile::EventOfCurrentReport(m_session, m_session.table(db::kSettlementHistory));
    // Only the current report's own events keep the stored triggers, and every other row gets
    // NoEditTriggers.
    DBGrid51->setEditTriggers(own ? m_eventEditTriggers : QAbstractItemView::NoEditTriggers);
}

}  // namespace zav::billing
