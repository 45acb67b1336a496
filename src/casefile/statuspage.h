#pragma once

// The report tab's page "Status" (`TBS_Regulierungsverlauf`): the report's
// settlement history of one event type on a history view of its own, the
// event's note and documents, "Neu" and "löschen" for events, the documents'
// "Neu" and "Öffnen", the statement ("Export") to a chosen addressee with the
// address panel, and the confirmation when the user changes the report's
// settlement state in `CB_Status`. Each handler calls one routine of
// casefile/settlementhistory.
//
// Order of use: construct once the session is connected; registerHooks();
// watchStatusCombo() with the report tab's `CB_Status`; put it into
// `TBS_Regulierungsverlauf`.

#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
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
class PageHost;
class TableModel;
}
namespace zav::shell {
class Desktop;
}
namespace zav::casefile {

class StatementDocumentMaker;

// Builds the page "Status" into the report tab and the page "Verlauf"
// (HistoryPage) into `HelpPage`, with their hooks; part of BuildCaseFilePages.
void BuildSettlementHistoryPages(ui::PageHost& host, ui::PageHooks& hooks);

class StatusPage : public QWidget {
    Q_OBJECT
public:
    StatusPage(core::Session& session, ui::Dialogs& dialogs, shell::Desktop& desktop, QWidget* parent = nullptr);
    ~StatusPage() override;

    // Start-up fills and hidden controls; the history follows the selected report.
    void registerHooks(ui::PageHooks& hooks);
    // The user's choices in `combo` (the report's `CB_Status`) change the settlement state.
    void watchStatusCombo(QComboBox* combo);
    // What makes the statement letter (the documents' letter of its label, set
    // by the window's wiring); without one "Export" makes nothing.
    void setStatementMaker(std::unique_ptr<casefile::StatementDocumentMaker> maker);
    // Shows the report's insurer name in the insurance page's search edit
    // after the addressee "Versicherung" was looked up.
    std::function<void(const QString&)> showInsurerSearch;

    db::Table& history() const { return *m_history; }
    db::Table& documents() const { return *m_documents; }
    // The event type text of `CB_RegulierungDocType`; empty when none is chosen.
    QString eventType() const;

    void TBS_RegulierungsverlaufShow();
    void CB_RegulierungDocTypeChange();
    void BitBtn23Click();
    void BitBtn27Click();
    void StatusEventAddClick();
    void StatusEventDeleteClick();
    void DBGrid4CellClick();
    void StatusDocAddClick();
    void DBGrid5CellClick();
    void StatusDocOpenClick();
    void BBT_StellungnahmeClick();
    void CB_StatusChange();

    QComboBox* CB_RegulierungDocType = nullptr;
    QComboBox* CB_toAdressEvent = nullptr;
    QLabel* LB_AdressTo = nullptr;
    QTableView* DBGrid4 = nullptr;
    QPlainTextEdit* DBMemo7 = nullptr;
    QTableView* DBGrid5 = nullptr;
    QLineEdit* DBEdit_Status = nullptr;
    QPushButton* StatusEventAdd = nullptr;
    QPushButton* StatusEventDelete = nullptr;
    QPushButton* BBT_Stellungnahme = nullptr;
    QPushButton* StatusDocAdd = nullptr;
    QPushButton* StatusDocOpen = nullptr;
    QFrame* Panel_AdressTo = nullptr;
    QLineEdit* Edit21 = nullptr;
    QLineEdit* Edit22 = nullptr;
    QLineEdit* Edit23 = nullptr;
    QLineEdit* Edit24 = nullptr;
    QLineEdit* Edit25 = nullptr;
    QLineEdit* Edit26 = nullptr;
    QLineEdit* Edit27 = nullptr;
    QPushButton* BitBtn23 = nullptr;
    QPushButton* BitBtn27 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    core::Session& m_session;
    ui::Dialogs& m_dialogs;
    shell::Desktop& m_desktop;
    std::unique_ptr<db::Table> m_history;
    std::unique_ptr<db::Table> m_documents;
    std::unique_ptr<casefile::StatementDocumentMaker> m_maker;
    // The report whose addressee LB_AdressTo shows.
    QString m_addressReport;
    // Another report became current: its events, and its addressee when a statement is being made.
    void followReport();
    void showAddress();
    QComboBox* m_statusCombo = nullptr;
};

}  // namespace zav::casefile
