#pragma once

#include <QWidget>

#include <memory>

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
class WorkshopInquiryMailer;
}

namespace zav::casefile {


// The tab "Werkstatt": the workshops with their hourly rates in an editable
// grid on a table of its own, and the rate inquiry button on the report's
// "Email" page. Marked workshops are painted red.
//
// Order of use: construct once the session is connected, on the page
// `TBS_Werkstatt`; registerHooks(); TBS_WerkstattShow() each time the tab is shown.
class WorkshopPage : public QWidget {
    Q_OBJECT
public:
    WorkshopPage(core::Session& session, ui::Dialogs& dialogs, QWidget* emailPage, QWidget* parent = nullptr);
    ~WorkshopPage() override;

    void registerHooks(ui::PageHooks& hooks);
    // What sends the inquiries; until one is set the inquiry button stays disabled.
    void setInquiryMailer(casefile::WorkshopInquiryMailer* mailer);

    db::Table& workshops() const { return *m_table; }

    void TBS_WerkstattShow();
    void Btn_Add_WerkstattClick();
    void BitBtn37Click();
    void DBG_WerkstattCellClick(int column);
    void DBG_WerkstattDblClick();
    void BBT_SDTVR_AnfrageClick();
    void BBT_CallSTDVRSClick();

    QTableView* DBG_Werkstatt = nullptr;
    QPushButton* Btn_Add_Werkstatt = nullptr;
    QPushButton* BitBtn37 = nullptr;
    QPushButton* BBT_CallSTDVRS = nullptr;
    QPushButton* BBT_SDTVR_Anfrage = nullptr;

private:
    core::Session& m_session;
    ui::Dialogs& m_dialogs;
    std::unique_ptr<db::Table> m_table;
    ui::TableModel* m_model = nullptr;
    casefile::WorkshopInquiryMailer* m_mailer = nullptr;
};

}  // namespace zav::casefile
