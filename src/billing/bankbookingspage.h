#pragma once

// The page "Bankbuchungen" (`Lexware_Buchungen` of `PageControl5`): the
// booking list `DBGrid18` beside the report list `DBGrid23`, the account text
// and chooser, print marks, the account filter, the deletions, the manual
// booking, the buttons that tie a booking to a report (payment matching) and
// the balances. Each handler reads its controls, calls one function of
// bookingsview.h, cashpayment.h, paymentassignment.h, bookingbalance.h,
// invoicelist.h, bookingexport.h or invoicebook.h and shows the result.

#include <QAbstractItemView>
#include <QWidget>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableView;

namespace zav::core {
class Session;
}
namespace zav::db {
class TableName;
}
namespace zav::ui {
class Dialogs;
class PageHooks;
}  // namespace zav::ui

namespace zav::billing {

class BankBookingsPage : public QWidget {
    Q_OBJECT
public:
    BankBookingsPage(core::Session& session, ui::Dialogs& dialogs, QWidget* parent = nullptr);

    // Registers the grids the quick search serves; `SuchEditFeld3` exists by
    // then, so the search connects it to the report list.
    void registerWith(ui::PageHooks& hooks);
    // `Lexware_BuchungenShow`: the booking filter off.
    void shown();
    // Makes `grid` (a grid on the booking table, DBGrid18 or the broker page's
    // DBGrid15) run this page's handlers: a cell click, a double click (the
    // duplicate delete) and a key the user let go of in it (the report of the
    // booking and the labels). A move of the bookings by any routine runs none.
    void serveBookingGrid(QTableView* grid);

    QTableView* DBGrid18 = nullptr;
    QTableView* DBGrid23 = nullptr;
    QTableView* DBGrid_KR = nullptr;
    QLineEdit* Edit5 = nullptr;
    QSpinBox* E_Konto = nullptr;
    QLabel* Label184 = nullptr;
    QLabel* LB_MARK_LEX = nullptr;
    QPushButton* PaymentCheckMan = nullptr;
    QPushButton* BitBtn38 = nullptr;
    QPushButton* Btb_CreateBooking = nullptr;  // "Buchen": the manual booking
    QPushButton* PaymentBook = nullptr;
    QPushButton* bt_PaymentUndo = nullptr;
    QPushButton* ManCheckZE = nullptr;
    QPushButton* Reset_Zahlungseingaenge = nullptr;
    QCheckBox* DBEdit183 = nullptr;
    // The report list's quick search, on the page from the start; a title
    // click of `DBGrid23` names the column in the label.
    QLabel* Label187 = nullptr;
    QLineEdit* SuchEditFeld3 = nullptr;
    QDateEdit* DateTimePicker1 = nullptr;
    QDateEdit* DateTimePicker2 = nullptr;
    QCheckBox* CB_ZEingang = nullptr;
    QCheckBox* CB_ZAusgang = nullptr;
    QCheckBox* CB_Gazugeordnet = nullptr;
    QCheckBox* CB_GaNzugeordnet = nullptr;
    QLineEdit* ED_StartSaldo = nullptr;
    // "Tragen Sie bitte manuell hier den Anfangssaldo aus Ihrem Bankbeleg ein !",
    // below `ED_StartSaldo` while it has the focus; takes no key.
    QLabel* LB_StartSaldoHint = nullptr;
    QLineEdit* DBEdit182 = nullptr;  // the current booking's `Saldo`, read-only
    QPushButton* GetSaldo = nullptr;
    QPushButton* BB_SaveListCSV = nullptr;
    QPushButton* BB_PrintAR = nullptr;
    QPushButton* BBT_Rng_Druck = nullptr;  // "Rechnung": the bookkeeping invoice, wired by the builder
    QPushButton* BBT_ARechnungsdruck = nullptr;  // "Rechnung": the receipt of every listed booking's report
    QPushButton* Export2Lexware = nullptr;
    QPushButton* BB_BelegDruck = nullptr;   // voucher list
    QPushButton* BBT_BelegDruck = nullptr;  // voucher pages
    QPushButton* BB_Print_List = nullptr;
    QPushButton* BB_RABuch = nullptr;  // report book by bookings
    QPushButton* BitBtn40 = nullptr;   // report book by reports

private:
    QTableView* grid(const QString& name, const db::TableName& table, const QList<QPair<QString, QString>>& columns,
                     bool editable);
    // A cell of a booking grid clicked in the column named `field`.
    void bookingCellClicked(const QString& field);
    // The user moved in a booking grid by a key.
    void bookingMoved();
    // The booking a click or key chose, with its report: what stands beside
    // the list edits it only while the list stands on it and the window names
    // that report; a booking the list came to by a filter edits nothing.
    void rememberChosenBooking();
    bool bookingChosen() const;
    void lockUnchosenBooking();
    void filterChanged();
    void partnerClicked(QCheckBox* clicked, QCheckBox* partner);
    void showStartBalanceHint();
    void placeStartBalanceHint();

    core::Session& m_session;
    ui::Dialogs& m_dialogs;
    QString m_chosenAccountColumn;  // ChosenAccountColumn
    bool m_hintFollowsWindow = false;  // the hint is moved along with the window
    qint64 m_chosenBooking = 0;
    QString m_chosenReport;
    QAbstractItemView::EditTriggers m_bookingEditTriggers;
};

}  // namespace zav::billing
