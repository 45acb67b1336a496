/*
 * Builds e-mail drafts about the current report and stores them as rows of the session's mail form
 * table. Each Compose function first checks for a current report with begin, and the reminder
 * kinds also stop at a settled or doubtful claim. composeReportMail then loads a stored text by
 * key, expands its markers, and picks the sender box, recipient, subject and PDF path. writeDraft
 * updates the newest unsent draft of the same report, kind and mode, or appends one.
 * ComposeTemplateMail follows the same path with a user text chosen by ID.
 */
#include "mailcompose.h"

#include "core/currentreport.h"
#include "core/filehelpers.h"
#include "core/session.h"
#include "core/systemstore.h"
#include "documents/markers.h"
#include "mail/mailform.h"
#include "mail/mailtemplates.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/ui/dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

#include <cmath>
#include <optional>

namespace zav::mail {

using db::Table;

namespace {

const QString kNoTemplate = QStringLiteral("Keine Email-Vorlage gefunden...");
const QString kNoReport = QStringLiteral("Es ist kein Gutachten ausgewählt.");
const QString kClaimSettled = QStringLiteral("Diese Forderung ist bereits ausgeglichen oder ist zweifelhaft. ");
const QString kClaimCaption = QStringLiteral("Zahlungserinnerung per Email");

// Label, column and what follows the value, in the subject's order.
struct SubjectPart {
    const char* label;
    const char* column;
    const char* after;
};

// Adds label, value and trailer for each part. With onlyFilled, empty columns are skipped: only
// GutachtenNr "123" filled gives "GA-Nr.:123, ".
QString joinSubject(const ReportValue& report, const SubjectPart (&parts)[11], bool onlyFilled)
{
    QString subject;
    for (const SubjectPart& part : parts) {
        const QString value = report(QString::fromLatin1(part.column));
        if (onlyFilled && value.isEmpty())
            continue;
        subject += QString::fromUtf8(part.label) + value + QString::fromLatin1(part.after);
    }
    // One pass, as the old program did: four blanks vanish, three leave one.
    subject.replace(QStringLiteral("  "), QString());
    return subject;
}

// The returned function reads the report's current row at each call, not at creation, and holds a
// reference to the session's table.
ReportValue reportRow(core::Session& session)
{
    const Table& report = session.table(db::kReports);
    return [&report](const QString& column) { return report.value(column).toString(); };
}

QString sender(core::Session& session, const QString& box)
{
    // The sender address is the WertText of the System setting named by box.
    return core::GetSystemText(session.system(), core::SystemKey(box), QStringLiteral("WertText"));
}

QString reportPdf(core::Session& session)
{
    const Table& report = session.table(db::kReports);
    return ReportPdfPath(report.value(QStringLiteral("InitialDir")).toString(),
                         report.value(QStringLiteral("GutachtenNr")).toString());
}

bool claimRefused(core::Session& session)
{
    const Table& report = session.table(db::kReports);
    // Returns true, after telling the user, only for a settled or doubtful claim. Callers stop on
    // true, except ComposeTemplateMail, which only shows the notice.
    if (!ClaimSettledOrDoubtful(report.value(QStringLiteral("Forderung")).toDouble(),
                                report.value(QStringLiteral("Forderung_zweifelhaft")).toBool()))
        return false;
    session.dialogs().message(kClaimSettled, kClaimCaption);
    return true;
}

// Holds one form row's values. kind and reminderMode, together with the report number, identify a
// draft for reuse.
struct Draft {
    QString Von;
    QString An;
    QString subject;
    QString body;
    QString Attachment;
    int kind = 0;
    bool reminderMode = false;
};

// The one unsent row of this report, kind and mode, or a new one; `CC` stays as it is.
void writeDraft(core::Session& session, const Draft& draft)
{
    const QString nr = core::CurrentReportNumber(session);
    Table& form = session.table(db::kMailForm);
    // Posts a half-edited form row first, so editRecord or appendRecord does not run over pending
    // changes.
    if (form.state() != Table::State::Browse)
        form.post();
    // An unsent row has an empty or NULL Datum. DESC LIMIT 1 picks the newest such row for this
    // report, kind and mode.
    QSqlQuery q = session.database().exec(
        QStringLiteral("SELECT \"ID1\" FROM \"EmailSentTemp\" WHERE (\"Datum\" IS NULL OR \"Datum\" = '') AND "
                       "\"GANr\" = ? AND \"MailKind\" = ? AND \"ReminderMode\" = ? ORDER BY \"ID1\" DESC LIMIT 1"),
        {nr, draft.kind, draft.reminderMode ? 1 : 0});
    const Table::Values values = {{QStringLiteral("Von"), draft.Von},
                                  {QStringLiteral("An"), draft.An},
                                  {QStringLiteral("subject"), draft.subject},
                                  {QStringLiteral("body"), draft.body},
                                  {QStringLiteral("Attachment"), draft.Attachment},
                                  {QStringLiteral("GANr"), nr},
                                  {QStringLiteral("MailKind"), draft.kind},
                                  {QStringLiteral("ReminderMode"), draft.reminderMode}};
    if (q.next()) {
        // If the row cannot be shown even after clearing the form's filter, a new row is appended
        // instead of editing another.
        if (ShowFormRow(session, q.value(0).toLongLong())) {
            form.editRecord(values);
            return;
        }
    }
    form.appendRecord(values);
}

// Every composer needs a report to write about.
bool begin(core::Session& session)
{
    if (core::HaveCurrentReport(session))
        return true;
    session.dialogs().message(kNoReport, QString());
    return false;
}

void noteMissingPdf(core::Session& session, const QString& path)
{
    // Stays silent when no path could be built, such as when the report lacks a folder or number,
    // or when the file exists.
    if (path.isEmpty() || QFileInfo(path).isFile())
        return;
    session.dialogs().message(QStringLiteral("Die PDF-Datei des Gutachtens ") + path
                                  + QStringLiteral(" existiert noch nicht. Erzeugen Sie sie, bevor Sie die Email "
                                                   "versenden."),
                              QStringLiteral("Anhang existiert nicht!"));
}

// Sets how many expansion passes a stored text gets before it becomes the body.
enum class Markers { None, Bracket, BracketDatasetBracket };
enum class Subject { Standard, Reminder, BidderInquiry };

// textKey is the System Feld of the stored text. kind and reminderMode go into the draft and pick
// the sender box.
struct ReportMail {
    const char* textKey;
    int kind;
    bool reminderMode;
    Markers markers;
};

bool composeReportMail(core::Session& session, const ReportMail& mail, const QString& an, Subject subject)
{
    const std::optional<QString> stored = StoredMailText(session, QString::fromLatin1(mail.textKey));
    if (!stored) {
        session.dialogs().message(kNoTemplate, QString());
        return false;
    }
    Draft draft;
    draft.body = *stored;
    switch (mail.markers) {
    case Markers::None:
        break;
    case Markers::Bracket:
        draft.body = documents::ExpandMarkers(session, draft.body);
        break;
    case Markers::BracketDatasetBracket:
        draft.body = documents::ExpandMarkers(session, draft.body);
        draft.body = documents::ExpandMarkersFromDataset(session, draft.body, session.table(db::kReports));
        // Runs the bracket pass again, so bracket markers that the dataset values brought into the
        // body are expanded too.
        draft.body = documents::ExpandMarkers(session, draft.body);
        break;
    }
    // Reminder mode, or any kind at or above KindPaymentReminder, sends from EmailSendBox2; all
    // other mails use EmailSendBox1.
    draft.Von = sender(session, mail.reminderMode || mail.kind >= KindPaymentReminder ? QStringLiteral("EmailSendBox2")
                                                                                        : QStringLiteral("EmailSendBox1"));
    draft.An = an;
    switch (subject) {
    case Subject::Standard: draft.subject = StandardSubject(reportRow(session)); break;
    case Subject::Reminder: draft.subject = ReminderSubject(reportRow(session)); break;
    case Subject::BidderInquiry: draft.subject = QStringLiteral("Anfrage Restwertgebot"); break;
    }
    // The path is set even when the file does not exist. The draft is written first, and
    // noteMissingPdf then only warns.
    draft.Attachment = reportPdf(session);
    draft.kind = mail.kind;
    draft.reminderMode = mail.reminderMode;
    writeDraft(session, draft);
    noteMissingPdf(session, draft.Attachment);
    return true;
}

QString reportText(core::Session& session, const char* column)
{
    return session.table(db::kReports).value(QString::fromLatin1(column)).toString();
}

QString customerAddress(core::Session& session)
{
    const Table& customer = session.table(db::kCustomers);
    // Without a current customer the recipient is left empty.
    return customer.hasCurrentRow() ? customer.value(QStringLiteral("Email_AST")).toString() : QString();
}

}  // namespace

std::optional<QString> StoredMailText(core::Session& session, const QString& feld)
{
    // Excludes the user's e-mail texts, whose Typ is kEmailTextTyp. IS NULL is needed because NULL
    // <> ? is not true in SQL and would drop rows without a Typ. When a Feld repeats, the lowest
    // ID wins.
    QSqlQuery q = session.database().exec(
        QStringLiteral("SELECT \"WertMemo\" FROM \"System\" WHERE \"Feld\" = ? AND (\"Typ\" IS NULL OR \"Typ\" <> ?) "
                       "ORDER BY \"ID\" LIMIT 1"),
        {feld, kEmailTextTyp});
    if (!q.next())
        return std::nullopt;
    return q.value(0).toString();
}

bool ShowFormRow(core::Session& session, qint64 id)
{
    Table& form = session.table(db::kMailForm);
    // The filter is cleared only on a miss, so a found row leaves the user's quick search in
    // place.
    if (form.locate(QStringLiteral("ID1"), id))
        return true;
    // The quick search may have hidden it; the form must show it.
    form.setFiltered(false);
    return form.locate(QStringLiteral("ID1"), id);
}

QString StandardSubject(const ReportValue& report)
{
    // Empty columns are left out, so the subject carries only known data.
    static const SubjectPart parts[11] = {
        {"Vers.-Nr.:", "Versicherungsnummer", ", "},
        {"Schaden-Nr.:", "Schadennummer", ", "},
        {"GA-Nr.:", "GutachtenNr", ", "},
        {"", "Versicherungsfall", ""},
        {" vom ", "Ereignis_vom_Unfalltag", ", "},
        {"VN: ", "Vorname_Versicherungsnehmer_VN", ", "},
        {"", "Nachname_Versicherungsnehmer_VN", ", "},
        {"", "Firma_VN", ", "},
        {"Kennzeichen VN:", "Amtliches_Kennzeichen_VN", ", "},
        {"AS: ", "Nachname_Anspruchsteller_AST", ", "},
        {"Vers.:", "Versicherung", ""},
    };
    return joinSubject(report, parts, true);
}

QString ReminderSubject(const ReportValue& report)
{
    // Every part is written even when empty, so the subject always has the same fields, for
    // example "Schaden-Nr.:, ".
    static const SubjectPart parts[11] = {
        {"Zahlungserinnerung - Vers.-Nr.:", "Versicherungsnummer", ", "},
        {"Schaden-Nr.:", "Schadennummer", ", "},
        {"GA-Nr.:", "GutachtenNr", ", "},
        {"", "Versicherungsfall", ", "},
        {"vom ", "Ereignis_vom_Unfalltag", ", "},
        {"VN: ", "Vorname_Versicherungsnehmer_VN", ", "},
        {"", "Nachname_Versicherungsnehmer_VN", ", "},
        {"", "Firma_VN", ", "},
        {"Kennzeichen VN:", "Amtliches_Kennzeichen_VN", ", "},
        {"AS: ", "Nachname_Anspruchsteller_AST", ", "},
        {"Vers.:", "Versicherung", ", "},
    };
    return joinSubject(report, parts, false);
}

QString ReportPdfPath(const QString& initialDir, const QString& gutachtenNr)
{
    QString dir = initialDir.trimmed();
    dir.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (dir.isEmpty() || gutachtenNr.isEmpty())
        return {};
    return QDir::cleanPath(QDir(dir).filePath(gutachtenNr + QStringLiteral(".pdf")));
}

QString InquiryBidderList(core::Session& session)
{
    QSqlQuery q = session.database().exec(
        QStringLiteral("SELECT \"EmailAdresse\" FROM \"Vermittler\" WHERE \"Kennung\" = ? AND \"Inquiry\" = 1 "
                       "ORDER BY \"ID\""),
        {QStringLiteral("RWA")});
    QString list;
    // Each address is followed by "#;", so two bidders give "a#;b#;". No matching bidder gives an
    // empty recipient.
    while (q.next())
        list += q.value(0).toString() + QStringLiteral("#;");
    return list;
}

bool ClaimSettledOrDoubtful(double forderung, bool doubtful)
{
    // Rounds to whole units: 0.49 gives 0 and counts as settled, while 0.5 gives 1 and does not. A
    // non-finite claim is treated as settled before llround sees it.
    return doubtful || !std::isfinite(forderung) || std::llround(forderung) < 1;
}

bool ComposeCustomerMail(core::Session& session)
{
    if (!begin(session))
        return false;
    return composeReportMail(session, {"MailToCustomer", KindCustomer, false, Markers::Bracket},
                             customerAddress(session), Subject::Standard);
}

bool ComposeInsurerMail(core::Session& session)
{
    if (!begin(session))
        return false;
    return composeReportMail(session, {"MailToInsurance", KindInsurer, false, Markers::Bracket},
                             reportText(session, "Email_Versicherung"), Subject::Standard);
}

bool ComposeLawyerMail(core::Session& session)
{
    if (!begin(session))
        return false;
    return composeReportMail(session, {"MailToAnwalt", KindLawyer, false, Markers::BracketDatasetBracket},
                             reportText(session, "EmailAdresse_RA"), Subject::Standard);
}

bool ComposeBidderInquiry(core::Session& session)
{
    if (!begin(session))
        return false;
    // Text and subject go out as they are: outside bidders get no claimant or policy data.
    return composeReportMail(session, {"MailToRWA", KindInquiry, false, Markers::None}, InquiryBidderList(session),
                             Subject::BidderInquiry);
}

bool ComposePaymentReminder(core::Session& session)
{
    // The claim is checked only after a report is known to exist.
    if (!begin(session) || claimRefused(session))
        return false;
    return composeReportMail(session, {"MailToCustomerZE", KindPaymentReminder, true, Markers::Bracket},
                             customerAddress(session), Subject::Reminder);
}

bool ComposeInsurerInquiry(core::Session& session)
{
    if (!begin(session) || claimRefused(session))
        return false;
    return composeReportMail(session, {"MailToInsuranceInquiry", KindInsurerInquiry, true, Markers::Bracket},
                             reportText(session, "Email_Versicherung"), Subject::Reminder);
}

bool ComposeTemplateMail(core::Session& session, qint64 templateId, int category)
{
    if (!begin(session))
        return false;
    std::optional<QString> text;
    {
        // The read ends before any message.
        QSqlQuery q = session.database().exec(
            QStringLiteral("SELECT \"WertMemo\" FROM \"System\" WHERE \"ID\" = ? AND \"Typ\" = ?"),
            {templateId, kEmailTextTyp});
        if (q.next())
            text = q.value(0).toString();
    }
    if (!text) {
        session.dialogs().message(kNoTemplate, QString());
        return false;
    }
    claimRefused(session);  // only a notice: the user may still send the text

    Draft draft;
    draft.body = documents::ExpandMarkers(session, *text);
    draft.Von = sender(session, QStringLiteral("EmailSendBox2"));
    // Categories 0, 1 and 2 take the claimant, insurer and lawyer addresses from the report.
    switch (category) {
    case 0: draft.An = reportText(session, "Email_AST"); break;
    case 1: draft.An = reportText(session, "Email_Versicherung"); break;
    case 2: draft.An = reportText(session, "EmailAdresse_RA"); break;
    default: break;  // the user types the address
    }
    draft.subject = ReminderSubject(reportRow(session));
    draft.Attachment = reportPdf(session);
    // Every chosen text is stored as a payment-reminder draft and uses the reminder subject,
    // whatever its category.
    draft.kind = KindPaymentReminder;
    // Only a mail to the claimant is a step of the reminder series.
    draft.reminderMode = category == 0;
    writeDraft(session, draft);
    noteMissingPdf(session, draft.Attachment);
    return true;
}

void StartTypedDraft(core::Session& session)
{
    Table& form = session.table(db::kMailForm);
    // Leaves the new row in insert state with sender, report number and no kind, for the user to
    // fill in.
    form.append();
    form.setValue(QStringLiteral("Von"), sender(session, QStringLiteral("EmailSendBox1")));
    form.setValue(QStringLiteral("GANr"), core::CurrentReportNumber(session));
    form.setValue(QStringLiteral("MailKind"), int(KindNone));
}

bool PickAttachment(core::Session& session, const QString& shown)
{
    const QString path = session.dialogs().openFile(QStringLiteral("Bitte wählen Sie einen Anhang aus"),
                                                    core::CurrentReportDialogFolder(session),
                                                    QStringLiteral("Alle Dateien (*)"));
    // A cancelled dialog changes nothing and returns false.
    if (path.isEmpty())
        return false;
    // Replaces the column with the shown text plus the new path: shown "a.pdf;\n" and path "b.pdf"
    // give "a.pdf;\nb.pdf;\n".
    const Table::Values values = {{QStringLiteral("Attachment"), shown + path + QStringLiteral(";\n")}};
    Table& form = session.table(db::kMailForm);
    // A row being edited is given the value and posted. Otherwise the current row is edited, or a
    // new row is appended when there is none.
    if (form.state() == Table::State::Insert || form.state() == Table::State::Edit) {
        form.setValue(QStringLiteral("Attachment"), values.first().second);
        form.post();
    } else if (form.hasCurrentRow()) {
        form.editRecord(values);
    } else {
        form.appendRecord(values);
    }
    return true;
}

}  // namespace zav::mail
