#pragma once

// A session with a report, its customer and both mail accounts configured,
// the passwords in a secret store of our own, and a transport that records
// what it would send.

#include "core/mailsecrets.h"
#include "core/session.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/secrets/secretstore.h"
#include "platform/smtp/smtptransport.h"
#include "support/fakesecretstore.h"
#include "support/sampleoffice.h"
#include "support/sessionfixture.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QString>
#include <QVector>

#include <functional>
#include <optional>

#include <sqlite3.h>

namespace zav::test {

// Records every message with the account it went through; `failWith` makes
// the next sends fail with that error.
class FakeTransport final : public smtp::SmtpTransport {
public:
    struct Sent {
        smtp::SmtpAccount account;
        smtp::MailMessage message;
    };
    void send(const smtp::SmtpAccount& account, const smtp::MailMessage& message,
              const smtp::WhileSending& whileSending) override
    {
        if (whileSending)
            whileSending(50);
        if (onSend)
            onSend();
        if (failWith)
            throw *failWith;
        sent.push_back({account, message});
    }
    QVector<Sent> sent;
    std::optional<smtp::SmtpError> failWith;
    std::function<void()> onSend;  // runs while the message "travels"
};

// Another workstation that takes a lock on ga.mdb the moment the server has
// taken the n-th message sent through it, and keeps it until release(): the
// write lock, or a read not ended (a transaction may then begin and write,
// but not commit).
class LockAfterSend final : public smtp::SmtpTransport {
public:
    enum class Hold { WriteLock, OpenRead };
    LockAfterSend(smtp::SmtpTransport& inner, const QString& mainDb, int afterMessage, Hold hold)
        : m_inner(inner), m_mainDb(mainDb), m_after(afterMessage), m_hold(hold)
    {
    }
    ~LockAfterSend() override { release(); }
    LockAfterSend(const LockAfterSend&) = delete;
    LockAfterSend& operator=(const LockAfterSend&) = delete;

    void send(const smtp::SmtpAccount& account, const smtp::MailMessage& message,
              const smtp::WhileSending& whileSending) override
    {
        m_inner.send(account, message, whileSending);
        if (++m_sent == m_after)
            take();
    }
    void release()
    {
        if (m_read)
            sqlite3_finalize(m_read);
        m_read = nullptr;
        if (m_db && m_hold == Hold::WriteLock)
            sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
        if (m_db)
            sqlite3_close(m_db);
        m_db = nullptr;
    }
    bool holding() const { return m_db != nullptr; }

private:
    void take()
    {
        if (sqlite3_open_v2(m_mainDb.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << "cannot open " << m_mainDb.toStdString();
            return;
        }
        if (m_hold == Hold::WriteLock) {
            EXPECT_EQ(sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
            return;
        }
        sqlite3_prepare_v2(m_db, "SELECT name FROM sqlite_master", -1, &m_read, nullptr);
        EXPECT_EQ(sqlite3_step(m_read), SQLITE_ROW);
    }

    smtp::SmtpTransport& m_inner;
    QString m_mainDb;
    int m_after;
    Hold m_hold;
    int m_sent = 0;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_read = nullptr;
};

class MailFixture : public SessionFixture {
protected:
    void SetUp() override
    {
        db::Database db(session.MainDbFile);
        AddSampleOffice(db);
        db.exec(QStringLiteral("UPDATE System SET WertText = ? WHERE Feld = ?"), {QStringLiteral("smtp.example.org"), QStringLiteral("EmailHOST1")});
        db.exec(QStringLiteral("UPDATE System SET WertText = ? WHERE Feld = ?"), {QStringLiteral("mahnung.example.org"), QStringLiteral("EmailHOST2")});
        db.exec(QStringLiteral("UPDATE System SET WertText = ? WHERE Feld = ?"), {QStringLiteral("465"), QStringLiteral("EmailPORT2")});
        db.exec(QStringLiteral("UPDATE System SET WertText = ? WHERE Feld = ?"), {QStringLiteral("buero@sv-berger.example"), QStringLiteral("EmailSendBox1")});
        db.exec(QStringLiteral("INSERT INTO Kunden (KundenNr, Email_AST) VALUES (7, 'kunde@example.org')"));
        db.exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr, KundenNr, Status, Email_Versicherung, "
                               "EmailAdresse_RA) VALUES ('GA000042', 7, 3, 'schaden@versicherung.example', "
                               "'kanzlei@anwalt.example')"));
        session.ConnectDatabase();
        session.secrets.store = &store;
        session.CurrentUserName = QStringLiteral("Berger");
        core::StoreMailPassword(session, QStringLiteral("EmailPW1"), QStringLiteral("geheim-1"));
        core::StoreMailPassword(session, QStringLiteral("EmailPW2"), QStringLiteral("geheim-2"));
        session.table(zav::db::kReports).first();
        session.table(zav::db::kCustomers).first();
        session.clock = [] { return QDateTime(QDate(2026, 3, 9), QTime(10, 15, 0)); };
        // What a mail without an attachment carries, as the installation puts it beside the program.
        QFile sender(senderFile());
        ASSERT_TRUE(sender.open(QIODevice::WriteOnly));
        sender.write("Absenderangaben\n");
    }

    QString senderFile() const { return QDir(session.AppDir).filePath(QStringLiteral("Sender.txt")); }

    // Puts one mail into the form as a composer would, and posts it.
    void compose(const QString& an, const QString& cc = {}, const QString& attachment = {}, int kind = 0,
                 bool reminderMode = false)
    {
        db::Table& form = session.table(zav::db::kMailForm);
        if (form.hasCurrentRow())
            form.edit();
        else
            form.append();
        form.setValue(QStringLiteral("Von"), QStringLiteral("gutachten@sv-berger.example"));
        form.setValue(QStringLiteral("An"), an);
        form.setValue(QStringLiteral("CC"), cc);
        form.setValue(QStringLiteral("subject"), QStringLiteral("Gutachten GA000042 – Schaden vom 01.03.2026"));
        form.setValue(QStringLiteral("body"), QStringLiteral("Sehr geehrte Damen und Herren,\nanbei das Gutachten."));
        form.setValue(QStringLiteral("Attachment"), attachment);
        form.setValue(QStringLiteral("MailKind"), kind);
        form.setValue(QStringLiteral("ReminderMode"), reminderMode);
        form.post();
    }

    int count(const QString& sql)
    {
        QSqlQuery q = session.database().exec(sql);
        return q.next() ? q.value(0).toInt() : -1;
    }
    QVariant scalar(const QString& sql)
    {
        QSqlQuery q = session.database().exec(sql);
        return q.next() ? q.value(0) : QVariant();
    }

    FakeSecretStore store;
    FakeTransport transport;
};

}  // namespace zav::test
