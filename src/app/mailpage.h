#pragma once

#include <QWidget>

#include <memory>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;

namespace zav::core {
class Session;
}
namespace zav::ui {
class Dialogs;
}
namespace zav::smtp {
class SmtpTransport;
}

namespace zav::app {

// The report's tab "Email": the mail form on the current row of
// `EmailSentTemp` (sender, recipients, copies, subject, text, attachments),
// the two send buttons "senden" (`BitBtn4` for ordinary mails, `BitBtn16`
// when the form row is in reminder mode) and the sent-mail grid `DBGrid29`,
// whose click takes a logged mail back into the form. Sends through
// `transport`, or through libcurl when none is given.
class MailPage : public QWidget {
    Q_OBJECT
public:
    MailPage(core::Session& session, ui::Dialogs& dialogs, QWidget* parent = nullptr,
             smtp::SmtpTransport* transport = nullptr);
    ~MailPage() override;

    // The window's wait notice `btnWait`, shown while a message travels.
    void setWaitNotice(QPushButton* btnWait) { m_btnWait = btnWait; }

    void BT_SendMailClick();
    void DBGrid29CellClick();
    // Shows BitBtn16 when the form row is in reminder mode, else BitBtn4.
    void showSendButton();

    QLineEdit* DBEdit169 = nullptr;          // Von
    QLineEdit* DBE_EmailReceiver = nullptr;  // An
    QLineEdit* DBEdit173 = nullptr;          // CC
    QLineEdit* DBEdit172 = nullptr;          // subject
    QPlainTextEdit* DBMemo_EmailBody = nullptr;
    QPlainTextEdit* DBMemo20 = nullptr;      // Attachment
    QPushButton* BitBtn4 = nullptr;
    QPushButton* BitBtn16 = nullptr;
    QTableView* DBGrid29 = nullptr;

private:
    void showWait(const QString& caption);

    core::Session& m_session;
    ui::Dialogs& m_dialogs;
    std::unique_ptr<smtp::SmtpTransport> m_ownTransport;
    smtp::SmtpTransport* m_transport;
    QPushButton* m_btnWait = nullptr;
};

}  // namespace zav::app
