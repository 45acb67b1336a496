/*
 * Builds the bank bookings page: an editable bookings grid, a report grid below it, a hidden
 * account chooser beside the bookings, date and check-box filters, balance fields and rows of
 * buttons. Each button's handler passes the session to a billing routine. A click or key in the
 * bookings grid shows that booking's report and records the booking and report as chosen. The grid
 * accepts edits only while the current booking and report still match that record, so a move made
 * by a routine locks it again. The filters feed ShowBookingList, and the start balance field shows
 * a tip in a tool-tip window of its own while it has the focus.
 */
#include "billing/bankbookingspage.h"

#include "billing/accountassignment.h"
#include "billing/bankimportpage.h"
#include "billing/bookingbalance.h"
#include "billing/bookingexport.h"
#include "billing/bookingsview.h"
#include "billing/cashpayment.h"
#include "billing/invoicebook.h"
#include "billing/invoicelist.h"
#include "billing/paymentassignment.h"
#include "core/bookingcodes.h"
#include "core/session.h"
#include "platform/db/table.h"
#include "platform/ui/datepicker.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/fieldbinding.h"
#include "platform/ui/eventhook.h"
#include "platform/ui/guard.h"
#include "platform/ui/pagehooks.h"
#include "platform/ui/tablemodel.h"
#include "platform/ui/widgets.h"

#include <QCheckBox>
#include <QDate>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

namespace zav::billing {

BankBookingsPage::BankBookingsPage(core::Session& session, ui::Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), m_session(session), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("BankBookingsPage"));
    // Each pair is a table column and its title. The last argument makes only this grid editable.
    DBGrid18 = grid(QStringLiteral("DBGrid18"), db::kBookings,
                    {{"ID", "ID"}, {"Belegdatum", "Belegdatum"}, {"Verwendungszweck", "Verwendungszweck"},
                     {"Buchungstext", "Buchungstext"}, {"Buchungsbetrag", "Betrag"}, {"Saldo", "Saldo"},
                     {"Sollkonto", "Soll"}, {"Habenkonto", "Haben"}, {"Steuerschluessel", "St."},
                     {"Währung", "W"}, {"Zahlungszuordnung", "Zahlungszuordnung"}, {"ZTyp", "Zahlungsart"},
                     {"GAZuordnung", "GA"}, {"Belegnummernkreis", "BNK"}, {"Belegnummer", "BNr"},
                     {"Kostenstelle2", "K2"}, {"Kostenstelle1", "K1"}},
                    true);
    DBGrid23 = grid(QStringLiteral("DBGrid23"), db::kReports,
                    {{"KundenNr", "Kd-Nr"}, {"GutachtenNr", "GA Nr."},
                     {"Nachname_Anspruchsteller_AST", "Anspruchsteller"}, {"Forderung", "Forderung"},
                     {"Gebuehr_Brutto", "Gebühr"}, {"Rechnungsnummer", "Rechnungsnummer"},
                     {"Zahlungseingang", "Zahlungseingang"}, {"Datum_ZE", "Datum ZE"},
                     {"Zahlunsstatus", "Bezahlt"}, {"Bank_ZE", "Z-Eingang"}},
                    false);
    DBGrid_KR = grid(QStringLiteral("DBGrid_KR"), db::kAccounts,
                     {{"Kontonummer", "Kontonummer"}, {"Name", "Name"}}, false);
    // The account chooser and its search field stay hidden until a `Sollkonto` or `Habenkonto`
    // cell is clicked.
    DBGrid_KR->hide();
    Edit5 = new QLineEdit(QStringLiteral("Suche"), this);
    Edit5->setObjectName(QStringLiteral("Edit5"));
    Edit5->hide();
    E_Konto = new QSpinBox(this);
    E_Konto->setObjectName(QStringLiteral("E_Konto"));
    E_Konto->setRange(1000, 9000);
    // This is set before the valueChanged connection below, so building the page filters no
    // bookings; 1000 is also the low end of the range.
    E_Konto->setValue(1000);
    Label184 = new QLabel(QStringLiteral("MessageLabel"), this);
    Label184->setObjectName(QStringLiteral("Label184"));
    LB_MARK_LEX = new QLabel(QStringLiteral("Mark"), this);
    LB_MARK_LEX->setObjectName(QStringLiteral("LB_MARK_LEX"));
    PaymentCheckMan = ui::MakeButton(QStringLiteral("PaymentCheckMan"), QStringLiteral("Zahlungseingänge manuell suchen"), this);
    BitBtn38 = ui::MakeButton(QStringLiteral("BitBtn38"), QStringLiteral("löschen"), this);
    Btb_CreateBooking = ui::MakeButton(QStringLiteral("Btb_CreateBooking"), QStringLiteral("Buchen"), this,
                                       QStringLiteral("Manuelle Buchung von heute anlegen"));
    PaymentBook = ui::MakeButton(QStringLiteral("PaymentBook"), QStringLiteral("Zahlungseingänge manuell zuordnen"), this);
    bt_PaymentUndo = ui::MakeButton(QStringLiteral("bt_PaymentUndo"), QStringLiteral("Zahl.-Zuordnung löschen"), this);
    ManCheckZE = ui::MakeButton(QStringLiteral("ManCheckZE"), QStringLiteral("Man. Check ZE"), this);
    Reset_Zahlungseingaenge =
        ui::MakeButton(QStringLiteral("Reset_Zahlungseingaenge"), QStringLiteral("Reset_Zahlungseingaenge"), this);
    DBEdit183 = ui::MakeNamed<QCheckBox>(QStringLiteral("DBEdit183"), QStringLiteral("Zuordnung ZE/GA manuell geprüft"), this);
    // The check box is bound to `ZE_ManCheck` of the current report.
    new ui::FieldBinding(session.table(db::kReports), QStringLiteral("ZE_ManCheck"), DBEdit183, dialogs);
    Label187 = ui::MakePlainLabel(QStringLiteral("Suche nach"), this, "Label187");
    SuchEditFeld3 = ui::MakeNamed<QLineEdit>(QStringLiteral("SuchEditFeld3"), this);
    const QDate today = session.clock().date();
    // The range starts on 1 January of the session clock's year. Both dates are set before their
    // dateChanged connections, so setting them here calls no filterChanged.
    DateTimePicker1 = ui::MakeDatePicker(QStringLiteral("DateTimePicker1"), QDate(today.year(), 1, 1),
                                         [&session] { return session.now(); }, this);
    DateTimePicker2 = ui::MakeDatePicker(QStringLiteral("DateTimePicker2"), today,
                                         [&session] { return session.now(); }, this);
    ui::FollowTheDay(DateTimePicker2, [&session] { return session.now(); });
    CB_ZEingang = ui::MakeNamed<QCheckBox>(QStringLiteral("CB_ZEingang"), QStringLiteral("Zahlungseingänge"), this);
    CB_ZAusgang = ui::MakeNamed<QCheckBox>(QStringLiteral("CB_ZAusgang"), QStringLiteral("Zahlungsausgänge"), this);
    CB_Gazugeordnet = ui::MakeNamed<QCheckBox>(QStringLiteral("CB_Gazugeordnet"), QStringLiteral("GA zugeordnet"), this);
    CB_GaNzugeordnet = ui::MakeNamed<QCheckBox>(QStringLiteral("CB_GaNzugeordnet"), QStringLiteral("GA nicht zugeordnet"), this);
    // The start balance is plain text, passed as typed to ShowBookingList on each filter change.
    ED_StartSaldo = new QLineEdit(QStringLiteral("0"), this);
    ED_StartSaldo->setObjectName(QStringLiteral("ED_StartSaldo"));
    // A tip of its own below the field: it takes neither the focus nor room on the page.
    LB_StartSaldoHint = ui::MakePlainLabel(kStartBalanceHint, this, "LB_StartSaldoHint");
    LB_StartSaldoHint->setWindowFlags(Qt::ToolTip);
    LB_StartSaldoHint->setAttribute(Qt::WA_ShowWithoutActivating);
    LB_StartSaldoHint->setForegroundRole(QPalette::ToolTipText);
    LB_StartSaldoHint->setBackgroundRole(QPalette::ToolTipBase);
    LB_StartSaldoHint->setAutoFillBackground(true);
    LB_StartSaldoHint->setFrameShape(QFrame::Box);
    LB_StartSaldoHint->setMargin(3);
    LB_StartSaldoHint->hide();
    // The balances write `Saldo`; typing one in would only be overwritten.
    DBEdit182 = ui::MakeNamed<QLineEdit>(QStringLiteral("DBEdit182"), this);
    DBEdit182->setReadOnly(true);
    new ui::FieldBinding(session.table(db::kBookings), QStringLiteral("Saldo"), DBEdit182, dialogs);
    GetSaldo = ui::MakeButton(QStringLiteral("GetSaldo"), QStringLiteral("Saldo 1210"), this);
    BB_SaveListCSV = ui::MakeButton(QStringLiteral("BB_SaveListCSV"), QStringLiteral("List"), this);
    BB_PrintAR = ui::MakeButton(QStringLiteral("BB_PrintAR"), QStringLiteral("R-PDF"), this);
    BBT_Rng_Druck = ui::MakeButton(QStringLiteral("BBT_Rng_Druck"), QStringLiteral("Rechnung"), this);
    BBT_ARechnungsdruck = ui::MakeButton(QStringLiteral("BBT_ARechnungsdruck"), QStringLiteral("Rechnung"), this,
                                         QStringLiteral("Rechnungs-PDF zu jeder gelisteten Buchung"));
    Export2Lexware = ui::MakeButton(QStringLiteral("Export2Lexware"), QStringLiteral("Export Konto"), this,
                                    QStringLiteral("Gelistete Buchungen für die Buchhaltung exportieren"));
    BB_BelegDruck = ui::MakeButton(QStringLiteral("BB_BelegDruck"), QStringLiteral("Beleg"), this,
                                   QStringLiteral("Belegliste der gelisteten Buchungen"));
    BBT_BelegDruck = ui::MakeButton(QStringLiteral("BBT_BelegDruck"), QStringLiteral("Beleg"), this,
                                    QStringLiteral("Belegseiten: eine Seite je gelisteter Buchung"));
    BB_Print_List = ui::MakeButton(QStringLiteral("BB_Print_List"), QStringLiteral("List"), this,
                                   QStringLiteral("Buchungsliste der gelisteten Buchungen"));
    BB_RABuch = ui::MakeButton(QStringLiteral("BB_RABuch"), QStringLiteral("RAB"), this,
                               QStringLiteral("Rechnungsausgangsbuch nach den gelisteten Buchungen"));
    BitBtn40 = ui::MakeButton(QStringLiteral("BitBtn40"), QStringLiteral("RAB"), this,
                              QStringLiteral("Rechnungsausgangsbuch nach den gelisteten Gutachten"));

    auto* filters = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{DateTimePicker1, DateTimePicker2, CB_ZEingang, CB_ZAusgang,
                                                      CB_Gazugeordnet, CB_GaNzugeordnet})
        filters->addWidget(w);
    filters->addWidget(new QLabel(QStringLiteral("Saldo"), this));
    filters->addWidget(DBEdit182);
    filters->addStretch(1);
    // Balance and account filter beside the texts of the current booking, whose
    // length (an account's name) never makes the page wider.
    auto* labels = new QHBoxLayout;
    labels->addWidget(new QLabel(QStringLiteral("Anfangssaldo"), this));
    labels->addWidget(ED_StartSaldo);
    labels->addWidget(GetSaldo);
    labels->addWidget(new QLabel(QStringLiteral("Konto"), this));
    labels->addWidget(E_Konto);
    labels->addWidget(Btb_CreateBooking);
    for (QLabel* text : {Label184, LB_MARK_LEX}) {
        text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        labels->addWidget(text, 1);
    }
    // The payment buttons in two rows: in one the page would not fit a screen
    // 1024 pixels wide.
    auto* buttons = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{PaymentCheckMan, PaymentBook, bt_PaymentUndo})
        buttons->addWidget(w);
    buttons->addStretch(1);
    auto* moreButtons = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{ManCheckZE, Reset_Zahlungseingaenge, BitBtn38})
        moreButtons->addWidget(w);
    moreButtons->addStretch(1);
    // The lists and prints in a row of their own: beside the other controls
    // they would not fit 1280 pixels in a desktop's font.
    auto* outputs = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{BB_SaveListCSV, BB_PrintAR, BBT_Rng_Druck, BBT_ARechnungsdruck,
                                                      Export2Lexware, BB_BelegDruck, BBT_BelegDruck, BB_Print_List,
                                                      BB_RABuch, BitBtn40})
        outputs->addWidget(w);
    outputs->addStretch(1);
    auto* chooser = new QVBoxLayout;
    chooser->addWidget(Edit5);
    // The chooser's grid takes the chooser's spare height, below its search field.
    chooser->addWidget(DBGrid_KR, 1);
    auto* grids = new QHBoxLayout;
    grids->addWidget(DBGrid18, 3);
    grids->addLayout(chooser);  // no share of the width while the chooser is hidden
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addLayout(labels);
    layout->addLayout(outputs);
    // The stretch factors 3 here and 2 for the report grid share the spare height between bookings
    // and reports in the ratio 3:2.
    layout->addLayout(grids, 3);
    layout->addLayout(buttons);
    layout->addLayout(moreButtons);
    // In a row of its own above the reports it belongs to, with their quick
    // search: beside the buttons the page would not fit a screen 1280 pixels wide.
    auto* reportRow = new QHBoxLayout;
    reportRow->addWidget(DBEdit183);
    reportRow->addSpacing(24);
    reportRow->addWidget(Label187);
    reportRow->addWidget(SuchEditFeld3);
    reportRow->addStretch(1);
    layout->addLayout(reportRow);
    layout->addWidget(DBGrid23, 2);

    serveBookingGrid(DBGrid18);
    // This is stored before the first lockUnchosenBooking, which may set NoEditTriggers. Taken
    // later, it would record the locked state and editing could never be restored.
    m_bookingEditTriggers = DBGrid18->editTriggers();
    // Any row change, including one made by a routine, rechecks the lock. The new row's key no
    // longer matches the chosen one, so editing stops until the user clicks or keys to a booking.
    connect(&session.table(db::kBookings), &db::Table::currentRowChanged, this, [this] { lockUnchosenBooking(); });
    // A change of current report likewise locks the grid unless it is the report recorded with the
    // chosen booking.
    ui::connectGuarded(&session.changes, &core::ChangeNotifier::currentReportChanged, this, m_dialogs,
                       [this] { lockUnchosenBooking(); });
    // Applies the lock once at start, before any of these signals has fired.
    lockUnchosenBooking();
    // A click or key in the report list chose that report; its bookings follow.
    ui::connectGuarded(DBGrid23, &QTableView::clicked, this, m_dialogs, [this] { ShowBookingsOfReport(m_session); });
    ui::onEventGuarded(DBGrid23, {QEvent::KeyRelease}, this, m_dialogs, [this] { ShowBookingsOfReport(m_session); });
    ui::connectGuarded(DBGrid23, &QTableView::doubleClicked, this, m_dialogs,
                       [this] { ToggleReportOfBooking(m_session); });
    ui::connectGuarded(Edit5, &QLineEdit::textEdited, this, m_dialogs,
                       [this](const QString& text) { SearchAccounts(m_session, text); });
    // The account is written only when a Soll or Haben column was clicked, an account row is
    // current and the booking is still the chosen one. The label is refreshed in every case.
    ui::connectGuarded(DBGrid_KR, &QTableView::doubleClicked, this, m_dialogs, [this] {
        const db::Table& accounts = m_session.table(db::kAccounts);
        if (!m_chosenAccountColumn.isEmpty() && accounts.hasCurrentRow() && bookingChosen())
            ChooseAccount(m_session, m_chosenAccountColumn, accounts.value(QStringLiteral("Kontonummer")).toString());
        Label184->setText(BookingAccountsText(m_session));
    });
    // Each new spin value filters the bookings by that account number as text.
    ui::connectGuarded(E_Konto, &QSpinBox::valueChanged, this, m_dialogs,
                       [this](int account) { FilterBookingsByAccount(m_session, QString::number(account)); });
    ui::connectGuarded(PaymentCheckMan, &QPushButton::clicked, this, m_dialogs,
                       [this] { FindClosestLexwareBooking(m_session); });
    ui::connectGuarded(BitBtn38, &QPushButton::clicked, this, m_dialogs, [this] { DeleteBooking(m_session); });
    ui::connectGuarded(Btb_CreateBooking, &QPushButton::clicked, this, m_dialogs,
                       [this] { CreateManualBooking(m_session); });
    ui::connectGuarded(PaymentBook, &QPushButton::clicked, this, m_dialogs, [this] { AssignPaymentByHand(m_session); });
    ui::connectGuarded(bt_PaymentUndo, &QPushButton::clicked, this, m_dialogs,
                       [this] { UndoPaymentAssignment(m_session); });
    ui::connectGuarded(ManCheckZE, &QPushButton::clicked, this, m_dialogs,
                       [this] { ConfirmPaymentAssignment(m_session); });
    ui::connectGuarded(Reset_Zahlungseingaenge, &QPushButton::clicked, this, m_dialogs,
                       [this] { ResetPaymentAssignments(m_session); });
    // Either date change refilters the list with all current choices.
    for (QDateEdit* picker : {DateTimePicker1, DateTimePicker2})
        ui::connectGuarded(picker, &QDateEdit::dateChanged, this, m_dialogs, [this] { filterChanged(); });
    // Each pair acts as exclusive options that may both be off; see partnerClicked.
    ui::connectGuarded(CB_ZEingang, &QCheckBox::clicked, this, m_dialogs,
                       [this] { partnerClicked(CB_ZEingang, CB_ZAusgang); });
    ui::connectGuarded(CB_ZAusgang, &QCheckBox::clicked, this, m_dialogs,
                       [this] { partnerClicked(CB_ZAusgang, CB_ZEingang); });
    ui::connectGuarded(CB_Gazugeordnet, &QCheckBox::clicked, this, m_dialogs,
                       [this] { partnerClicked(CB_Gazugeordnet, CB_GaNzugeordnet); });
    ui::connectGuarded(CB_GaNzugeordnet, &QCheckBox::clicked, this, m_dialogs,
                       [this] { partnerClicked(CB_GaNzugeordnet, CB_Gazugeordnet); });
    // The hint stands beside the start balance while it has the focus: a box
    // shown at a key would take the keys typed after it.
    ui::onEventGuarded(ED_StartSaldo, {QEvent::FocusIn}, this, m_dialogs, [this] { showStartBalanceHint(); });
    // The page's end hides the field too, when only its QWidget part is left:
    // the hint is reached without it.
    ui::onEventGuarded(ED_StartSaldo, {QEvent::FocusOut, QEvent::Hide}, this, m_dialogs,
                       [hint = QPointer<QLabel>(LB_StartSaldoHint)] {
                           if (hint)
                               hint->hide();
                       });
    ui::connectGuarded(GetSaldo, &QPushButton::clicked, this, m_dialogs, [this] { AccountBalance(m_session); });
    ui::connectGuarded(BB_SaveListCSV, &QPushButton::clicked, this, m_dialogs, [this] { SaveInvoiceList(m_session); });
    ui::connectGuarded(BB_PrintAR, &QPushButton::clicked, this, m_dialogs,
                       [this] { PrintInvoicesOfBookings(m_session); });
    ui::connectGuarded(BBT_ARechnungsdruck, &QPushButton::clicked, this, m_dialogs,
                       [this] { PrintInvoicesOfListedBookings(m_session); });
    // Each button is paired with the file kind it saves.
    const QList<QPair<QPushButton*, BookingFile>> files{{Export2Lexware, BookingFile::Accounting},
                                                        {BB_BelegDruck, BookingFile::VoucherList},
                                                        {BBT_BelegDruck, BookingFile::VoucherPages},
                                                        {BB_Print_List, BookingFile::BookingList}};
    // `kind` is captured by value, so each button keeps its own kind after the loop ends.
    for (const auto& [button, kind] : files)
        ui::connectGuarded(button, &QPushButton::clicked, this, m_dialogs,
                           [this, kind] { SaveBookingFile(m_session, kind); });
    ui::connectGuarded(BB_RABuch, &QPushButton::clicked, this, m_dialogs,
                       [this] { SaveReportBook(m_session, ReportBook::ByBookings); });
    ui::connectGuarded(BitBtn40, &QPushButton::clicked, this, m_dialogs,
                       [this] { SaveReportBook(m_session, ReportBook::ByReports); });
}

QTableView* BankBookingsPage::grid(const QString& name, const db::TableName& table,
                                   const QList<QPair<QString, QString>>& columns, bool editable)
{
    // Every grid is built by BankTableGrid with this page as parent and the page's session and
    // dialogs.
    return BankTableGrid(m_session, m_dialogs, name, table, columns, editable, this);
}

void BankBookingsPage::registerWith(ui::PageHooks& hooks)
{
    // Title clicks of both lists choose the quick search's column.
    hooks.addSearchGrid(DBGrid18);
    hooks.addSearchGrid(DBGrid23);
}

void BankBookingsPage::showStartBalanceHint()
{
    // The window hook is added only once, because the flag stops later focus events from stacking
    // more hooks on the same window. The hint is the hook's context object, so the hook ends with
    // the label.
    if (!m_hintFollowsWindow) {
        // The tip is a window of its own: it moves when the main window does.
        m_hintFollowsWindow = true;
        ui::onEventGuarded(window(), {QEvent::Move, QEvent::Resize}, LB_StartSaldoHint, m_dialogs, [this] {
            // The tip moves only while it shows; a hidden tip is placed anew when it is next
            // shown.
            if (LB_StartSaldoHint->isVisible())
                placeStartBalanceHint();
        });
    }
    placeStartBalanceHint();
    LB_StartSaldoHint->show();
}

void BankBookingsPage::placeStartBalanceHint()
{
    // adjustSize runs first so the tip fits its text before it is moved. Being a top-level window,
    // it needs screen coordinates, so the field's bottom-left corner plus 2 pixels is mapped to
    // global.
    LB_StartSaldoHint->adjustSize();
    LB_StartSaldoHint->move(ED_StartSaldo->mapToGlobal(QPoint(0, ED_StartSaldo->height() + 2)));
}

void BankBookingsPage::shown()
{
    FilterAssignedBookings(m_session, false);
}

void BankBookingsPage::serveBookingGrid(QTableView* grid)
{
    ui::connectGuarded(grid, &QTableView::clicked, this, m_dialogs, [this, grid](const QModelIndex& index) {
        // The cast assumes the grid's model is a ui::TableModel; its fieldName turns the clicked
        // column into the table's field name.
        bookingCellClicked(static_cast<ui::TableModel*>(grid->model())->fieldName(index.column()));
    });
    ui::connectGuarded(grid, &QTableView::doubleClicked, this, m_dialogs,
                       [this] { DeleteDuplicateBooking(m_session); });
    // Key up: the key's move is done. Filters, reopens and moves made by a
    // routine (which the grid follows) leave the report list alone.
    ui::onEventGuarded(grid, {QEvent::KeyRelease}, this, m_dialogs, [this] { bookingMoved(); });
}

void BankBookingsPage::bookingCellClicked(const QString& field)
{
    // This is set on every click; a click outside the account columns overwrites it below with
    // CyclePrintMark's result for that field.
    LB_MARK_LEX->setText(CurrentPrintMarkText(m_session));
    if (field == QLatin1String("Sollkonto") || field == QLatin1String("Habenkonto")) {
        const db::Table& bookings = m_session.table(db::kBookings);
        Label184->setText(AccountName(m_session, bookings.value(field).toString()));
        DBGrid_KR->show();
        Edit5->show();
        // The column is remembered so a double-click in the chooser writes into the column
        // clicked. It is kept when another column is clicked, and the chooser is then hidden.
        m_chosenAccountColumn = field;
    } else {
        DBGrid_KR->hide();
        Edit5->hide();
        LB_MARK_LEX->setText(CyclePrintMark(m_session, field));
    }
    // The report is shown before the booking is remembered, so rememberChosenBooking records
    // whatever report this call left current.
    ShowReportOfBooking(m_session);
    rememberChosenBooking();
}

// Every key updates the report list and the labels, on the last rows too.
void BankBookingsPage::bookingMoved()
{
    ShowReportOfBooking(m_session);
    rememberChosenBooking();
    Label184->setText(BookingAccountsText(m_session));
    LB_MARK_LEX->setText(CurrentPrintMarkText(m_session));
}

void BankBookingsPage::rememberChosenBooking()
{
    const db::Table& bookings = m_session.table(db::kBookings);
    // A key of 0 stands for no booking, which makes bookingChosen fail and keeps the grid locked.
    m_chosenBooking = bookings.hasCurrentRow() ? bookings.currentKey() : 0;
    m_chosenReport = m_session.CurrentGutachtenNr;
    // The grid is unlocked at once here. A currentReportChanged fired during ShowReportOfBooking,
    // before this record, would have locked it against the previous report.
    lockUnchosenBooking();
}

bool BankBookingsPage::bookingChosen() const
{
    const db::Table& bookings = m_session.table(db::kBookings);
    // For example, booking 17 clicked under report 5 is chosen. A routine moving to booking 18, or
    // to another report, makes this false until the user clicks or keys again.
    return bookings.hasCurrentRow() && m_chosenBooking != 0 && bookings.currentKey() == m_chosenBooking
           && m_session.CurrentGutachtenNr == m_chosenReport;
}

void BankBookingsPage::lockUnchosenBooking()
{
    // Restores the triggers saved in the constructor, or turns editing off.
    DBGrid18->setEditTriggers(bookingChosen() ? m_bookingEditTriggers : QAbstractItemView::NoEditTriggers);
}

void BankBookingsPage::partnerClicked(QCheckBox* clicked, QCheckBox* partner)
{
    // The partner is unchecked only when both boxes are on. Clearing one box leaves the other as
    // it is, and the list is refiltered either way.
    if (clicked->isChecked() && partner->isChecked())
        partner->setChecked(false);
    filterChanged();
}

void BankBookingsPage::filterChanged()
{
    // The choice holds both dates, then the check boxes for incoming, outgoing, assigned and not
    // assigned.
    BookingListChoice choice{DateTimePicker1->date(),     DateTimePicker2->date(),     CB_ZEingang->isChecked(),
                             CB_ZAusgang->isChecked(),    CB_Gazugeordnet->isChecked(), CB_GaNzugeordnet->isChecked()};
    ShowBookingList(m_session, choice, ED_StartSaldo->text());
}

}  // namespace zav::billing
