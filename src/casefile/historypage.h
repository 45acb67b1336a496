#pragma once

// The page "Verlauf" (`HelpPage`): in `PageControl10` the open events of every
// report beside the report grid (`TabSheet9`) and the general to-dos
// (`TabSheet11`), each list on a history view of its own. Every move of the
// open events' list (a click, a key, the first row when it is shown, the check
// box, a sort) filters the report table to the event's report, which becomes
// the current report; the note and the cells edit an event only while it is
// the current report's. A click on `Erledigt` marks an event done or open
// again, one on `Ansprechpartner` takes the claimant over. Each handler calls
// one routine of casefile/settlementhistory.
//
// Order of use: construct once the session is connected; registerHooks(); put
// it into `HelpPage`.

#include <QWidget>

#include <memory>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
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


class HistoryPage : public QWidget {
    Q_OBJECT
public:
    HistoryPage(core::Session& session, ui::Dialogs& dialogs, QWidget* parent = nullptr);
    ~HistoryPage() override;

    // The report grid serves the quick search.
    void registerHooks(ui::PageHooks& hooks);

    db::Table& events() const { return *m_events; }
    db::Table& toDos() const { return *m_toDos; }

    void TabSheet9Show();
    void CB_Offene_RegulierungClick();
    void DBGrid20TitleClick(int column);
    void TabSheet11Show();
    void DBGrid22TitleClick(int column);
    // A click on a cell of `grid` (DBGrid20 or DBGrid22) in `column`.
    void DBGrid20CellClick(QTableView* grid, int column);
    // A key was released in `grid`.
    void DBGrid20KeyUp(QTableView* grid, int key);
    void BitBtn29Click();
    void BitBtn30Click();

    QTabWidget* PageControl10 = nullptr;
    QWidget* TabSheet9 = nullptr;
    QWidget* TabSheet11 = nullptr;
    QCheckBox* CB_Offene_Regulierung = nullptr;
    QTableView* DBGrid20 = nullptr;
    QPlainTextEdit* DBMemo22 = nullptr;
    QTableView* DBGrid21 = nullptr;
    QTableView* DBGrid22 = nullptr;
    QPlainTextEdit* DBMemo23 = nullptr;
    QPushButton* BitBtn29 = nullptr;
    QPushButton* BitBtn30 = nullptr;

signals:
    // A double click in the report grid: the report tab is to be shown.
    void reportTabRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    db::Table& tableOf(QTableView* grid) const;
    void chooseShownEvent();
    // The note edits the event only while it is the current report's.
    void lockOtherReportsEvent();
    // Logic changed reports: the open events again, on the event shown where it is still listed.
    void eventsChanged();
    ui::TableModel* modelOf(QTableView* grid) const;

    core::Session& m_session;
    ui::Dialogs& m_dialogs;
    std::unique_ptr<db::Table> m_events;
    std::unique_ptr<db::Table> m_toDos;
    ui::TableModel* m_eventModel = nullptr;
    ui::TableModel* m_toDoModel = nullptr;
};

}  // namespace zav::casefile
