#pragma once

// The bank chain's pages on the invoice-check page "Rechnungsprüfung": the
// page control `PageControl5` with "Import Bankauszug", "Felder-Zuordnung",
// "Import Einstellungen", "CVS Import Einstellungen", "Buchungserkennung",
// "Ausgangsrechnungen" (its own page) and "Bankbuchungen" (here only its
// button `ZTypKorrektur`). Each handler reads
// its controls, calls one function of bankimport.h, statementcheck.h,
// csvimport.h or accountassignment.h and shows the result.
//
// Order of use: BuildBankPages from billing's page builder, once the session
// is connected.

#include "billing/csvimport.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableView;
class QTableWidget;

namespace zav::core {
class Session;
}
namespace zav::db {
class TableName;
}

namespace zav::ui {
class Dialogs;
class PageHooks;
class PageHost;
class TableModel;
}  // namespace zav::ui

namespace zav::billing {

class BankBookingsPage;
class OutgoingInvoicesPage;

class BankImportPage : public QWidget {
    Q_OBJECT
public:
    BankImportPage(core::Session& session, ui::Dialogs& dialogs, QWidget* parent = nullptr);

    QTabWidget* PageControl5 = nullptr;
    QLineEdit* DBEdit189 = nullptr;  // the report's invoice number, beside every page

    // "Import Bankauszug"
    QWidget* TabSheet22 = nullptr;
    QTableView* DBG_Bankauszug_Text = nullptr;
    QTableView* DBG_Bankauszug_tmp = nullptr;
    QSpinBox* ImpBeginLine = nullptr;
    QSpinBox* ImpEndLine = nullptr;
    QPushButton* LexImport = nullptr;
    QPushButton* Del_Account = nullptr;
    QPushButton* BTN_AccountSave = nullptr;
    QPushButton* BT_AccountImport = nullptr;

    // "Felder-Zuordnung"
    QWidget* TabSheet23 = nullptr;
    QTableView* FelderLexware = nullptr;
    QTableView* FelderBankauszug = nullptr;
    QPushButton* EditDistance = nullptr;

    // "Import Einstellungen"
    QWidget* TabSheet32 = nullptr;
    QPushButton* BitBtn24 = nullptr;
    QSpinBox* ED_LineAccountFieldNames = nullptr;
    QTableView* DBGrid42 = nullptr;
    QPushButton* BT_NewAccountFieldNames = nullptr;
    QTableView* DBGrid43 = nullptr;
    QPushButton* BBT_ImportFelder = nullptr;

    // "CVS Import Einstellungen"
    QWidget* TBS_CVS_Import = nullptr;
    QTabWidget* PC_CSVFileRead = nullptr;
    QWidget* TBS_LoadCSV1 = nullptr;
    QWidget* TBS_ConfCSV = nullptr;
    QWidget* TBS_CSVFieldAssign = nullptr;
    QWidget* TabSheet10 = nullptr;
    QPushButton* LoadCSV = nullptr;
    QLabel* LB_CsvFileName = nullptr;
    QTableWidget* StringGrid2 = nullptr;
    QCheckBox* CB_CSV_DelimiterSemikolon = nullptr;
    QCheckBox* CB_CSV_DelimiterTab = nullptr;
    QCheckBox* CB_CSV_DelimiterBlank = nullptr;
    QCheckBox* CB_CSV_DelimiterKomma = nullptr;
    QCheckBox* CB_CSV_DelimiterOther = nullptr;
    QLineEdit* ED_CSV_DelimiterOther = nullptr;
    QCheckBox* CB_CSV_Textqualifier = nullptr;
    QLineEdit* ED_CSV_TextQualifier = nullptr;
    QSpinBox* UpDown13 = nullptr;
    QLabel* Label325 = nullptr;
    QPushButton* BBT_CSV_FieldSet = nullptr;
    QPushButton* BBT_CSVGoStep1 = nullptr;
    QTableView* DBGrid46 = nullptr;
    QTableView* DBGrid61 = nullptr;
    QPushButton* BitBtn26 = nullptr;
    QTableWidget* StringGrid3 = nullptr;
    QPushButton* BitBtn51 = nullptr;

    // "Buchungserkennung"
    QWidget* TabSheet2 = nullptr;
    QTableView* DBGrid13 = nullptr;
    QTableView* DBGrid14 = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* Button12 = nullptr;

    // "Bankbuchungen"
    QWidget* TabSheet24 = nullptr;
    OutgoingInvoicesPage* invoicesPage = nullptr;
    QWidget* Lexware_Buchungen = nullptr;
    QPushButton* ZTypKorrektur = nullptr;
    BankBookingsPage* bookingsPage = nullptr;

    // What the tab "Import Bankauszug" does when shown.
    void TabSheet22Show();

private:
    QTableView* grid(const QString& name, const db::TableName& table, const QList<QPair<QString, QString>>& columns,
                     bool editable);
    void buildImportTab();
    void buildAssignmentTab();
    void buildSettingsTab();
    void buildCsvTab();
    void buildRecognitionTab();
    void showReadLines(bool shown);
    // The delimiter box `box` was clicked.
    void delimiterClicked(QCheckBox* box);
    void reparseCsv();
    void showCsvGrid(const CsvGrid& grid);

    core::Session& m_session;
    ui::Dialogs& m_dialogs;
    QString m_csvText;
    QList<int> m_csvUndecoded;  // its lines with a byte that is no UTF-8 (DecodeBankFile)
    CsvGrid m_csvGrid;
};

// A grid `name` on the shared table `table` with the given (field, title)
// columns (all columns when none), its selection bound to the table's current row.
QTableView* BankTableGrid(core::Session& session, ui::Dialogs& dialogs, const QString& name, const db::TableName& table,
                          const QList<QPair<QString, QString>>& columns, bool editable, QWidget* parent);

// Billing's page builder for the bank chain: the pages on "TBS_Rechnungspruefung".
void BuildBankPages(ui::PageHost& host, ui::PageHooks& hooks);

}  // namespace zav::billing
