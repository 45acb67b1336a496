#include "mailsend.h"

#include "casefile/settlementhistory.h"
#include "core/currentreport.h"
#include "core/reminderdates.h"
#include "core/sqlhelpers.h"
#include "core/session.h"
#include "core/systemstore.h"
#include "mail/mailform.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/ui/dialogs.h"
#include "platform/smtp/mailaddress.h"
#include "platform/smtp/smtptransport.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>

namespace zav::mail {

using db::Filter;
using db::Table;

namespace {

const QString kSendError = QStringLiteral("Fehler beim Versenden der Nachricht");
// The columns a logged mail shares with the form.
const QStringList kLoggedColumns = {QStringLiteral("Von"),     QStringLiteral("An"),         QStringLiteral("subject"),
                                    QStringLiteral("body"),    QStringLiteral("Attachment"), QStringLiteral("Datum"),
                                    QStringLiteral("GANr")};

void showWait(const SendFeedback& feedback, const QString& caption)
{
    if (feedback.waitNotice)
        feedback.waitNotice(caption);
}

QString text(const Table& table, const QString& column)
{
    return table.value(column).toString();
}

bool formHasRow(const Table& form)
{
    return form.state() == Table::State::Insert || form.state() == Table::State::Edit || form.hasCurrentRow();
}

// What the user typed, finished or not, goes into the table before anything is read from it.
void saveForm(Table& form)
{
    if (form.state() == Table::State::Browse) {
        if (!form.hasCurrentRow())
            return;
        form.edit();
    }
    form.post();
}

// The office mailbox that gets a copy of every message; empty for none.
QString officeMailbox(core::Session& session)
{
    QString wertText, wertMemo;
    int wertInteger = 0;
    if (!core::GetSystemEntryByFeld(session.system(), QStringLiteral("EmailSendBox1"), wertText, wertMemo, wertInteger))
        return {};
    return wertText.trimmed();
}

// Refuses, with a message, the first address of bad shape. True when all are plain.
bool addressesPlain(core::Session& session, const QString& von, const QStringList& to, const QStringList& cc)
{
    QStringList all{von};
    all << to << cc;
    for (const QString& address : all) {
        if (smtp::IsPlainMailAddress(address))
            continue;
        const QString shown = smtp::PrintableAddress(address);
        session.dialogs().message(
            address.isEmpty()
                ? QStringLiteral("Die Nachricht kann nicht versendet werden: Es ist kein Absender (Von) eingetragen. "
                                 "Tragen Sie ihn unter Konfiguration › Email-Account ein (\"Postfach Gutachten\" / "
                                 "\"Postfach Buchhaltung\").")
                : QStringLiteral("Die Nachricht kann nicht versendet werden: \"%1\" ist keine gültige Email-Adresse.")
                      .arg(shown),
            QString());
        return false;
    }
    return true;
}

bool stampsReminder(const Table& form)
{
    return form.value(QStringLiteral("ReminderMode")).toBool()
           && form.value(QStringLiteral("MailKind")).toInt() == KindPaymentReminder;
}

// The report a mail of the form is about: the one it was written for (its
// `GANr`), whatever report is current when it is sent; the current report
// for a form that names none.
QString formReport(core::Session& session, const Table& form)
{
    const QString own = form.hasCurrentRow() ? text(form, QStringLiteral("GANr")).trimmed() : QString();
    return own.isEmpty() ? core::CurrentReportNumber(session) : own;
}

// One row of the report `nr` from `sql`, which selects by its number: the
// report table may stand on another report. Empty when there is no such report.
QVariantList reportRow(core::Session& session, const QString& sql, const QString& nr)
{
    QSqlQuery q = session.database().exec(sql, {nr});
    QVariantList values;
    if (q.next()) {
        for (int i = 0; i < q.record().count(); ++i)
            values << q.value(i);
    }
    return values;
}

// Writes `values` into the report `nr`: through the report table when it
// stands on that report, else by its number, the table staying on its row.
void writeReport(core::Session& session, const QString& nr, const Table::Values& values)
{
    Table& reports = session.table(db::kReports);
    if (reports.hasCurrentRow() && text(reports, QStringLiteral("GutachtenNr")) == nr) {
        reports.editRecord(values);
        return;
    }
    core::UpdateReportByNumber(session, nr, values);
    if (reports.state() != Table::State::Browse)
        return;
    const QString shown = reports.hasCurrentRow() ? text(reports, QStringLiteral("GutachtenNr")) : QString();
    reports.refresh();
    if (!shown.isEmpty())
        reports.locate(QStringLiteral("GutachtenNr"), shown);
}

// The next reminder date column of the report `nr`; empty when all three are stamped.
QString nextReminderColumnOf(core::Session& session, const QString& nr)
{
    const QVariantList dates = reportRow(
        session, QStringLiteral("SELECT Mahndatum1, Mahndatum2, Mahndatum3 FROM gafelder1 WHERE GutachtenNr = ?"), nr);
    if (dates.size() != 3)
        return {};
    const int level = core::NextReminderLevel({dates[0], dates[1], dates[2]});
    return level <= 3 ? core::ReminderDateColumn(level) : QString();
}

// Stamps the next reminder date of the report `nr` with the day the mail went
// out; the notice, for after the commit, when all three were stamped already.
std::optional<ui::Notice> stampReminder(core::Session& session, const QString& nr, const QDate& sentOn)
{
    if (nr.isEmpty()
        || reportRow(session, QStringLiteral("SELECT GutachtenNr FROM gafelder1 WHERE GutachtenNr = ?"), nr).isEmpty())
        return std::nullopt;
    const QString column = nextReminderColumnOf(session, nr);
    std::optional<ui::Notice> notice;
    if (column.isEmpty())
        notice = ui::Notice{
            QStringLiteral(" Diese Forderung wurde schon mehr als 3 Mal angemahnt! Diese Mahnung wurde trotzdem gesendet!"),
            QStringLiteral(" Wichtiger Hinweis !")};
    Table::Values stamp;
    if (!column.isEmpty())
        stamp.append({column, sentOn});
    stamp.append({QStringLiteral("Bearbeitung"), QStringLiteral("Email sent")});
    writeReport(session, nr, stamp);
    return notice;
}

void writeHistoryEvent(core::Session& session, const Table& form, const QString& nr, const QDate& sentOn)
{
    if (nr.isEmpty())
        return;  // no report, no history to write into
    const QDateTime sentAt = form.value(QStringLiteral("Datum")).toDateTime();
    const QString notiz = QStringLiteral("VON : ") + text(form, QStringLiteral("Von")) + QLatin1Char('\n')
                          + QStringLiteral("AN : ") + text(form, QStringLiteral("An")) + QLatin1Char('\n')
                          + QStringLiteral("CC : ") + text(form, QStringLiteral("CC")) + QLatin1Char('\n')
                          + QStringLiteral("Datum : ") + sentAt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"))
                          + QLatin1Char('\n') + QStringLiteral("Betreff : ") + text(form, QStringLiteral("subject"))
                          + QLatin1Char('\n') + QStringLiteral("Anhang :  ") + text(form, QStringLiteral("Attachment"))
                          + QLatin1Char('\n') + QStringLiteral("Nachricht :") + QLatin1Char('\n')
                          + text(form, QStringLiteral("body")) + QLatin1Char('\n');
    const QDate today = sentOn;
    casefile::HistoryEvent event;
    event.gutachtenNr = nr;
    event.datum = today;
    event.ereignis = HistoryEventText(form.value(QStringLiteral("ReminderMode")).toBool(),
                                      form.value(QStringLiteral("MailKind")).toInt());
    event.notiz = notiz;
    event.frist = casefile::HistoryDueDate(today);
    event.ansprechpartner = session.CurrentUserName;
    event.typ = QStringLiteral("Emailversand");
    casefile::AddHistoryEvent(session, event);
    // The report's history as the selection filtered it shows the new event.
    session.table(db::kSettlementHistory).reopen();
}

// `nr` is the report taken before the send: while the message travels the
// window is kept painted, and a timer or queued call may select another report.
void logSentMail(core::Session& session, Table& form, const QString& nr, ReportContext context,
                 const QDateTime& sentAt)
{
    form.editRecord({{QStringLiteral("Datum"), sentAt}, {QStringLiteral("GANr"), nr}});
    Table& log = session.table(db::kMailLog);
    Table::Values logged;
    for (const QString& column : kLoggedColumns)
        logged.append({column, form.value(column)});
    log.appendRecord(logged);
    if (context == ReportContext::None)
        return;  // the log grid keeps showing the report's mails
    log.setFilter(Filter::eq(QStringLiteral("GANr"), nr));
    log.setFiltered(true);
}

// Shows again what the tables hold after a rollback took back what they showed;
// the form and the report stay on their rows, by key, so that a retry stores
// the same mail for the same report.
void reloadAfterRollback(core::Session& session)
{
    const struct {
        db::TableName table;
        QString key;  // empty: kept by position
    } tables[] = {{db::kMailForm, QStringLiteral("ID1")},
                  {db::kMailLog, QString()},
                  {db::kReports, db::kReports.key()},
                  {db::kSettlementHistory, QString()}};
    for (const auto& [name, key] : tables) {
        Table& table = session.table(name);
        if (table.state() != Table::State::Browse)
            table.cancel();
        const int row = table.recNo();
        const QVariant keyValue = !key.isEmpty() && table.hasCurrentRow() ? table.value(key) : QVariant();
        table.reopen();
        if (!keyValue.isNull() && table.locate(key, keyValue))
            continue;
        if (row >= 0 && row < table.recordCount())
            table.moveTo(row);
    }
}

// What a sent mail stores beside its log row, in the same transaction.
struct AlsoStored {
    // Stores it for a mail sent at the given time; a notice to show after the commit.
    std::function<std::optional<ui::Notice>(const QDateTime& sentAt)> store;
    // What it stores, as the message about a failed store names it.
    std::function<QStringList()> parts;
};

// "a", "a und b", "a, b und c".
QString listed(const QStringList& items)
{
    if (items.size() < 2)
        return items.value(0);
    return items.mid(0, items.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" und ") + items.last();
}

// The question after a mail went out and storing what it changes failed (and was rolled back).
QString notStoredQuestion(const QStringList& to, const QString& failure, const QStringList& notStored,
                          const SendRun* run)
{
    const QString reason = failure == db::Database::busyText()
                               ? QStringLiteral("Die Datenbank wird gerade von einem anderen Arbeitsplatz beschrieben.")
                               : failure;
    QString text = QStringLiteral("Die Email an ") + to.join(QStringLiteral("; "))
                   + QStringLiteral(" ist versendet, konnte aber nicht gespeichert werden: ") + reason
                   + QStringLiteral("\n\n")
                   + (notStored.size() == 1 ? QStringLiteral("Nicht gespeichert ist ")
                                            : QStringLiteral("Nicht gespeichert sind "))
                   + listed(notStored) + QStringLiteral(".\n\n");
    if (run)
        text += QStringLiteral("In diesem Durchgang versendet an: ") + run->sent.join(QStringLiteral(", "))
                + QStringLiteral(".\n\n");
    text += QStringLiteral("Soll das Speichern noch einmal versucht werden? Bei \"Nein\" bleibt es ungespeichert")
            + (run ? QStringLiteral(", und es werden keine weiteren Emails versendet.") : QStringLiteral("."))
            + QStringLiteral(" Ein erneutes Senden verschickt die Email noch einmal.");
    return text;
}

enum class Outcome { NotSent, Stored, NotStored };

// Sends the form and stores the log row for the report `report` (empty for
// none) with what `alsoStored` adds. The write lock is taken only once the
// server took the message; when storing fails, it is rolled back and the
// user is asked whether to try again.
Outcome sendAndLog(core::Session& session, smtp::SmtpTransport& transport, const QString& recipient,
                   const SendFeedback& feedback, const QString& report, ReportContext context,
                   const AlsoStored& alsoStored, SendRun* run)
{
    Table& form = session.table(db::kMailForm);
    saveForm(form);

    const int account = AccountForKind(form.value(QStringLiteral("MailKind")).toInt());
    const std::optional<smtp::SmtpAccount> smtpAccount = ReadMailAccount(session, account);
    if (!smtpAccount)
        return Outcome::NotSent;

    smtp::MailMessage message;
    message.from = text(form, QStringLiteral("Von")).trimmed();
    message.to = recipient.isEmpty() ? SplitAddressList(text(form, QStringLiteral("An"))) : QStringList{recipient};
    message.cc = SplitAddressList(text(form, QStringLiteral("CC")));
    if (const QString box = officeMailbox(session); !box.isEmpty())
        message.cc << box;
    if (message.to.isEmpty()) {
        session.dialogs().message(QStringLiteral("Die Nachricht kann nicht versendet werden: Unter \"An\" ist kein "
                                                 "Empfänger eingetragen."),
                                  QString());
        return Outcome::NotSent;
    }
    if (!addressesPlain(session, message.from, message.to, message.cc))
        return Outcome::NotSent;

    // A mail without an attachment carries the office's own file beside the program; the form keeps its path.
    if (SplitAttachmentList(text(form, QStringLiteral("Attachment"))).isEmpty())
        form.editRecord({{QStringLiteral("Attachment"), QDir(session.AppDir).filePath(kDefaultAttachment)}});
    for (const QString& path : SplitAttachmentList(text(form, QStringLiteral("Attachment")))) {
        if (!QFileInfo(path).isFile()) {
            session.dialogs().message(
                QStringLiteral("Die Datei ") + path
                    + QStringLiteral(" für den Anhang existiert noch nicht. Wenn Sie das Gutachten als PDF-Datei "
                                     "versenden möchten, dann erzeugen oder drucken Sie diese PDF-Datei zuerst, z.B. "
                                     "mit MS Word"),
                QStringLiteral("Anhang existiert nicht!"));
            return Outcome::NotSent;
        }
        message.attachments << path;
    }
    message.subject = text(form, QStringLiteral("subject"));
    message.body = text(form, QStringLiteral("body"));

    showWait(feedback, QStringLiteral(" Bitte warten, sende Email-Nachricht....."));
    try {
        transport.send(*smtpAccount, message, [&](int percent) {
            session.progress().setPosition(percent);
            if (feedback.keepPainted)
                feedback.keepPainted();
        });
    } catch (const zav::Error& e) {
        if (const auto* refused = dynamic_cast<const smtp::SmtpError*>(&e); run && refused
            && !refused->serverReply().isEmpty()) {
            const QString address = refused->refusedAddress().isEmpty() ? message.to.join(QStringLiteral(", "))
                                                                         : refused->refusedAddress();
            run->refused.push_back({address, refused->serverReply()});
        }
        // The caption carries the reason as it always did; a title bar cuts it, so the text repeats it.
        session.dialogs().message(kSendError + QStringLiteral("\n\n") + e.message(), e.message(), ui::Buttons::Ok,
                                  ui::Icon::Error);
        showWait(feedback, QStringLiteral("Fehler beim Versenden der Nachricht.  Bitte warten, sende weitere "
                                          "Email-Nachricht....."));
        session.progress().setStatus(kSendError);
        showWait(feedback, QString());
        return Outcome::NotSent;
    }
    showWait(feedback, QString());
    const QDateTime sentAt = session.now();
    if (run)
        run->sent << message.to;
    for (;;) {
        std::optional<ui::Notice> notice;
        QString failure;
        try {
            db::Transaction transaction(session.database(), {}, db::Transaction::Lock::Immediate);
            logSentMail(session, form, report, context, sentAt);
            if (alsoStored.store)
                notice = alsoStored.store(sentAt);
            transaction.commit();
        } catch (const db::DbError& e) {
            failure = e.message();
        } catch (...) {
            reloadAfterRollback(session);
            throw;
        }
        if (failure.isEmpty()) {
            if (notice)
                notice->show(session.dialogs());
            return Outcome::Stored;
        }
        // The mail has gone: the user learns what is missing, with the lock released.
        reloadAfterRollback(session);
        QStringList notStored{QStringLiteral("der Eintrag im Email-Protokoll")};
        if (alsoStored.parts)
            notStored << alsoStored.parts();
        if (session.dialogs().message(notStoredQuestion(message.to, failure, notStored, run),
                                      QStringLiteral("Email versendet, nicht gespeichert"), ui::Buttons::YesNo,
                                      ui::Icon::Warning)
            != ui::Answer::Yes) {
            if (run)
                run->stopped = true;
            return Outcome::NotStored;
        }
    }
}

}  // namespace

bool RunSenderUsable(core::Session& session, const QString& von)
{
    const QString sender = von.trimmed();
    if (smtp::IsPlainMailAddress(sender))
        return true;
    session.dialogs().message(
        sender.isEmpty()
            ? QStringLiteral("Es wird keine Email versendet: Es ist kein Absender eingetragen. Tragen Sie ihn unter "
                             "Konfiguration › Email-Account als \"Postfach Gutachten\" ein.")
            : QStringLiteral("Es wird keine Email versendet: Der Absender \"%1\" (\"Postfach Gutachten\") ist keine "
                             "gültige Email-Adresse.")
                  .arg(smtp::PrintableAddress(sender)),
        QString());
    return false;
}

bool SendEmailMessage(core::Session& session, smtp::SmtpTransport& transport, const QString& recipient,
                      const SendFeedback& feedback, ReportContext context)
{
    Table& form = session.table(db::kMailForm);
    saveForm(form);
    const QString report = context == ReportContext::Current ? formReport(session, form) : QString();
    return sendAndLog(session, transport, recipient, feedback, report, context, {}, nullptr) == Outcome::Stored;
}

int SendMailForm(core::Session& session, smtp::SmtpTransport& transport, const SendFeedback& feedback,
                 ReportContext context, SendRun* run)
{
    Table& form = session.table(db::kMailForm);
    if (!formHasRow(form)) {
        session.dialogs().message(QStringLiteral("Es ist keine Email zum Versenden vorhanden."), QString());
        return 0;
    }
    saveForm(form);
    // Taken before anything is sent: the report this mail was written for.
    const QString report = context == ReportContext::Current ? formReport(session, form) : QString();

    int sent = 0;
    const RecipientPlan plan = ParseRecipients(text(form, QStringLiteral("An")));
    QStringList copies = SplitAddressList(text(form, QStringLiteral("CC")));
    if (const QString box = officeMailbox(session); !box.isEmpty())
        copies << box;
    if (plan.addresses.isEmpty()) {
        session.dialogs().message(QStringLiteral("Die Nachricht kann nicht versendet werden: Unter \"An\" ist kein "
                                                 "Empfänger eingetragen."),
                                  QString());
    } else if (addressesPlain(session, text(form, QStringLiteral("Von")).trimmed(), plan.addresses, copies)) {
        ui::ProgressShown shown(session.progress());
        int handled = 0;
        if (!plan.onePerAddress) {
            // The log row, the reminder date and the history event are stored together.
            AlsoStored alsoStored;
            if (context == ReportContext::Current) {
                alsoStored.store = [&](const QDateTime& sentAt) -> std::optional<ui::Notice> {
                    std::optional<ui::Notice> notice;
                    if (stampsReminder(form))
                        notice = stampReminder(session, report, sentAt.date());
                    writeHistoryEvent(session, form, report, sentAt.date());
                    return notice;
                };
                alsoStored.parts = [&] {
                    QStringList parts;
                    if (stampsReminder(form) && !report.isEmpty()) {
                        if (const QString column = nextReminderColumnOf(session, report); !column.isEmpty())
                            parts << QStringLiteral("das Mahndatum (") + column + QStringLiteral(")");
                    }
                    if (!report.isEmpty())
                        parts << QStringLiteral("der Eintrag im Regulierungsverlauf");
                    return parts;
                };
            }
            if (sendAndLog(session, transport, QString(), feedback, report, context, alsoStored, run)
                != Outcome::NotSent)
                sent = 1;
        } else {
            // One run: a message about a mail not stored names every address sent so far.
            SendRun ownRun;
            SendRun& thisRun = run ? *run : ownRun;
            for (const QString& address : plan.addresses) {
                session.progress().setStatus(QStringLiteral("sende Email-Nachricht an ") + address);
                const Outcome outcome =
                    sendAndLog(session, transport, address, feedback, report, context, {}, &thisRun);
                if (outcome != Outcome::NotSent) {
                    ++sent;
                    session.progress().setStatus(QStringLiteral("Erfolgreiche Email-Nachricht an ") + address);
                }
                ++handled;
                if (thisRun.stopped)
                    break;
            }
        }
        session.progress().setStatus(QStringLiteral("Versendete  Email-Nachrichten : ") + QString::number(handled));
    }
    if (context == ReportContext::Current)
        UpdateStatusFromSentMail(session, report);
    return sent;
}

bool UpdateStatusFromSentMail(core::Session& session, const QString& reportNumber)
{
    const QString nr = reportNumber.isEmpty() ? core::CurrentReportNumber(session) : reportNumber;
    if (nr.isEmpty())
        return false;
    const QVariantList row = reportRow(session,
                                       QStringLiteral("SELECT Email_Versicherung, EmailAdresse_RA, Status, KundenNr "
                                                      "FROM gafelder1 WHERE GutachtenNr = ?"),
                                       nr);
    if (row.isEmpty())
        return false;
    QSqlQuery claimant = session.database().exec(QStringLiteral("SELECT Email_AST FROM Kunden WHERE KundenNr = ?"),
                                                 {row[3]});
    const QString pdf = nr + QStringLiteral(".pdf");
    const struct {
        QString address;
        int status;
    } parties[] = {
        {row[0].toString(), 7},
        {row[1].toString(), 6},
        {claimant.next() ? claimant.value(0).toString() : QString(), 4},
    };
    int status = row[2].toInt();
    bool changed = false;
    for (const auto& party : parties) {
        if (party.address.isEmpty() || status >= party.status)
            continue;
        QSqlQuery rows = session.database().exec(
            QStringLiteral("SELECT \"Attachment\" FROM \"EmailSent\" WHERE \"GANr\" = ? AND \"An\" = ?"),
            {nr, party.address});
        bool carriedPdf = false;
        while (rows.next() && !carriedPdf)
            carriedPdf = rows.value(0).toString().contains(pdf, Qt::CaseSensitive);
        if (!carriedPdf)
            continue;
        writeReport(session, nr, {{QStringLiteral("Status"), party.status}});
        status = party.status;
        changed = true;
    }
    return changed;
}

int SendDraft(core::Session& session, smtp::SmtpTransport& transport, const MailDraft& draft,
              const SendFeedback& feedback)
{
    Table& form = session.table(db::kMailForm);
    saveForm(form);
    form.appendRecord({{QStringLiteral("Von"), draft.Von},
                       {QStringLiteral("An"), draft.An},
                       {QStringLiteral("subject"), draft.subject},
                       {QStringLiteral("body"), draft.body},
                       {QStringLiteral("Attachment"), draft.Attachment},
                       {QStringLiteral("MailKind"), draft.MailKind},
                       {QStringLiteral("ReminderMode"), draft.ReminderMode}});
    return SendMailForm(session, transport, feedback);
}

void CopyLoggedMailToForm(core::Session& session)
{
    Table& log = session.table(db::kMailLog);
    if (!log.hasCurrentRow())
        return;
    Table::Values copy;
    for (const QString& column : kLoggedColumns)
        copy.append({column, log.value(column)});
    copy.append({QStringLiteral("CC"), QString()});
    copy.append({QStringLiteral("MailKind"), KindNone});
    copy.append({QStringLiteral("ReminderMode"), false});

    Table& form = session.table(db::kMailForm);
    saveForm(form);
    // A sent row lives on in the log; one never sent (a draft, a reply) is kept.
    if (form.hasCurrentRow() && !text(form, QStringLiteral("Datum")).isEmpty())
        form.remove();
    form.appendRecord(copy);
}

}  // namespace zav::mail
