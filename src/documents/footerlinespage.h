#pragma once

// The configuration page "Fusszeilen" (`TabSheet35`) of the Word settings: the
// footer cells (`System` rows 'Fusszeile' of Typ 'Benutzer-Konfiguration-Word')
// in the grid `DBGrid49`, edited in place, beside the drawing of the footer's
// cells `Image_Fusszeile`; `ComboBox2` ("Firmendaten", filled at start-up with
// the company values) and `Button14` ("Einfügen") append a company value to
// the selected cell. The grid reads the rows through a table of its own,
// sorted by cell number, so the shared `System` component keeps its order.

#include <QWidget>

#include <memory>

class QComboBox;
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
class TableModel;
}

namespace zav::documents {

class FooterLinesPage final : public QWidget {
    Q_OBJECT
public:
    FooterLinesPage(core::Session& session, ui::Dialogs& dialogs, QWidget* parent = nullptr);
    ~FooterLinesPage() override;

    // OnShow: the footer rows afresh, and the drawing (a message when it is missing).
    void TabSheet35Show();
    // "Einfügen": the selected cell's text + the company value + " "; the
    // cell number takes no text.
    void Button14Click();

    db::Table& footerRows() const { return *m_rows; }

    QTableView* DBGrid49 = nullptr;
    QLabel* Image_Fusszeile = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QPushButton* Button14 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    core::Session& m_session;
    ui::Dialogs& m_dialogs;
    std::unique_ptr<db::Table> m_rows;
    ui::TableModel* m_model = nullptr;
};

}  // namespace zav::documents
