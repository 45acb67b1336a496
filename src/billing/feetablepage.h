#pragma once

// The fee table `TBS_Honorartabelle` ("BVSK") of the configuration tab: the
// grid `DBG_BVSK` on `GA_Gebuehr`, every column, editable; Insert adds a fee
// class, Ctrl+Delete removes the current one after a question. The rows show
// in ascending order of their bound, the order the fee calculation reads them.
//
// Order of use: construct once the session is connected; it adds itself as a
// page to the given page control and reads the table each time it is shown.

#include <QWidget>

#include <memory>

class QLabel;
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
class TableModel;
}  // namespace zav::ui

namespace zav::billing {

class FeeTablePage : public QWidget {
    Q_OBJECT
public:
    FeeTablePage(core::Session& session, ui::Dialogs& dialogs, QTabWidget* control);
    ~FeeTablePage() override;

    // Reads the fee table again (also what the page's showing does).
    void TBS_HonorartabelleShow();
    // A key in the grid; true when it was handled.
    bool DBG_BVSKKeyDown(int key, Qt::KeyboardModifiers modifiers);

    QLabel* Label_Honorar = nullptr;
    QTableView* DBG_BVSK = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    core::Session& m_session;
    ui::Dialogs& m_dialogs;
    std::unique_ptr<db::Table> m_table;
    ui::TableModel* m_model = nullptr;
};

}  // namespace zav::billing
