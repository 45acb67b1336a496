#pragma once

// Sending the mail form (`EmailSentTemp`'s current row) over SMTP, the
// sent-mail log `EmailSent`, and what a sent mail changes in the report: the
// reminder dates, the claim-history event and the status.
//
// The form row carries its kind (`MailKind`, 0..6) and whether it is sent in
// reminder mode (`ReminderMode`); the composers set both, a copy from the log
// resets them.

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace zav::core {
class Session;
}
namespace zav::smtp {
class SmtpTransport;
}

namespace zav::mail {

// What the window shows while a message travels.
struct SendFeedback {
    // The wait notice `btnWait`: shown with the caption, hidden for an empty one.
    std::function<void(const QString& caption)> waitNotice;
    // Called often while a message travels; keeps the window painted.
    std::function<void()> keepPainted;
};

// The file a mail without an attachment carries, from the program's folder
// (`AppDir`): the office's own text about itself.
inline const QString kDefaultAttachment = QStringLiteral("Sender.txt");

// Whether a mail is about a report (logged with its number, written into its
// history, raising its status) or about none (the round mail). The report is
// the one the form was written for (its `GANr`), whatever report is current
// when it is sent; the current report for a form that names none.
enum class ReportContext { Current, None };

// A message of a run the mail server refused: the address it refused (a
// recipient, the sender, or the message's recipients where it refused the
// message as a whole) and what it answered.
struct SendRefusal {
    QString address;
    QString reply;
};

// Messages sent one after another as one run: a "#" list, the round mail.
struct SendRun {
    // The addresses whose message went out in this run, in order.
    QStringList sent;
    // A message went out but could not be stored, and the user chose not to
    // try again: the run sends no more.
    bool stopped = false;
    // The messages the server refused, in order.
    QVector<SendRefusal> refused;
};

// Checks the sender of a run of mails (the round mail, the workshop rate
// inquiries, both from "Postfach Gutachten") once, before the run sends
// anything: when it is empty or of bad shape, no mail of the run could go
// out, so the user is told once and the run sends nothing. True when the run
// may send.
bool RunSenderUsable(core::Session& session, const QString& von);

// `BT_SendMailClick`: sends the form, as one message to all of `An`, or with a
// "#" in `An` one message per address. Refused with a message, before
// anything is sent: no form row, no recipient, an address of bad shape
// (`Von`, `An`, `CC`, the office mailbox `EmailSendBox1`). A message that
// went out is logged; in single mode it also stamps the next reminder date
// (reminder mode and kind 5) and writes the claim-history event, in one
// transaction with the log row, taken only after the server took the message.
// When storing fails, none of them is stored; the user is told that the mail
// went out, what is not stored and, in a run, every address sent to so far,
// and is asked whether to try storing again (after the rollback). A No ends a
// run; pressing send again sends the mail again. The box about a fourth
// reminder comes after the commit. A failed send stamps and logs nothing.
// Ends with UpdateStatusFromSentMail. Returns the number of messages sent,
// stored or not. `run` (for the round mail) carries a run across calls; a "#"
// list is a run of its own without it.
int SendMailForm(core::Session& session, smtp::SmtpTransport& transport, const SendFeedback& feedback = {},
                 ReportContext context = ReportContext::Current, SendRun* run = nullptr);

// `SendEmailMessage`: the form as one message to `recipient`, or to the whole
// `An` list when it is empty; copies to `CC` and the office mailbox. Saves
// the form first. A form without an attachment gets the path of
// kDefaultAttachment written into it (and posted); a missing attachment file
// is refused with a message naming it, and nothing is sent. On success writes `Datum` and `GANr` into the form, logs
// the mail in `EmailSent` and filters the log to the report; returns true.
// Every refusal or error is shown to the user; returns false then, and when
// the mail went out but its log row could not be stored.
bool SendEmailMessage(core::Session& session, smtp::SmtpTransport& transport, const QString& recipient,
                      const SendFeedback& feedback = {}, ReportContext context = ReportContext::Current);

// `UpdateStatusFromSentMail`: raises `Status` of the report `reportNumber`
// (the current report when empty) to 7 (insurer), 6 (lawyer) or 4 (claimant)
// when the log holds a mail of the report to exactly that party's address
// whose `Attachment` names "<GutachtenNr>.pdf"; a status is only ever raised.
// True when it changed.
bool UpdateStatusFromSentMail(core::Session& session, const QString& reportNumber = {});

// A mail a composer made, as the form gets it.
struct MailDraft {
    QString Von;
    QString An;
    QString subject;
    QString body;
    QString Attachment;
    int MailKind = 0;
    bool ReminderMode = false;
};

// Writes `draft` into a new form row, so that no draft or workshop reply in
// the form is overwritten, posts it and sends it as SendMailForm does. For
// the mails composed and sent in one go (the workshop inquiries). Returns the
// number of messages sent.
int SendDraft(core::Session& session, smtp::SmtpTransport& transport, const MailDraft& draft,
              const SendFeedback& feedback = {});

// `DBGrid29CellClick`: the logged mail that `EmailSent` stands on becomes the
// form again, as a new row with an empty `CC`, kind 0 and reminder mode off.
// The form row it stood on is deleted when it was sent (the log holds it),
// else kept. Does nothing without a logged mail.
void CopyLoggedMailToForm(core::Session& session);

}  // namespace zav::mail
