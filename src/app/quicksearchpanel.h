#pragma once

#include "core/quicksearch.h"
#include "platform/db/table.h"

#include <QPointer>
#include <QTimer>
#include <QVector>
#include <QWidget>

#include <functional>
#include <optional>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace zav::core {
class Session;
}
namespace zav::db {
class KeyScan;
class Table;
class TableName;
}
namespace zav::ui {
class Dialogs;
}

namespace zav::app {

// The quick search of the main window: the main search group (`SuchEditFeld`,
// its label `Label129` and close button `BB_SuchEdit_Schalter`, bottom left,
// outside the pages) and the title clicks of every grid registered with it.
// A title click remembers the column, sorts where that grid sorts, and shows
// the grid's search edit; typing then filters the grid's table (the main edit
// dispatches on its label's beginning). The grids, their tables and edits
// are one table in the source; the searches the variants of core/quicksearch.
//
// A filter that an index serves is applied at once. One that must read every
// row (a match anywhere, a column without index) runs after a short pause in
// typing on a connection of its own, and a newer keystroke cancels it, so
// typing never waits for it. Its rows wait while a question is open: what
// the question was asked about stays what the user sees until it is answered.
class QuickSearchPanel : public QWidget {
    Q_OBJECT
public:
    // `selectReport` selects the report the search found as a click on its row does.
    QuickSearchPanel(core::Session& session, ui::Dialogs& dialogs, std::function<void()> selectReport,
                     QWidget* parent = nullptr);
    ~QuickSearchPanel() override;

    // Connects the title clicks of a grid known by its object name ("DBGrid2");
    // its search edit, label and the date picker are looked up in its window.
    // Throws std::invalid_argument for a grid the quick search does not know.
    void addGrid(QTableView* grid);

    // The handlers, as the user triggers them.
    void TitleClick(QTableView* grid, int section);
    void SuchEditFeldChange();
    void BB_SuchEdit_SchalterClick();
    void SuchEditFeld1Change();
    void SuchEditFeld2Change();
    void SuchEditFeld3Change();
    void DTP_SearchChange();
    void QuickFilterReports();
    void QuickFilterCustomers();
    void QuickFilterBookings();
    void QuickFilterBookingPatterns();
    void FilterTableBySearchText(db::Table* table);

    // A search still waiting for the pause in typing or reading its rows.
    bool isSearching() const;
    void setScanDelay(int ms) { m_delay.setInterval(ms); }

    QLineEdit* SuchEditFeld = nullptr;
    QLabel* Label129 = nullptr;
    QPushButton* BB_SuchEdit_Schalter = nullptr;

private:
    struct Target {
        const core::SearchVariant* variant = nullptr;
        db::Table* table = nullptr;
        QPointer<QLineEdit> edit;
        QPointer<QLabel> label;
    };
    db::Table* tableOf(const db::TableName& component) const;
    QWidget* named(const QString& name) const;
    void search(const Target& target);
    void finish(const Target& target, const core::SearchPlan& plan, const QVector<qint64>* keys);
    // The scan's rows, now or, while a question is open, once it is answered.
    void applyScan();
    void startScan();
    void cancelPending();

    core::Session& m_session;
    ui::Dialogs& m_dialogs;
    std::function<void()> m_selectReport;
    QVector<QPointer<QTableView>> m_grids;
    QPointer<QDateEdit> m_datePicker;
    QTimer m_delay;
    QTimer m_afterQuestion;  // retries applyScan() while a question is open
    db::KeyScan* m_scan = nullptr;
    // The search waiting for the pause, or for its scan.
    Target m_pending;
    core::SearchPlan m_pendingPlan;
    quint64 m_ticket = 0;
    // The keys of the finished scan, kept while a question is open.
    std::optional<QVector<qint64>> m_scannedKeys;
    // The table's stamp when the scan began: the keys it reads belong to it.
    db::DataStamp m_stampAtScan;
};

}  // namespace zav::app
