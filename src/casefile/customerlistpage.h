#pragma once

#include <QWidget>

#include <memory>
#include <optional>

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableView;

namespace zav::core {
class Session;
}
namespace zav::db {
class Table;
}
namespace zav::ui {
class Dialogs;
class PageHooks;
class TableModel;
}

namespace zav::casefile {


// The customer list `TBS_Kundenliste`: the customers (`DBGrid1`), the
// reports of the selection (`DBGrid2`), the payments of the current report
// (`DBGrid17`, collapsible), the buttons that create and delete customers and
// cases, and the status combo `CB_Status`, which the main window puts on the
// report tab. A handler reads the grids, calls one routine of the case file
// and shows what it says; selections refresh the other pages through the
// page hooks.
//
// Order of use: construct once the session is connected; registerHooks();
// put the page into `TBS_Kundenliste` and `CB_Status` onto `TBS_Gutachten`.
class CustomerListPage : public QWidget {
    Q_OBJECT
public:
    CustomerListPage(core::Session& session, ui::Dialogs& dialogs, ui::PageHooks& hooks, QWidget* parent = nullptr);
    ~CustomerListPage() override;

    // The start-up fill (`CB_Status`) and the quick-search grids.
    void registerHooks();

    // The handlers, as the user triggers them.
    void DBGrid1CellClick();
    void DBGrid1KeyDown(int key, bool released);
    void DBGrid2CellClick();
    void DBGrid2DblClick();
    void TBS_GutachtenShow();
    void TBS_KundenlisteShow();
    void BitBtn25Click();
    void BitBtn12Click();
    void BBT_CloseAccountWindowClick();
    void BBT_ExpandAccountWindowClick();
    void BBT_AddCustomerClick();
    void BT_NewGAClick();
    void BBT_DeleteCustomerClick();
    void DeleteCurrentGAClick();

    QLabel* Label106 = nullptr;
    QTableView* DBGrid1 = nullptr;
    QLabel* Label107 = nullptr;
    QLabel* LB_Regulierungsstatus = nullptr;
    QDateEdit* DTP_Search = nullptr;
    QTableView* DBGrid2 = nullptr;
    QLabel* Label253 = nullptr;
    QTableView* DBGrid17 = nullptr;
    QPushButton* BBT_CloseAccountWindow = nullptr;
    QPushButton* BBT_ExpandAccountWindow = nullptr;
    QPushButton* BitBtn25 = nullptr;
    QPushButton* BitBtn12 = nullptr;
    QPushButton* BBT_AddCustomer = nullptr;
    QPushButton* BT_NewGA = nullptr;
    QPushButton* BBT_DeleteCustomer = nullptr;
    QPushButton* DeleteCurrentGA = nullptr;
    QWidget* PN_WordTemplate = nullptr;  // the place of the Word template choice
    QWidget* PreviewPlace = nullptr;     // the place of the photos' preview, beside the payments
    // On the report tab; owned by this page until the main window places it.
    QComboBox* CB_Status = nullptr;

signals:
    // `DBGrid2DblClick`: the report tab is to be shown.
    void reportTabRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The status combo and label show the current report's status; every
    // report selection announced through the page hooks refreshes them.
    void showStatus(std::optional<int> status);
    void fitStatusLabel();
    void refreshAfterChange();

    core::Session& m_session;
    ui::Dialogs& m_dialogs;
    ui::PageHooks& m_hooks;
    ui::TableModel* m_customers = nullptr;
    ui::TableModel* m_reports = nullptr;
    ui::TableModel* m_payments = nullptr;
    // The report's payments: a view of the bookings of the page's own.
    std::unique_ptr<db::Table> m_paymentsView;
};

}  // namespace zav::casefile
