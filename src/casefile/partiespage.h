#pragma once

// The party pages of the report tab: the client (`TBS_Auftraggeber`), the
// lawyer (`TBS_Rechtsanwalt`) and the broker (`TBS_Vermittler`), and the
// salutation take-over when the customer page `TBS_Kunde` is shown. Each
// handler calls one routine of casefile/parties and shows what it returns.
//
// Order of use: construct once the session is connected, each page into its
// tab page; registerHooks().

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableView;

namespace zav::core {
class Session;
}
namespace zav::ui {
class Dialogs;
class PageHooks;
}

namespace zav::casefile {


// "Auftraggeber": the client columns, the order date and the report's
// claimant, bound to the report; "Kunden ist Auftraggeber" takes the
// customer over and releases it again.
class ClientPage : public QWidget {
    Q_OBJECT
public:
    ClientPage(core::Session& session, ui::Dialogs& dialogs, QWidget* parent = nullptr);

    void CheckBox1Click();
    // The customer page of the report tab was shown.
    void TBS_KundeShow();

    QCheckBox* CheckBox1 = nullptr;

private:
    core::Session& m_session;
    ui::Dialogs& m_dialogs;
};

// "Rechtsanwalt": the report's lawyer and the address book `Anwalt`.
class LawyerPage : public QWidget {
    Q_OBJECT
public:
    LawyerPage(core::Session& session, ui::Dialogs& dialogs, QWidget* parent = nullptr);

    void Button9Click();
    void Button10Click();

    QTableView* DBGrid9 = nullptr;
    QPushButton* Button9 = nullptr;
    QPushButton* Button10 = nullptr;

private:
    core::Session& m_session;
    ui::Dialogs& m_dialogs;
};

// "Vermittler": the report's broker, the broker list, the broker's reports
// (`DBGrid10`) and bookings (`DBGrid15`), the cash commission.
class BrokerPage : public QWidget {
    Q_OBJECT
public:
    BrokerPage(core::Session& session, ui::Dialogs& dialogs, QWidget* parent = nullptr);

    // The quick-search grids and the refresh on report selection.
    void registerHooks(ui::PageHooks& hooks);

    void TBS_VermittlerShow();
    void BT_SAVE_VermittlerClick();
    void BT_SET_VermittlerClick();
    void DBG_VermittlerCellClick();
    void DBGrid10CellClick();
    void BitBtn19Click();

    QLineEdit* DBEdit170 = nullptr;
    QLineEdit* Edit1 = nullptr;  // company
    QLineEdit* Edit2 = nullptr;  // first name
    QLineEdit* Edit3 = nullptr;  // salutation
    QLineEdit* Edit4 = nullptr;  // surname
    QTableView* DBG_Vermittler = nullptr;
    QTableView* DBGrid10 = nullptr;
    QTableView* DBGrid15 = nullptr;
    QPushButton* BT_SET_Vermittler = nullptr;
    QPushButton* BT_SAVE_Vermittler = nullptr;
    QPushButton* BitBtn19 = nullptr;
    QPushButton* BitBtn8 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    core::Session& m_session;
    ui::Dialogs& m_dialogs;
    ui::PageHooks* m_hooks = nullptr;
    QString m_brokerReport;  // the report whose broker the edits show
};

}  // namespace zav::casefile
