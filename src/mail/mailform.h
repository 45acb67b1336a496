#pragma once

// How the send step reads the mail form (`EmailSentTemp`): its address and
// attachment lists, the mail kind with the account it takes, the reminder
// dates, and the account settings in `System`.

#include "platform/smtp/smtptransport.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace zav::core {
class Session;
}
namespace zav::db {
class Table;
}

namespace zav::mail {

// The mail kinds of the form's `MailKind`: who the mail goes to.
enum MailKind {
    KindNone = 0,
    KindCustomer = 1,
    KindInsurer = 2,
    KindLawyer = 3,
    KindInquiry = 4,           // residual-value bidders, workshops
    KindPaymentReminder = 5,   // to the claimant
    KindInsurerInquiry = 6,
};

// The recipient list `An` as the send step reads it: blanks removed, split at
// ";", empty pieces dropped. A "#" anywhere makes it one message per piece,
// each without its "#"; a piece that is empty without its "#" is left out.
struct RecipientPlan {
    bool onePerAddress = false;
    QStringList addresses;
};
RecipientPlan ParseRecipients(const QString& an);

// `CC` (or any address list): blanks removed, split at ";", empty pieces dropped.
QStringList SplitAddressList(const QString& list);

// `Attachment`: split at ";", each piece trimmed at both ends (blanks, line
// ends), empty pieces dropped. Blanks inside a path stay.
QStringList SplitAttachmentList(const QString& list);

// The address test of the test page: -1 for no text, 1 when at least two
// characters stand before the first "@" and a "." follows it after at least
// one character, else 0. Only plausibility; the send step checks the shape.
int IsValidEmailAddress(const QString* text);

// The mail account of a kind: 2 for payment reminders and insurer inquiries, else 1.
int AccountForKind(int mailKind);

// The event text of the claim history for a mail of `mailKind`, sent in
// reminder mode or not.
QString HistoryEventText(bool reminderMode, int mailKind);

// The first of `Mahndatum1`..`Mahndatum3` of the report's current row that is
// empty; an empty text when all three are filled.
QString NextReminderColumn(const db::Table& report);

// The message that names an incomplete account.
QString IncompleteAccountText(int account);

// The account's host, port, user name and password: host and user from the
// `System` rows `EmailHOST<n>`, `EmailUID<n>` of the group
// 'Benutzer-Konfiguration-Email', the port from `EmailPORT<n>` (587 when
// empty or missing), the password from the secret store. Where no secret
// service answers and none is kept for the run, the user is asked for it, and
// it is kept until the program ends. Shows why and returns nullopt when
// something is missing or the user cancels.
std::optional<smtp::SmtpAccount> ReadMailAccount(core::Session& session, int account);

}  // namespace zav::mail
