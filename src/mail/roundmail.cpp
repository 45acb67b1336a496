#include "roundmail.h"

#include "core/session.h"
#include "core/systemstore.h"
#include "mail/mailcompose.h"
#include "mail/mailform.h"
#include "mail/mailsend.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/smtp/smtptransport.h"
#include "platform/ui/dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QVector>

#include <optional>

namespace zav::mail {

using db::Table;

namespace {

const QString kCaption = QStringLiteral("Rundmail Weihnachtsglückwünsche");
const QString kAttachmentName = QStringLiteral("HappyNewYear.jpg");

QString addressKey(const QString& address) { return address.trimmed().toLower(); }

// What every greeting of a run shares, and the addresses greeted so far.
class Greeter {
public:
    explicit Greeter(core::Session& session) : m_session(session)
    {
        m_von = core::GetSystemText(session.system(), core::SystemKey(QStringLiteral("EmailSendBox1")),
                                    QStringLiteral("WertText"));
        m_text = StoredMailText(session, QStringLiteral("MailToCustomerHPN")).value_or(QString());
        m_text.replace(QStringLiteral("<<GutachtenNr>>"), QString());  // a greeting is about no report
        const QString picture = QDir(session.DbDir).filePath(kAttachmentName);
        if (QFileInfo(picture).isFile())
            m_attachment = picture;
    }

    bool hasAttachment() const { return !m_attachment.isEmpty(); }
    const QString& sender() const { return m_von; }

    // The greeting of `kunden`'s current customer: a new row, or the one an
    // earlier run left unsent; nullopt when the customer gets none.
    std::optional<Greeting> prepare(const Table& kunden, QSqlQuery& insert)
    {
        const QString address = kunden.value(QStringLiteral("Email_AST")).toString().trimmed();
        const QString key = addressKey(address);
        if (!GreetableAddress(address) || m_sent.contains(key) || m_thisRun.contains(key))
            return std::nullopt;
        m_thisRun.insert(key);
        if (const auto unsent = m_unsent.constFind(key); unsent != m_unsent.cend()) {
            // Left unsent by an earlier run: it goes out with what this run gives a new one,
            // the sender this run checked among it.
            m_session.database().exec(
                QStringLiteral("UPDATE \"EmailSentTemp\" SET \"Von\" = ?, \"Attachment\" = ? WHERE \"ID1\" = ?"),
                {m_von, m_attachment, *unsent});
            return Greeting{*unsent, true};
        }
        QString body = m_text;
        for (const char* column :
             {"Anrede_Anspruchsteller_AST", "Vorname_Anspruchsteller_AST", "Nachname_Anspruchsteller_AST"}) {
            const QString name = QString::fromLatin1(column);
            body.replace(QStringLiteral("<<") + name + QStringLiteral(">>"), kunden.value(name).toString());
        }
        insert.bindValue(0, m_von);
        insert.bindValue(1, address);
        insert.bindValue(2, kGreetingSubject);
        insert.bindValue(3, body);
        insert.bindValue(4, m_attachment);
        insert.bindValue(5, int(KindCustomer));
        if (!insert.exec())
            throw db::DbError(QStringLiteral("Der Neujahrsgruß an ") + address
                              + QStringLiteral(" konnte nicht gespeichert werden: ") + insert.lastError().text());
        return Greeting{insert.lastInsertId().toLongLong(), false};
    }

    // Greetings for the customers from the current row to the end (or only
    // the current one), in one transaction; `Kunden` is left on the row after them.
    QVector<Greeting> prepareFromCurrent(bool onlyCurrent)
    {
        QVector<Greeting> greetings;
        Table& kunden = m_session.table(db::kCustomers);
        bool written = false;
        {
            // Immediate: a round mail on another workstation cannot greet the same address in between.
            db::Transaction transaction(m_session.database(), {}, db::Transaction::Lock::Immediate);
            loadGreeted();
            QSqlQuery insert(m_session.database().sql());
            insert.prepare(QStringLiteral("INSERT INTO \"EmailSentTemp\" (\"Von\", \"An\", \"subject\", \"body\", "
                                          "\"Attachment\", \"MailKind\", \"ReminderMode\") VALUES (?, ?, ?, ?, ?, ?, 0)"));
            while (!kunden.eof()) {
                if (const std::optional<Greeting> greeting = prepare(kunden, insert)) {
                    greetings << *greeting;
                    written = true;
                }
                kunden.next();
                if (onlyCurrent)
                    break;
            }
            transaction.commit();
        }
        if (written)
            m_session.table(db::kMailForm).reopen();
        return greetings;
    }

private:
    // Read under the write lock, so it includes what another workstation just
    // wrote. Greeted is what was sent: a greeting in the log, or a form row
    // with its send time (also one that went out but could not be logged). A
    // form row without one is a greeting still to send, the oldest per address.
    void loadGreeted()
    {
        m_sent.clear();
        m_unsent.clear();
        QSqlQuery logged = m_session.database().exec(
            QStringLiteral("SELECT \"An\" FROM \"EmailSent\" WHERE \"subject\" = ?"), {kGreetingSubject});
        while (logged.next())
            m_sent.insert(addressKey(logged.value(0).toString()));
        QSqlQuery form = m_session.database().exec(
            QStringLiteral("SELECT \"ID1\", \"An\", \"Datum\" FROM \"EmailSentTemp\" WHERE \"subject\" = ? "
                           "ORDER BY \"ID1\""),
            {kGreetingSubject});
        while (form.next()) {
            const QString key = addressKey(form.value(1).toString());
            if (!form.value(2).toString().isEmpty())
                m_sent.insert(key);
            else if (!m_unsent.contains(key))
                m_unsent.insert(key, form.value(0).toLongLong());
        }
    }

    core::Session& m_session;
    QString m_von;
    QString m_text;
    QString m_attachment;
    QSet<QString> m_sent;
    QHash<QString, qint64> m_unsent;  // address -> form row
    QSet<QString> m_thisRun;          // addresses this run has taken up
};

bool connected(const RoundMailHooks& hooks) { return hooks.network && hooks.network->lanConnected(); }

// Marks the greeting row `id` with the time as being sent, when it is still
// unsent: the one run that marks it sends it, also when two workstations run
// the round mail at once. False when another run has it.
bool takeGreeting(core::Session& session, qint64 id)
{
    bool taken = false;
    {
        db::Transaction transaction(session.database(), {}, db::Transaction::Lock::Immediate);
        QSqlQuery mark = session.database().exec(
            QStringLiteral("UPDATE \"EmailSentTemp\" SET \"Datum\" = ? WHERE \"ID1\" = ? AND "
                           "ifnull(\"Datum\", '') = ''"),
            {session.now(), id});
        taken = mark.numRowsAffected() == 1;
        transaction.commit();
    }
    session.table(db::kMailForm).refresh();
    return taken;
}

// A greeting that did not go out is unsent again, for a later run.
void giveGreetingBack(core::Session& session, qint64 id)
{
    session.database().exec(QStringLiteral("UPDATE \"EmailSentTemp\" SET \"Datum\" = NULL WHERE \"ID1\" = ?"), {id});
    session.table(db::kMailForm).refresh();
}

enum class Outcome { Sent, NotSent, OtherRun };

// Notes whether the server took the message.
class WatchedTransport final : public smtp::SmtpTransport {
public:
    explicit WatchedTransport(smtp::SmtpTransport& inner) : m_inner(inner) {}
    void send(const smtp::SmtpAccount& account, const smtp::MailMessage& message,
              const smtp::WhileSending& whileSending) override
    {
        m_inner.send(account, message, whileSending);
        wentOut = true;
    }
    bool wentOut = false;

private:
    smtp::SmtpTransport& m_inner;
};

// Sends the greeting row `id` through the send step.
Outcome sendGreeting(core::Session& session, smtp::SmtpTransport& transport, qint64 id, SendRun& run)
{
    if (!takeGreeting(session, id))
        return Outcome::OtherRun;
    WatchedTransport watched(transport);
    try {
        if (ShowFormRow(session, id))
            SendMailForm(session, watched, {}, ReportContext::None, &run);
    } catch (...) {
        if (!watched.wentOut)
            giveGreetingBack(session, id);
        throw;
    }
    if (watched.wentOut)
        return Outcome::Sent;
    giveGreetingBack(session, id);
    return Outcome::NotSent;
}

}  // namespace

bool SystemNetworkState::lanConnected() const
{
    const QDir interfaces(QStringLiteral("/sys/class/net"));
    for (const QString& name : interfaces.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (name == QLatin1String("lo"))
            continue;
        QFile state(interfaces.filePath(name + QStringLiteral("/operstate")));
        if (state.open(QIODevice::ReadOnly) && state.readAll().trimmed() == "up")
            return true;
    }
    return false;
}

bool GreetableAddress(const QString& address) { return address.indexOf(QLatin1Char('@')) >= 1; }

QVector<Greeting> PrepareGreetings(core::Session& session)
{
    Greeter greeter(session);
    return greeter.prepareFromCurrent(false);
}

QString RoundMailSummary(const RoundMailResult& result, bool networkMissing)
{
    QString text = QStringLiteral("Neujahrsgrüße versendet: %1, nicht versendet: %2.").arg(result.sent).arg(result.notSent);
    if (result.notSent == 0)
        return text;
    if (networkMissing)
        text += QStringLiteral("\n\nDer Computer hat keine Netzwerkverbindung (LAN).");
    if (!result.refused.isEmpty()) {
        constexpr int kShown = 10;
        QStringList lines;
        QSet<QString> named;
        for (const SendRefusal& refusal : result.refused) {
            const QString line = refusal.address + QStringLiteral(": ") + refusal.reply;
            if (!named.contains(line)) {
                named.insert(line);
                lines << line;
            }
        }
        text += QStringLiteral("\n\nVom Mailserver nicht angenommen:\n") + lines.mid(0, kShown).join(u'\n');
        if (lines.size() > kShown)
            text += QStringLiteral("\n… und %1 weitere").arg(lines.size() - kShown);
    }
    return text + QStringLiteral("\n\nDie nicht versendeten Grüße bleiben gespeichert; der nächste Lauf der Rundmail "
                                 "versendet sie.");
}

RoundMailResult RunRoundMail(core::Session& session, smtp::SmtpTransport& transport, const RoundMailHooks& hooks)
{
    RoundMailResult result;
    ui::Dialogs& dialogs = session.dialogs();
    if (dialogs.message(QStringLiteral("Wollen Sie Weihnachtsglückwünsche an alle Kunden senden ?"), kCaption,
                        ui::Buttons::YesNo)
        != ui::Answer::Yes)
        return result;
    Greeter greeter(session);
    // Every greeting goes from the one sender: without it none could go, so the run ends before the first.
    if (!RunSenderUsable(session, greeter.sender()))
        return result;
    if (!greeter.hasAttachment())
        dialogs.message(QStringLiteral("Die Datei ") + QDir(session.DbDir).filePath(kAttachmentName)
                            + QStringLiteral(" gibt es nicht. Die Grüße werden ohne dieses Bild versendet."),
                        kCaption);
    bool networkMissing = false;
    // One run: a greeting that went out but was not stored names every address greeted so far, and a
    // No to storing it again ends the run.
    SendRun run;
    auto handle = [&](const Greeting& greeting, bool stop) {
        Outcome outcome = Outcome::NotSent;
        if (!stop && !run.stopped) {
            if (!connected(hooks)) {
                networkMissing = true;
            } else {
                outcome = sendGreeting(session, transport, greeting.id, run);
                if (outcome == Outcome::OtherRun)
                    return;
                if (hooks.pause)
                    hooks.pause(3000);
            }
        }
        (greeting.resumed ? result.resumed : result.prepared) += 1;
        (outcome == Outcome::Sent ? result.sent : result.notSent) += 1;
    };
    auto finish = [&] {
        result.refused = run.refused;
        dialogs.message(RoundMailSummary(result, networkMissing), kCaption, ui::Buttons::Ok,
                        result.notSent > 0 ? ui::Icon::Warning : ui::Icon::Information);
        return result;
    };

    Table& kunden = session.table(db::kCustomers);
    kunden.first();
    if (kunden.eof())
        return finish();
    // The first customer alone; its question ends the run (No) or lets the rest go without asking (Yes).
    for (const Greeting& greeting : greeter.prepareFromCurrent(true))
        handle(greeting, false);
    if (run.stopped)
        return finish();
    if (dialogs.message(QStringLiteral("Weitersenden senden ?"), kCaption, ui::Buttons::YesNo) != ui::Answer::Yes)
        return finish();

    const QVector<Greeting> greetings = greeter.prepareFromCurrent(false);
    {
        ui::ProgressShown shown(session.progress());
        bool cancelled = false;
        for (int i = 0; i < greetings.size(); ++i) {
            cancelled = cancelled || (hooks.cancelled && hooks.cancelled());
            session.progress().setStatus(QStringLiteral("Neujahrsgruß %1 von %2").arg(i + 1).arg(greetings.size()));
            handle(greetings[i], cancelled);
            session.progress().setPosition(int((i + 1) * 100 / greetings.size()));
        }
    }
    return finish();
}

}  // namespace zav::mail
