#pragma once

#include "casefile/workshops.h"

#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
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
}
namespace zav::smtp {
class SmtpTransport;
}
namespace zav::mail {
class NetworkState;
struct SendFeedback;
}

namespace zav::mail {

// The report's tab "Email": the mail form on the current row of
// `EmailSentTemp` (sender, recipients, copies, subject, text, attachments),
// the two send buttons "senden" (`BitBtn4` for ordinary mails, `BitBtn16`
// when the form row is in reminder mode) and the sent-mail grid `DBGrid29`,
// whose click takes a logged mail back into the form. Sends through
// `transport`, or through libcurl when none is given; also sends the
// workshop page's rate inquiries, each through the form.
class MailPage : public QWidget, public casefile::WorkshopInquiryMailer {
    Q_OBJECT
public:
    MailPage(core::Session& session, ui::Dialogs& dialogs, QWidget* parent = nullptr,
             smtp::SmtpTransport* transport = nullptr);
    ~MailPage() override;

    // The window's wait notice `btnWait`, shown while a message travels.
    void setWaitNotice(QPushButton* btnWait) { m_btnWait = btnWait; }
    // What the mails go through and what says whether the network is up,
    // in place of libcurl and the system's network interfaces; both outlive
    // the page.
    void setMailLine(smtp::SmtpTransport& transport, const NetworkState& network)
    {
        m_transport = &transport;
        m_network = &network;
    }

    void BT_SendMailClick();
    // The sender checked as every run's is (RunSenderUsable).
    bool senderUsable(core::Session& session, const QString& von) override;
    // One inquiry into the form (kind 4, ordinary mode), then sent.
    void sendInquiry(core::Session& session, const casefile::WorkshopInquiry& mail) override;
    void DBGrid29CellClick();
    // `DBMemo20DblClick`, also `BitBtn31`: a file added to the attachments.
    void DBMemo20DblClick();
    // Shows BitBtn16 when the form row is in reminder mode, else BitBtn4.
    void showSendButton();
    // `EmailShow`: the texts of the first category ("Email-Texte Kunden").
    void EmailShow();
    void CB_Auswahl_EMailTexteChange();
    // `DBG_EmailTexteDblClick`: a mail from the text `templateId` to the party
    // of the category chosen here (also for a double click on "Email Texte").
    void composeTemplate(qint64 templateId);
    // `BBT_HappyNewYearClick`: the round mail. Its questions and messages
    // come alone; while it waits between greetings a box shows that
    // greetings are being sent and can cancel the sending.
    void BBT_HappyNewYearClick();
    // Runs a composer; the form then shows what it wrote.
    void compose(bool (*composer)(core::Session&));

    QLineEdit* DBEdit169 = nullptr;          // Von
    QLineEdit* DBE_EmailReceiver = nullptr;  // An
    QLineEdit* DBEdit173 = nullptr;          // CC
    QLineEdit* DBEdit172 = nullptr;          // subject
    QPlainTextEdit* DBMemo_EmailBody = nullptr;
    QPlainTextEdit* DBMemo20 = nullptr;      // Attachment
    // The composers: report mails, reminders.
    QPushButton* BitBtn2 = nullptr;             // "Kunde"
    QPushButton* BitBtn3 = nullptr;             // "Versicherung"
    QPushButton* FillMailFormAnwalt = nullptr;  // "Anwalt"
    QPushButton* BitBtn15 = nullptr;            // "Restwertanfrage"
    QPushButton* btnCustomerZE = nullptr;       // "Erinnerung Kunde"
    QPushButton* btnInsuranceInquiry = nullptr; // "Erinnerung Versicherung"
    QComboBox* CB_Auswahl_EMailTexte = nullptr;
    QTableView* DBG_EmailTexteAuswahlKunde = nullptr;
    QPushButton* BitBtn31 = nullptr;  // "Anhang"
    QPushButton* BitBtn14 = nullptr;  // "Happy New Year", hidden
    QPushButton* BitBtn4 = nullptr;
    QPushButton* BitBtn16 = nullptr;
    QTableView* DBGrid29 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showWait(const QString& caption);
    // Runs `send` with the wait notice and the send buttons disabled.
    void sending(const std::function<void(const mail::SendFeedback&)>& send);

    core::Session& m_session;
    ui::Dialogs& m_dialogs;
    std::unique_ptr<db::Table> m_templates;
    std::unique_ptr<smtp::SmtpTransport> m_ownTransport;
    smtp::SmtpTransport* m_transport;
    std::unique_ptr<NetworkState> m_ownNetwork;
    const NetworkState* m_network;
    QPushButton* m_btnWait = nullptr;
};

}  // namespace zav::mail
