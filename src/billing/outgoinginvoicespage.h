#pragma once

// The page "Ausgangsrechnungen" (`TabSheet24` of `PageControl5`): the invoice
// list `DBGrid16` over the report table with its year and date filters and
// the sum of the open claims `LB_Offen`, the booking list `DBGrid24` with its
// text search, the buttons of the payment matching, and the settlement history
// `DBGrid51` of the report clicked in the list with its button `BitBtn34`
// ("Neu"). Each handler reads its controls, calls one function of
// invoicelist.h, paymentmatching.h, paymentassignment.h, bookingsview.h,
// bookingexport.h, invoicebook.h, reportselection.h or settlementhistory.h and
// shows the result.

#include <QAbstractItemView>
#include <QWidget>

#include <functional>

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
namespace zav::ui {
class Dialogs;
class PageHooks;
}  // namespace zav::ui

namespace zav::billing {

class OutgoingInvoicesPage : public QWidget {
    Q_OBJECT
public:
    OutgoingInvoicesPage(core::Session& session, ui::Dialogs& dialogs, QWidget* parent = nullptr);

    // Registers the invoice list with the quick search.
    void registerWith(ui::PageHooks& hooks);
    // `TBS_RechnungspruefungShow`: the invoices of the chosen years.
    void shown();
    // Makes `grid` (a grid on the report table: DBGrid16, the test tab's
    // DBGrid62) paint and answer a cell click as the invoice list does.
    void serveInvoiceGrid(QTableView* grid);

    // The event type a new event gets: the one chosen on the report's status
    // page, linked by the window's wiring; without it the type is empty.
    std::function<QString()> eventType;

    // `StatusEventAddClick`: an event of the chosen type for the current report.
    void StatusEventAddClick();
    // `DBGrid4CellClick`: the documents of the clicked event.
    void DBGrid4CellClick();
    // `DBGrid40KeyUp`: a row without a report number is refused.
    void DBGrid40KeyUp();

    QTableView* DBGrid16 = nullptr;
    QTableView* DBGrid24 = nullptr;
    QSpinBox* E_Jahr_Von = nullptr;  // with its up-down `UpDown3`
    QSpinBox* E_Jahr_Bis = nullptr;  // with its up-down `UpDown4`
    QDateEdit* DateTimePicker3 = nullptr;
    QDateEdit* DateTimePicker4 = nullptr;
    QCheckBox* CheckBoxOffen = nullptr;
    QCheckBox* CheckBoxZweifelhaft = nullptr;
    QLabel* LB_Offen = nullptr;
    // The invoice list's quick search, shown by a title click of `DBGrid16`.
    QLabel* Label185 = nullptr;
    QLineEdit* SuchEditFeld2 = nullptr;
    QLineEdit* Edit7 = nullptr;
    QPushButton* Button18 = nullptr;
    QPushButton* Button17 = nullptr;
    QPushButton* BBT_RngBankCheck = nullptr;
    QCheckBox* CB_GA_Zugeordnet = nullptr;
    QPushButton* Druck_Rechnungen = nullptr;
    QPushButton* BitBtn20 = nullptr;    // a picture: the account list `AccountList.csv`
    QPushButton* PrintRABuch = nullptr;  // "RA-Buch": `Rechnungsausgangsbuch.txt`
    // The session's settlement history, which a click in the invoice list
    // filters to the report's events; editable.
    QTableView* DBGrid51 = nullptr;
    QPushButton* BitBtn34 = nullptr;  // "Neu"

protected:
    // Shown with the invoice-check page or by its tab: the year filter afresh.
    void showEvent(QShowEvent* event) override;

private:
    void invoiceClicked(const QString& cellText);
    void yearsChanged();
    void datesChanged();
    void followList();
    // The history beside the invoices edits an event only while it is the
    // current report's: with no report chosen it still shows the last one's.
    void lockOtherReportsEvent();

    core::Session& m_session;
    ui::Dialogs& m_dialogs;
    ui::PageHooks* m_hooks = nullptr;
    QAbstractItemView::EditTriggers m_eventEditTriggers;
};

}  // namespace zav::billing
