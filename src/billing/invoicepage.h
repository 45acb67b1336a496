#pragma once

// The invoice page `TBS_Rechnung` ("Rechnung") of the report: the fee and the
// payment state of the current report, the further invoice items with the
// article panel `Pan_Artikel`, the invoice address and the cash payment.
// Every handler hands its work to one logic function (reportfee, invoiceitems,
// cashpayment, postalreminder) and shows the result; the edits are bound to
// the report row. The reminder letters need setDocuments() first.
//
// Order of use: construct once the session is connected; billing's page
// builder (billingpages.h) puts it on the tab page and registers it.

#include <QWidget>

#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;

namespace zav::core {
class Session;
}
namespace zav::casefile {
class StatementDocumentMaker;
}
namespace zav::shell {
class Desktop;
}
namespace zav::ui {
class Dialogs;
class PageHooks;
class TableModel;
}  // namespace zav::ui

namespace zav::billing {

class InvoicePage : public QWidget {
    Q_OBJECT
public:
    InvoicePage(core::Session& session, ui::Dialogs& dialogs, QWidget* parent = nullptr);
    ~InvoicePage() override;

    // What makes the letters: `maker` the reminders and the lawyer order, the
    // desktop opens the payment reminder.
    void setDocuments(shell::Desktop& desktop, std::unique_ptr<casefile::StatementDocumentMaker> maker);

    // Hides what the administration or the first fee computation shows, and
    // refreshes the page when another report becomes current.
    void registerHooks(ui::PageHooks& hooks);

    // The handlers, named as the controls' events.
    void BitBtn13Click();
    void DBE_NettobetragExit();
    void BBT_AddArticleClick();
    void BBT_RemoveArticleClick();
    void BBT_NewArticleClick();
    void BBT_DelArticleClick();
    void BBT_ChooseArticleClick();
    void BBT_CancelArticleChoiceClick();
    void CheckBox2Click();
    void CheckBox3Click();
    void BT_PayedClick();
    void BBT_MahnungClick();
    void ZahlungserinnerungWordClick();
    // An item posted from the grid `DBGrid56`: the fee follows its amount.
    void itemEdited();
    // Shows the current report's net fee, its items and their sum again.
    void refresh();

    // Fee and payment state.
    QLineEdit* DBE_Nettobetrag = nullptr;
    QLineEdit* DBE_Bruttobetrag = nullptr;
    QLineEdit* DBEdit96 = nullptr;   // Gebuehr_Steuer, "MwSt."
    QLineEdit* DBEdit95 = nullptr;   // Feld3, "Nettob gesamt"
    QLineEdit* DBEdit115 = nullptr;  // Forderung, "Offener Betrag"
    QLineEdit* DBEdit114 = nullptr;  // Zahlungseingang
    QLineEdit* DBEdit116 = nullptr;  // Datum_ZE
    QLabel* LB_NBK_Betrag = nullptr;
    QCheckBox* DBCheckBox1 = nullptr;
    QPushButton* BitBtn13 = nullptr;
    QPushButton* BT_Payed = nullptr;

    // Reminders.
    QLineEdit* DBEdit179 = nullptr;  // Mahndatum1
    QLineEdit* DBEdit180 = nullptr;  // Mahndatum2
    QLineEdit* DBEdit181 = nullptr;  // Mahndatum3
    QPushButton* BBT_Mahnung = nullptr;
    QPushButton* BBT_Zahlungserinnerung = nullptr;

    // Items and articles.
    QTableView* DBGrid56 = nullptr;
    QPushButton* BBT_AddArticle = nullptr;
    QPushButton* BBT_RemoveArticle = nullptr;
    QGroupBox* Pan_Artikel = nullptr;
    QTableView* DBG_Artikel = nullptr;
    QPushButton* BBT_NewArticle = nullptr;
    QPushButton* BBT_DelArticle = nullptr;
    QPushButton* BBT_ChooseArticle = nullptr;
    QPushButton* BBT_CancelArticleChoice = nullptr;

    // Invoice address.
    QLineEdit* DBEdit108 = nullptr;  // Firma_RG
    QLineEdit* DBEdit109 = nullptr;  // Anrede_RG
    QLineEdit* DBEdit110 = nullptr;  // Vorname_RG
    QLineEdit* DBEdit111 = nullptr;  // Nachname_RG
    QLineEdit* DBEdit112 = nullptr;  // Strasse_Nr_RG
    QLineEdit* DBEdit113 = nullptr;  // Postleitzahl_RG
    QLineEdit* DBEdit129 = nullptr;  // Ort_RG
    QPlainTextEdit* DBMemo12 = nullptr;  // Leistungen_RG
    QCheckBox* CheckBox2 = nullptr;
    QCheckBox* CheckBox3 = nullptr;

private:
    QWidget* buildFee();
    QWidget* buildReminders();
    QWidget* buildItems();
    QWidget* buildAddress();
    // After a fee computation the page started: the address boxes show, the
    // edits follow the stored values.
    void feeComputed();
    // The row key of the current report; 0 when there is none.
    qint64 currentReportKey() const;
    // `text` in the net fee edit as shown, not as typed.
    void showNet(const QString& text);

    core::Session& m_session;
    ui::Dialogs& m_dialogs;
    ui::TableModel* m_items = nullptr;
    ui::TableModel* m_articles = nullptr;
    shell::Desktop* m_desktop = nullptr;
    std::unique_ptr<casefile::StatementDocumentMaker> m_letters;
    // The report (row key) whose net fee the user is typing into
    // `DBE_Nettobetrag`; 0 while the edit shows the stored fee.
    qint64 m_netTypedFor = 0;
};

// The edit `name` on the current report's invoice number `Rechnungsnummer`
// (at most 12 characters), put with its label into the top right corner of
// `tabs`, so that it stands beside every page of it: `DBEdit54` on the report
// tab, `DBEdit189` on the invoice check. A double click checks the number and
// offers a new one (`DBEdit54DblClick`).
QLineEdit* AddInvoiceNumberEdit(const QString& name, core::Session& session, ui::Dialogs& dialogs, QTabWidget* tabs);

}  // namespace zav::billing
