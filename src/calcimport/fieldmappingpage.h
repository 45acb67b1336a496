#pragma once

// The mapping pages of the calculation import: "DAT Import" (`TBS_DAT_Import1`,
// DAT line-format keys) on the test tab, the key assignment of the page
// "AudaTex Import" (`AudaImport`), and "SD3 Mapping" (`TB_SD3_Mapping`, DAT3
// XML keys) on the configuration tab. Each shows `FieldMapping` beside
// `ImpDatFelder` and assigns the current key to the current report column.
//
// Order of use: construct once the session is connected, with the test tab's
// page control, the AudaTex page and the configuration page control; then
// registerHooks() so the quick search serves DBGrid12 and the SD3 grids.

#include "platform/db/tablenames.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;

namespace zav::core {
class Session;
}
namespace zav::ui {
class Dialogs;
class PageHooks;
}

namespace zav::calcimport {


class FieldMappingPage : public QWidget {
    Q_OBJECT
public:
    FieldMappingPage(core::Session& session, ui::Dialogs& dialogs, QTabWidget* testControl, QWidget* audaImport,
                     QTabWidget* configurationControl);

    void registerHooks(ui::PageHooks& hooks);

    // The handlers, as the user triggers them.
    void Button1Click();
    void upDateFieldMappingClick();
    void assignBtnClick();
    void Button29Click();
    void Button37Click();
    void DBGrid11CellClick(QTableView* grid, int column);
    void DBGrid65TitleClick(QTableView* grid, int column);
    void SuchEditFeld4Change();
    void SuchEditFeld5Change();

    // DAT Import
    QWidget* TBS_DAT_Import1 = nullptr;
    QTableView* DBGrid11 = nullptr;
    QLineEdit* DBEdit4 = nullptr;
    QLineEdit* DBEdit63 = nullptr;
    QPushButton* assignBtn = nullptr;
    QLineEdit* DBEdit5 = nullptr;
    QTableView* DBGrid12 = nullptr;
    QLabel* Label164 = nullptr;
    QLineEdit* SuchEditFeld1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* upDateFieldMapping = nullptr;
    // AudaTex Import
    QTableView* DBGrid64 = nullptr;
    QLineEdit* DBEdit208 = nullptr;
    QPushButton* Button29 = nullptr;
    QLineEdit* DBEdit209 = nullptr;
    QTabWidget* PageControlAuda = nullptr;
    QTableView* DBGrid65 = nullptr;
    QTableView* DBGrid6 = nullptr;
    QTableView* DBGrid7 = nullptr;
    QLabel* Label292 = nullptr;
    QLineEdit* SuchEditFeld4 = nullptr;
    QPushButton* Button27 = nullptr;
    QPushButton* Button28 = nullptr;
    // SD3 Mapping
    QWidget* TB_SD3_Mapping = nullptr;
    QTableView* DBG_SD3_Mapping = nullptr;
    QLineEdit* DBEdit207 = nullptr;
    QLineEdit* DBEdit163 = nullptr;
    QLineEdit* DBEdit167 = nullptr;
    QPushButton* Button37 = nullptr;
    QLineEdit* DBEdit185 = nullptr;
    QLineEdit* DBEdit223 = nullptr;
    QTableView* DBG_SD3_Imp = nullptr;
    QLineEdit* SuchEditFeld5 = nullptr;

private:
    // `titles` name the columns in order; a missing one shows the field's name.
    QTableView* grid(const QString& name, const db::TableName& component, const QStringList& fields, bool editable,
                     const QStringList& titles = {});
    QLineEdit* edit(const QString& name, const db::TableName& component, const QString& field, bool readOnly);
    QPushButton* button(const QString& name, const QString& caption);
    void buildDatPage(QTabWidget* control);
    void buildAudaPart(QWidget* host);
    void buildSd3Page(QTabWidget* control);

    core::Session& m_session;
    ui::Dialogs& m_dialogs;
    // The table of the SD3 grid whose title was clicked last: `SuchEditFeld5` searches it.
    const db::TableName* m_sd3SearchTable = &db::kCalcImportFields;
};

}  // namespace zav::calcimport
