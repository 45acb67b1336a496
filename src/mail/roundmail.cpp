#include "roundmail.h"

#include "core/session.h"
#include "core/systemstore.h"
#include "mail/mailcompose.h"
#include "mail/mailform.h"
#include "mail/mailsend.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/ui/dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

    // Writes the greeting of `kunden`'s current customer; nullopt when it gets none.
    std::optional<qint64> prepare(const Table& kunden, QSqlQuery& insert)
    {
        const QString address = kunden.value(QStringLiteral("Email_AST")).toString().trimmed();
        if (!GreetableAddress(address) || m_greeted.contains(addressKey(address)))
            return std::nullopt;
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
        m_greeted.insert(addressKey(address));
        return insert.lastInsertId().toLongLong();
    }

    // Greetings for the customers from the current row to the end (or only
    // the current one), in one transaction; `Kunden` is left on the row after them.
    QVector<qint64> prepareFromCurrent(bool onlyCurrent)
    {
        QVector<qint64> ids;
        Table& kunden = m_session.table(db::kCustomers);
        {
            // Immediate: a round mail on another workstation cannot greet the same address in between.
            db::Transaction transaction(m_session.database(), {}, db::Transaction::Lock::Immediate);
            loadGreeted();
            QSqlQuery insert(m_session.database().sql());
            insert.prepare(QStringLiteral("INSERT INTO \"EmailSentTemp\" (\"Von\", \"An\", \"subject\", \"body\", "
                                          "\"Attachment\", \"MailKind\", \"ReminderMode\") VALUES (?, ?, ?, ?, ?, ?, 0)"));
            while (!kunden.eof()) {
                if (const std::optional<qint64> id = prepare(kunden, insert))
                    ids << *id;
                kunden.next();
                if (onlyCurrent)
                    break;
            }
            transaction.commit();
        }
        if (!ids.isEmpty())
            m_session.table(db::kMailForm).reopen();
        return ids;
    }

private:
    // A greeting in the log or in the form, sent or not, counts; read under
    // the write lock, so it includes what another workstation just wrote.
    void loadGreeted()
    {
        m_greeted.clear();
        QSqlQuery greeted = m_session.database().exec(
            QStringLiteral("SELECT \"An\" FROM \"EmailSent\" WHERE \"subject\" = ? UNION ALL "
                           "SELECT \"An\" FROM \"EmailSentTemp\" WHERE \"subject\" = ?"),
            {kGreetingSubject, kGreetingSubject});
        while (greeted.next())
            m_greeted.insert(addressKey(greeted.value(0).toString()));
    }

    core::Session& m_session;
    QString m_von;
    QString m_text;
    QString m_attachment;
    QSet<QString> m_greeted;
};

bool connected(const RoundMailHooks& hooks) { return hooks.network && hooks.network->lanConnected(); }

// Sends the greeting row `id`; true when the server took it.
bool sendGreeting(core::Session& session, smtp::SmtpTransport& transport, qint64 id, SendRun& run)
{
    if (!ShowFormRow(session, id))
        return false;
    return SendMailForm(session, transport, {}, ReportContext::None, &run) > 0;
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

QVector<qint64> PrepareGreetings(core::Session& session)
{
    Greeter greeter(session);
    return greeter.prepareFromCurrent(false);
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
    if (!greeter.hasAttachment())
        dialogs.message(QStringLiteral("Die Datei ") + QDir(session.DbDir).filePath(kAttachmentName)
                            + QStringLiteral(" gibt es nicht. Die Grüße werden ohne Anhang versendet."),
                        kCaption);
    // One run: a greeting that went out but was not stored names every address greeted so far, and a
    // No to storing it again ends the run.
    SendRun run;
    auto send = [&](qint64 id) {
        if (!connected(hooks))
            return;
        if (sendGreeting(session, transport, id, run))
            ++result.sent;
        if (hooks.pause)
            hooks.pause(3000);
    };

    Table& kunden = session.table(db::kCustomers);
    kunden.first();
    if (kunden.eof())
        return result;
    // The first customer alone; its question ends the run (No) or lets the rest go without asking (Yes).
    for (const qint64 id : greeter.prepareFromCurrent(true)) {
        ++result.prepared;
        send(id);
    }
    if (run.stopped)
        return result;
    if (dialogs.message(QStringLiteral("Weitersenden senden ?"), kCaption, ui::Buttons::YesNo) != ui::Answer::Yes)
        return result;

    const QVector<qint64> ids = greeter.prepareFromCurrent(false);
    result.prepared += int(ids.size());
    if (ids.isEmpty() || !connected(hooks))
        return result;
    ui::ProgressShown shown(session.progress());
    for (int i = 0; i < ids.size(); ++i) {
        if (run.stopped || (hooks.cancelled && hooks.cancelled()))
            break;
        session.progress().setStatus(QStringLiteral("Neujahrsgruß %1 von %2").arg(i + 1).arg(ids.size()));
        send(ids[i]);
        session.progress().setPosition(int((i + 1) * 100 / ids.size()));
    }
    return result;
}

}  // namespace zav::mail
