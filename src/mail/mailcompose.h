#pragma once

// The composers: ready mails about the current report written into the mail
// form (`EmailSentTemp`). Each writes one draft row of its own, found by the
// report number, the kind and the mode and never sent yet, so a greeting, a
// workshop reply or another kind's draft in the form is never overwritten.
// Order of use: compose, let the user check the row, send (SendMailForm).

#include <QString>

#include <functional>
#include <optional>

namespace zav::core {
class Session;
}

namespace zav::mail {

// A report column as text; empty for an empty column.
using ReportValue = std::function<QString(const QString& column)>;

// The stored mail text of the `System` key `feld` (`WertMemo`); nullopt
// without the row. A user's e-mail text of the same name never stands in.
std::optional<QString> StoredMailText(core::Session& session, const QString& feld);

// Makes the form (`EmailSentTemp`) stand on its row `id`, dropping a quick
// search filter that hides it. False when there is no such row.
bool ShowFormRow(core::Session& session, qint64 id);

// The subject of customer, insurer and lawyer mails: eleven parts, each only
// when its column is filled, then every pair of blanks removed.
QString StandardSubject(const ReportValue& report);

// The subject of reminder and template mails: all eleven parts whether filled
// or not, each followed by ", ", then every pair of blanks removed.
QString ReminderSubject(const ReportValue& report);

// The report PDF: `InitialDir` (either separator) / `GutachtenNr` + ".pdf".
QString ReportPdfPath(const QString& initialDir, const QString& gutachtenNr);

// The residual-value bidders that take inquiries, each address followed by
// "#;", in the list's order; empty without such a bidder.
QString InquiryBidderList(core::Session& session);

// A claim that rounds (half away from zero) below 1, or one marked doubtful.
bool ClaimSettledOrDoubtful(double forderung, bool doubtful);

// The composers of the e-mail page's buttons. Each returns false, having said
// why, when it wrote nothing: no current report, no stored text ("Keine
// Email-Vorlage gefunden..."), or a reminder on a settled or doubtful claim.
// When the report PDF it attaches does not exist yet, the user is told so.
// On success `EmailSentTemp` stands on the written (posted) row.
bool ComposeCustomerMail(core::Session& session);   // `BitBtn2`, kind 1
bool ComposeInsurerMail(core::Session& session);    // `BitBtn3`, kind 2
bool ComposeLawyerMail(core::Session& session);     // `FillMailFormAnwalt`, kind 3
bool ComposeBidderInquiry(core::Session& session);  // `BitBtn15`, kind 4, subject "Anfrage Restwertgebot"
bool ComposePaymentReminder(core::Session& session);  // `btnCustomerZE`, kind 5 in reminder mode
bool ComposeInsurerInquiry(core::Session& session);   // `btnInsuranceInquiry`, kind 6 in reminder mode

// A mail from the user's text template `templateId` (a `System` row of Typ
// 'Benutzer-Email-Texte'), to the party of `category` (0 claimant of the
// report, 1 insurer, 2 lawyer, else nobody). A settled or doubtful claim is
// only noted. Category 0 is a payment reminder (kind 5, reminder mode: it
// stamps the next reminder date); the others go through the reminder account
// (kind 5) without reminder mode, so they stamp nothing.
bool ComposeTemplateMail(core::Session& session, qint64 templateId, int category);

// The row a mail typed into the empty form is written into: appended, not
// posted, with the office's sender (account 1) and the current report, so
// what is typed is kept and can be sent.
void StartTypedDraft(core::Session& session);

// `DBMemo20DblClick`, `BitBtn31`: asks for a file in the report's folder and
// writes `shown` (what the attachment memo shows, unsaved typing included),
// the chosen path, ";" and a line feed into `Attachment` of the form row, and
// posts it; a form without a row gets one. Cancel changes nothing. True when
// a file was added.
bool PickAttachment(core::Session& session, const QString& shown);

}  // namespace zav::mail
