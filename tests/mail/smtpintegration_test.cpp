// Sending through libcurl to a real SMTP server on 127.0.0.1 (aiosmtpd, run
// with the system's Python) that requires TLS and a login, with certificates
// made here.

#include "casefile/workshops.h"
#include "mail/mailcompose.h"
#include "mail/mailpage.h"
#include "mail/mailsend.h"
#include "mail/roundmail.h"
#include "mailfixture.h"
#include "platform/smtp/smtptransport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using zav::smtp::CurlSmtpTransport;
using zav::test::LockAfterSend;
using zav::smtp::SmtpError;
using zav::smtp::TlsMode;
using zav::ui::Answer;
using zav::ui::Buttons;
using zav::ui::Icon;

const QString kPython = QStringLiteral("/usr/bin/python3");
const QString kUser = QStringLiteral("gutachten@sv-berger.example");
const QString kPassword = QStringLiteral("Rost&Beule-2026");

// Returns true only when the program started, finished within 30 seconds, exited normally and
// returned 0. A program that cannot be started makes waitForFinished return false. Arguments go
// straight to the program without a shell. The working directory lets the relative file names in
// the openssl calls land in the certificate folder.
bool run(const QString& program, const QStringList& arguments, const QString& folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A test CA and two server certificates it signed: one for 127.0.0.1, one for another host.
struct Certificates {
    // The temporary folder and every key, request and certificate in it are deleted with this
    // object, which TearDownTestSuite destroys after the last test.
    QTemporaryDir dir;
    // Becomes false at the first failing openssl call or extension file write and stays false;
    // SetUp asserts on it before any test uses the files.
    bool made = false;
    QString ca() const { return dir.filePath(QStringLiteral("ca.pem")); }
    QString path(const QString& name) const { return dir.filePath(name); }

    Certificates()
    {
        const QString f = dir.path();
        // Shared key options for every openssl req call: a new P-256 elliptic-curve key, written
        // without a passphrase (-nodes) so the server script can load it unattended.
        const QStringList ec{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                             QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
        // Makes the self-signed CA, valid for two days, with the CA basic constraint and
        // keyCertSign so it may sign the server certificates below.
        made = run("openssl",
                   QStringList{"req", "-x509"} + ec
                       + QStringList{"-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=ZAV Test CA",
                                     "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                                     "keyUsage=critical,keyCertSign,cRLSign"},
                   f);
        const QPair<QString, QString> servers[] = {{"good", "subjectAltName=IP:127.0.0.1,DNS:localhost"},
                                                   {"other", "subjectAltName=DNS:mail.anderer-server.example"}};
        // Each signed certificate gets its own serial number: 2 for "good", then 3 for "other".
        int serial = 2;
        for (const auto& [name, san] : servers) {
            QFile ext(dir.filePath(name + ".ext"));
            // The chained && stops at the first failure, so later steps of this and the next
            // server are skipped once made is false. The extension file adds the subject
            // alternative name and the serverAuth usage when the request is signed with -extfile.
            made = made && ext.open(QIODevice::WriteOnly)
                   && ext.write((san + "\nextendedKeyUsage=serverAuth\n").toLatin1()) > 0;
            ext.close();
            // First a new key and a certificate request with the server's name as CN, then the CA
            // signs that request into name.pem.
            made = made
                   && run("openssl",
                          QStringList{"req", "-new"} + ec
                              + QStringList{"-keyout", name + ".key", "-out", name + ".csr", "-subj", "/CN=" + name},
                          f)
                   && run("openssl",
                          {"x509", "-req", "-in", name + ".csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-set_serial",
                           QString::number(serial++), "-days", "2", "-out", name + ".pem", "-extfile", name + ".ext"},
                          f);
        }
    }
};

// The server process; stops when its input is closed.
class SmtpServer {
public:
    // `refused`: recipients the server refuses, comma-separated.
    bool start(const Certificates& certs, const QString& name, const QString& mode, const QString& refused = {})
    {
        // The script gets the certificate and key, the folder where it writes each received mail
        // as n.json, the only credentials it accepts, the TLS or login mode, and the
        // comma-separated refused recipients (empty when none).
        m_server.setProgram(kPython);
        m_server.setArguments({QStringLiteral(ZAV_SMTP_SERVER_PY), certs.path(name + ".pem"), certs.path(name + ".key"),
                               m_out.path(), kUser, kPassword, mode, refused});
        // The script's standard error goes to the test output, while standard output stays
        // readable for the READY line below.
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_server.start();
        if (!m_server.waitForStarted(10000))
            return false;
        QElapsedTimer timer;
        timer.start();
        // Polls in 200 ms steps for up to 20 seconds until one whole line has arrived; if none
        // comes, the empty line fails the prefix check.
        while (!m_server.canReadLine() && timer.elapsed() < 20000)
            m_server.waitForReadyRead(200);
        const QByteArray line = m_server.readLine().trimmed();
        // The script announces its listening port as "READY <port>". mid(6) cuts exactly that
        // prefix, so "READY 40123" gives 40123. A non-numeric rest gives 0 and start() fails.
        if (!line.startsWith("READY "))
            return false;
        // Stays 0 when start() fails earlier, so tests only use the port after their ASSERT_TRUE
        // on start() has passed.
        port = line.mid(6).toInt();
        return port > 0;
    }
    ~SmtpServer()
    {
        // Closing standard input is the script's signal to stop. If it has not ended after 5
        // seconds it is killed, so a hung server cannot block the remaining tests.
        m_server.closeWriteChannel();
        if (!m_server.waitForFinished(5000)) {
            m_server.kill();
            m_server.waitForFinished(2000);
        }
    }
    // The n-th mail received (from 1), as the server's mail parser read it; empty when none came.
    QJsonObject mail(int n, int waitMs = 5000) const
    {
        // The script numbers the mails it receives from 1, one JSON file each.
        QFile file(QDir(m_out.path()).filePath(QString::number(n) + QStringLiteral(".json")));
        QElapsedTimer timer;
        timer.start();
        // The server may write the file shortly after the client's send has returned, so this
        // polls every 20 ms up to waitMs. If the file never appears, open fails and an empty
        // object comes back, which the tests assert against.
        while (!file.exists() && timer.elapsed() < waitMs)
            QThread::msleep(20);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }
    // Counts the mails written so far, without waiting. The tests use it to prove that nothing, or
    // exactly n mails, reached the server.
    int received() const { return QDir(m_out.path()).entryList({QStringLiteral("*.json")}, QDir::Files).size(); }

    int port = 0;

private:
    QProcess m_server;
    // The destructor body stops the process before the members are destroyed, so the script no
    // longer writes into this folder when it is removed.
    QTemporaryDir m_out;
};

// A port of 127.0.0.1 that nothing listens on: a connection to it is refused.
int freePort()
{
    // Binding with port 0 lets the kernel pick a free loopback port, which getsockname reads back.
    // The socket is closed without ever listening, so a connection to that port is refused. Any
    // failure returns 0, which the caller asserts against.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// Probes the same interpreter that runs the server script, so the skip decision matches what
// start() would meet.
bool aiosmtpdInstalled()
{
    QProcess probe;
    probe.start(kPython, {QStringLiteral("-c"), QStringLiteral("import aiosmtpd")});
    return probe.waitForFinished(20000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
}

class SmtpIntegrationTest : public zav::test::MailFixture {
protected:
    // Certificates are made once for the whole suite. Without aiosmtpd the pointer stays null, and
    // every test skips in SetUp instead of failing.
    static void SetUpTestSuite()
    {
        if (aiosmtpdInstalled())
            certs = new Certificates;
    }
    static void TearDownTestSuite()
    {
        delete certs;
        certs = nullptr;
    }

    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp, so MailFixture::SetUp does not run for a skipped test;
        // MailRunTest::SetUp checks IsSkipped for that reason.
        if (!certs)
            GTEST_SKIP() << "python3-aiosmtpd is not installed";
        ASSERT_TRUE(certs->made) << "openssl could not make the test certificates";
        MailFixture::SetUp();
    }

    // caFile makes libcurl trust exactly the test CA. The connect and total timeouts stop a test
    // from hanging on a silent server.
    CurlSmtpTransport::Options options() const
    {
        CurlSmtpTransport::Options o;
        o.caFile = certs->ca();
        o.connectTimeoutSeconds = 10;
        o.timeoutSeconds = 30;
        return o;
    }

    // Both mail accounts on the local server.
    void useServer(const SmtpServer& server, const QString& password) { usePort(server.port, password); }
    void usePort(int port, const QString& password)
    {
        for (const QString& n : {QStringLiteral("1"), QStringLiteral("2")}) {
            for (const auto& [feld, value] : {QPair<QString, QString>{"EmailHOST", "127.0.0.1"},
                                              QPair<QString, QString>{"EmailPORT", QString::number(port)},
                                              QPair<QString, QString>{"EmailUID", kUser}})
                session.database().exec("UPDATE System SET WertText = ? WHERE Feld = ?", {value, feld + n});
            zav::core::StoreMailPassword(session, QStringLiteral("EmailPW") + n, password);
        }
        session.system().reopen();
    }

    // Writes an attachment under the base's root and returns its path. The EXPECT lets the test go
    // on, so a failed write shows up later as a wrong attachment.
    QString file(const QString& name, const QByteArray& content)
    {
        const QString path = QDir(base.root()).filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }

    static Certificates* certs;
};

Certificates* SmtpIntegrationTest::certs = nullptr;

TEST_F(SmtpIntegrationTest, MailWithUmlautSubjectAndTwoAttachmentsArrivesIntact)
{
    SmtpServer server;
    ASSERT_TRUE(server.start(*certs, QStringLiteral("good"), QStringLiteral("starttls")));
    useServer(server, kPassword);
    QByteArray photo;
    // 3000 bytes that run through every byte value repeatedly, so the binary attachment must
    // survive base64 unchanged.
    for (int i = 0; i < 3000; ++i)
        photo.append(static_cast<char>(i % 256));
    // Holds bytes above 0x7F, a line of a single dot and a line starting with a dot, which SMTP
    // dot-stuffing must carry through untouched.
    const QByteArray pdf = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<<>>\nendobj\n.\r\n.leading dot\n";
    const QString pdfPath = file(QStringLiteral("Gutachten GA000042.pdf"), pdf);
    const QString photoPath = file(QStringLiteral("Schadenfoto Müller.jpg"), photo);
    // The attachment field lists the paths, each ended by ";\n", the form the send step reads.
    compose(QStringLiteral("schaden@versicherung.example"), QStringLiteral("kollege@sv-berger.example"),
            pdfPath + QStringLiteral(";\n") + photoPath + QStringLiteral(";\n"), 2);
    zav::db::Table& form = session.table(zav::db::kMailForm);
    form.edit();
    // A long subject with umlauts and a dash has to be encoded as header words and still arrive
    // equal to the stored value.
    form.setValue("subject", QStringLiteral("Schadengutachten Größe – Überführung nach Düsseldorf, Schadennummer "
                                            "4711/0815, Anspruchsteller Jürgen Weiß"));
    // The body also contains a line of a single dot, which would end the SMTP data early if it
    // were not escaped.
    form.setValue("body", QStringLiteral("Sehr geehrte Damen und Herren,\n\nanbei das Gutachten für Herrn Weiß.\n."
                                         "\nMit freundlichen Grüßen"));
    form.post();
    CurlSmtpTransport transport(options());

    // Returns 1 for the one mail sent.
    EXPECT_EQ(zav::mail::SendMailForm(session, transport), 1);

    const QJsonObject mail = server.mail(1);
    ASSERT_FALSE(mail.isEmpty());
    EXPECT_TRUE(mail["authenticated"].toBool());
    EXPECT_TRUE(mail["tls"].toBool());
    // The mail carries no Sender header, only From.
    EXPECT_FALSE(mail["has_sender"].toBool());
    EXPECT_EQ(mail["mail_from"].toString(), "gutachten@sv-berger.example");
    // The envelope has a third recipient that compose did not get; it also appears in Cc below.
    EXPECT_EQ(mail["rcpt_tos"].toArray(),
              (QJsonArray{"schaden@versicherung.example", "kollege@sv-berger.example", "buero@sv-berger.example"}));
    EXPECT_EQ(mail["to"].toString(), "schaden@versicherung.example");
    EXPECT_EQ(mail["cc"].toString(), "kollege@sv-berger.example, buero@sv-berger.example");
    EXPECT_EQ(mail["subject"].toString(), form.value("subject").toString());
    // The text travels with CRLF line ends, the mail's canonical form.
    EXPECT_EQ(mail["body"].toString().toStdString(),
              form.value("body").toString().replace("\n", "\r\n").toStdString());
    const QJsonArray attachments = mail["attachments"].toArray();
    ASSERT_EQ(attachments.size(), 2);
    EXPECT_EQ(attachments[0].toObject()["filename"].toString(), "Gutachten GA000042.pdf");
    EXPECT_EQ(QByteArray::fromBase64(attachments[0].toObject()["content"].toString().toLatin1()), pdf);
    EXPECT_EQ(attachments[1].toObject()["filename"].toString(), QStringLiteral("Schadenfoto Müller.jpg"));
    EXPECT_EQ(QByteArray::fromBase64(attachments[1].toObject()["content"].toString().toLatin1()), photo);
    // A successful send logs exactly one row for the case and sets the case status read below.
    EXPECT_EQ(count("SELECT COUNT(*) FROM EmailSent WHERE GANr = 'GA000042'"), 1);
    EXPECT_EQ(scalar("SELECT Status FROM gafelder1").toInt(), 7);
}

TEST_F(SmtpIntegrationTest, PaymentReminderComposedAndSentEndToEnd)
{
    SmtpServer server;
    ASSERT_TRUE(server.start(*certs, QStringLiteral("good"), QStringLiteral("starttls")));
    useServer(server, kPassword);
    const QString folder = QDir(base.root()).filePath(QStringLiteral("GA/GA000042"));
    QDir().mkpath(folder);
    const QByteArray pdf = "%PDF-1.4\n1 0 obj\n<<>>\nendobj\n";
    QFile f(QDir(folder).filePath(QStringLiteral("GA000042.pdf")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(pdf);
    f.close();
    // Only the folder, the insurance number and the claim are set, so the other fields in the
    // reminder subject arrive empty between their labels.
    session.table(zav::db::kReports).editRecord({{"InitialDir", folder}, {"Versicherungsnummer", "V-77"}, {"Forderung", 412.5}});
    ASSERT_TRUE(zav::mail::ComposePaymentReminder(session));
    CurlSmtpTransport transport(options());

    EXPECT_EQ(zav::mail::SendMailForm(session, transport), 1);

    const QJsonObject mail = server.mail(1);
    ASSERT_FALSE(mail.isEmpty());
    // The reminder goes out from a different mailbox than the one the account logs in with.
    EXPECT_EQ(mail["mail_from"].toString(), "buchhaltung@sv-berger.example");
    EXPECT_EQ(mail["to"].toString(), "kunde@example.org");
    EXPECT_EQ(mail["subject"].toString(),
              "Zahlungserinnerung - Vers.-Nr.:V-77, Schaden-Nr.:, GA-Nr.:GA000042, , vom , VN: , , , Kennzeichen VN:, "
              "AS: , Vers.:, ");
    const QJsonArray attachments = mail["attachments"].toArray();
    ASSERT_EQ(attachments.size(), 1);
    EXPECT_EQ(attachments[0].toObject()["filename"].toString(), "GA000042.pdf");
    EXPECT_EQ(QByteArray::fromBase64(attachments[0].toObject()["content"].toString().toLatin1()), pdf);
    // Only the headers of a plain MIME mail: no "Sender", no mailer's own.
    const QStringList allowed{"From", "To", "Cc", "Subject", "Date", "Message-ID", "MIME-Version", "Content-Type"};
    for (const auto& header : mail["headers"].toArray())
        EXPECT_TRUE(allowed.contains(header.toString(), Qt::CaseInsensitive)) << header.toString().toStdString();
    // Sending the reminder stamps the first reminder date with the session clock's date.
    EXPECT_EQ(scalar("SELECT Mahndatum1 FROM gafelder1").toDate(), QDate(2026, 3, 9));
}

// The server took a payment reminder, then another workstation keeps the log
// row, the reminder date and the history row from being stored: by its write
// lock, or by a read not ended (the commit waits for it). The user learns
// that the mail went out and what is missing, with no lock held, and a retry
// stores all three with the time of the send; a second click is a new send.
TEST_F(SmtpIntegrationTest, AReminderThatWentOutButWasNotStoredIsToldAndStoredOnRetry)
{
    SmtpServer server;
    ASSERT_TRUE(server.start(*certs, QStringLiteral("good"), QStringLiteral("starttls")));
    useServer(server, kPassword);
    // The database waits only 250 ms for a lock, so the write blocked by LockAfterSend fails
    // quickly instead of waiting.
    session.database().setBusyWaitMs(250);
    const QString question =
        QStringLiteral("Die Email an kunde@example.org ist versendet, konnte aber nicht gespeichert werden: Die "
                       "Datenbank wird gerade von einem anderen Arbeitsplatz beschrieben.\n\nNicht gespeichert sind "
                       "der Eintrag im Email-Protokoll, das Mahndatum (Mahndatum1) und der Eintrag im "
                       "Regulierungsverlauf.\n\nSoll das Speichern noch einmal versucht werden? Bei \"Nein\" bleibt "
                       "es ungespeichert. Ein erneutes Senden verschickt die Email noch einmal.");
    const QString caption = QStringLiteral("Email versendet, nicht gespeichert");
    // Both ways of blocking the commit are run through the same steps, one per loop pass.
    const LockAfterSend::Hold holds[] = {LockAfterSend::Hold::WriteLock, LockAfterSend::Hold::OpenRead};
    int received = 0;
    for (const LockAfterSend::Hold hold : holds) {
        SCOPED_TRACE(hold == LockAfterSend::Hold::WriteLock ? "write lock" : "open read");
        // Resets the log, history, prepared rows and reminder dates, then reopens the tables. The
        // second pass therefore starts from the same stored state, without cached values from the
        // first.
        session.database().exec(QStringLiteral("DELETE FROM EmailSent"));
        session.database().exec(QStringLiteral("DELETE FROM Regulierungsverlauf"));
        session.database().exec(QStringLiteral("DELETE FROM EmailSentTemp"));
        session.database().exec(QStringLiteral("UPDATE gafelder1 SET Mahndatum1 = NULL, Mahndatum2 = NULL"));
        session.table(zav::db::kReports).reopen();
        session.table(zav::db::kMailForm).reopen();
        // The time of the send; the retry must store this time, not the clock at the retry.
        session.clock = [] { return QDateTime(QDate(2026, 3, 9), QTime(10, 15, 0)); };
        compose(QStringLiteral("kunde@example.org"), {}, {}, 5, true);
        CurlSmtpTransport curl(options());
        // Wraps the real transport, which delivers the mail; after the send it holds the chosen
        // kind of lock on the main database file until release() is called.
        LockAfterSend transport(curl, session.MainDbFile, 1, hold);
        // The first dialog comes after the failed store. While it is shown, the mail is on the
        // server, nothing is stored, the form is back in Browse, and the clock moves forward to
        // prove the retry uses the send time. Answering Yes retries while the lock is still held,
        // so the same question follows.
        dialogs.expectMessage(question, caption, Buttons::YesNo, Answer::Yes, Icon::Warning)
            .meanwhile([&] {
                EXPECT_EQ(server.received(), received + 1);
                EXPECT_EQ(count("SELECT COUNT(*) FROM EmailSent"), 0);
                EXPECT_EQ(count("SELECT COUNT(*) FROM Regulierungsverlauf"), 0);
                EXPECT_EQ(scalar("SELECT Mahndatum1 FROM gafelder1").toString(), "");
                EXPECT_EQ(scalar("SELECT Datum FROM EmailSentTemp").toString(), "");
                // The components show what is stored.
                EXPECT_TRUE(session.table(zav::db::kReports).value("Mahndatum1").isNull());
                EXPECT_EQ(session.table(zav::db::kMailForm).state(), zav::db::Table::State::Browse);
                // Still locked: the retry fails and is asked about again. A retry stores the time of the send.
                session.clock = [] { return QDateTime(QDate(2026, 3, 10), QTime(7, 0, 0)); };
            });
        // The second Yes retries after the lock is released, so this attempt stores everything and
        // no further dialog follows.
        dialogs.expectMessage(question, caption, Buttons::YesNo, Answer::Yes, Icon::Warning).meanwhile([&] {
            transport.release();
        });
        EXPECT_EQ(zav::mail::SendMailForm(session, transport), 1);
        dialogs.verify();
        received += 1;
        EXPECT_EQ(server.received(), received);
        // The logged time equals the clock at the send, not the later clock set during the retry.
        EXPECT_EQ(count("SELECT COUNT(*) FROM EmailSent WHERE GANr = 'GA000042' AND Datum = '2026-03-09 10:15:00'"), 1);
        EXPECT_EQ(count("SELECT COUNT(*) FROM Regulierungsverlauf WHERE Ereignis = 'Email-Mahnschreiben per Email an "
                        "Kunden'"),
                  1);
        EXPECT_EQ(scalar("SELECT Mahndatum1 FROM gafelder1").toDate(), QDate(2026, 3, 9));

        // A second click sends and logs the same mail again and stamps the next level.
        session.clock = [] { return QDateTime(QDate(2026, 3, 16), QTime(8, 0, 0)); };
        EXPECT_EQ(zav::mail::SendMailForm(session, transport), 1);
        received += 1;
        EXPECT_EQ(server.received(), received);
        EXPECT_EQ(count("SELECT COUNT(*) FROM EmailSent"), 2);
        EXPECT_EQ(count("SELECT COUNT(*) FROM Regulierungsverlauf"), 2);
        EXPECT_EQ(scalar("SELECT Mahndatum2 FROM gafelder1").toDate(), QDate(2026, 3, 16));
    }
}

// Without network the server cannot be reached (the connection is refused):
// the round mail says each failure and how many greetings went out; once the
// server answers, the next run sends each greeting once, and the base holds
// one form row and one log row per greeting.
TEST_F(SmtpIntegrationTest, ARoundMailWithoutNetworkIsToldAndTheNextRunSendsEachGreetingOnce)
{
    session.database().exec(QStringLiteral("DELETE FROM Kunden"));
    session.database().exec(QStringLiteral("INSERT INTO Kunden (KundenNr, Email_AST, Nachname_Anspruchsteller_AST) "
                                           "VALUES (1, 'anna@example.org', 'Schmidt'), (2, 'bert@example.org', 'Kaiser')"));
    session.table(zav::db::kCustomers).reopen();
    // The round mail attaches this picture from the database folder; its content only needs to
    // exist.
    QFile picture(QDir(session.DbDir).filePath(QStringLiteral("HappyNewYear.jpg")));
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    picture.write("\xff\xd8\xff\xd9");
    picture.close();
    // Nothing listens on this port, so every send fails with a refused connection, as without
    // network.
    const int closedPort = freePort();
    ASSERT_GT(closedPort, 0);
    usePort(closedPort, kPassword);
    // Reports the LAN as connected, so the round mail tries each send and meets the refused
    // connection itself.
    struct : zav::mail::NetworkState {
        bool lanConnected() const override { return true; }
    } lan;
    zav::mail::RoundMailHooks hooks;
    hooks.network = &lan;
    // No pause between mails, so the test does not wait.
    hooks.pause = [](int) {};
    const QString caption = QStringLiteral("Rundmail Weihnachtsglückwünsche");
    const auto question = [&](const char* text) {
        dialogs.expectMessage(QString::fromUtf8(text), caption, Buttons::YesNo, Answer::Yes);
    };
    // The box starts with this text; the rest is libcurl's reason, which varies, hence
    // expectMessageStarting.
    const QString refused = QStringLiteral("Keine Verbindung zum Mailserver 127.0.0.1:%1 (").arg(closedPort);
    CurlSmtpTransport transport(options());

    // Expected order: the start question, an error box per customer with the continue question
    // between them, then the summary.
    question("Wollen Sie Weihnachtsglückwünsche an alle Kunden senden ?");
    dialogs.expectMessageStarting("Fehler beim Versenden der Nachricht\n\n" + refused, refused, Buttons::Ok,
                                  Answer::Ok, Icon::Error);
    question("Weitersenden senden ?");
    dialogs.expectMessageStarting("Fehler beim Versenden der Nachricht\n\n" + refused, refused, Buttons::Ok,
                                  Answer::Ok, Icon::Error);
    dialogs.expectMessage(QStringLiteral("Neujahrsgrüße versendet: 0, nicht versendet: 2.\n\nDie nicht versendeten "
                                         "Grüße bleiben gespeichert; der nächste Lauf der Rundmail versendet sie."),
                          caption, Buttons::Ok, Answer::Ok, Icon::Warning);
    EXPECT_EQ(zav::mail::RunRoundMail(session, transport, hooks).sent, 0);
    dialogs.verify();
    // Both greetings stay prepared with an empty date, which lets the next run send them.
    EXPECT_EQ(count("SELECT COUNT(*) FROM EmailSentTemp WHERE ifnull(Datum, '') = ''"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM EmailSent"), 0);

    SmtpServer server;
    ASSERT_TRUE(server.start(*certs, QStringLiteral("good"), QStringLiteral("starttls")));
    useServer(server, kPassword);
    // The first run sends the two waiting greetings. The second finds none unsent and sends 0,
    // proving each goes out once and no new prepared rows are added.
    for (const int expectSent : {2, 0}) {
        question("Wollen Sie Weihnachtsglückwünsche an alle Kunden senden ?");
        question("Weitersenden senden ?");
        dialogs.expectMessage(QStringLiteral("Neujahrsgrüße versendet: %1, nicht versendet: 0.").arg(expectSent),
                              caption, Buttons::Ok, Answer::Ok, Icon::Information);
        EXPECT_EQ(zav::mail::RunRoundMail(session, transport, hooks).sent, expectSent);
        dialogs.verify();
    }
    ASSERT_EQ(server.received(), 2);
    EXPECT_EQ(server.mail(1)["to"].toString(), "anna@example.org");
    EXPECT_EQ(server.mail(2)["to"].toString(), "bert@example.org");
    EXPECT_EQ(server.mail(1)["subject"].toString(), "Gesunden Start ins neue Jahr");
    EXPECT_EQ(count("SELECT COUNT(*) FROM EmailSentTemp"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM EmailSentTemp WHERE ifnull(Datum, '') = ''"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM EmailSent"), 2);
}

// Customers for the round mail and marked workshops for the rate inquiry, each
// with the given address, and the round mail's picture.
class MailRunTest : public SmtpIntegrationTest {
protected:
    void SetUp() override
    {
        SmtpIntegrationTest::SetUp();
        // A skipped base SetUp leaves the fixture unset, so nothing below may run then.
        if (IsSkipped())
            return;
        session.database().exec(QStringLiteral("DELETE FROM Kunden"));
        QFile picture(QDir(session.DbDir).filePath(QStringLiteral("HappyNewYear.jpg")));
        ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
        // The file is closed when the QFile goes out of scope at the end of SetUp.
        picture.write("\xff\xd8\xff\xd9");
    }

    void customers(const QStringList& addresses)
    {
        // Customer numbers run from 1 in the order given; only the address is set.
        for (int i = 0; i < addresses.size(); ++i)
            session.database().exec(QStringLiteral("INSERT INTO Kunden (KundenNr, Email_AST) VALUES (?, ?)"),
                                    {i + 1, addresses[i]});
        session.table(zav::db::kCustomers).reopen();
    }
    void markedWorkshops(const QStringList& addresses)
    {
        for (int i = 0; i < addresses.size(); ++i)
            session.database().exec(QStringLiteral("INSERT INTO Tbl_Werkstatt (ID, Firma, EmailAdresse, Mark) "
                                                   "VALUES (?, ?, ?, 1)"),
                                    {i + 1, QStringLiteral("Werkstatt %1").arg(i + 1), addresses[i]});
        // Opened after the inserts so the table sees the marked rows; a later call replaces the
        // earlier table.
        workshops = std::make_unique<zav::db::Table>(session.database(), QStringLiteral("Tbl_Werkstatt"));
        workshops->open();
    }
    void noSender()
    {
        // An empty EmailSendBox1 means no sender mailbox is set, the "Postfach Gutachten" named in
        // kNoSender.
        session.database().exec(QStringLiteral("UPDATE System SET WertText = '' WHERE Feld = 'EmailSendBox1'"));
        session.system().reopen();
    }
    zav::mail::RoundMailHooks hooks()
    {
        zav::mail::RoundMailHooks h;
        // Points at the fixture member lan, which lives as long as the test, so the hooks stay
        // valid for every run.
        h.network = &lan;
        h.pause = [](int) {};
        return h;
    }
    void expectRoundMailQuestion(const char* text)
    {
        dialogs.expectMessage(QString::fromUtf8(text), kRoundMail, Buttons::YesNo, Answer::Yes);
    }
    void expectInquiryQuestion()
    {
        // The inquiry question has no caption.
        dialogs.expectMessage(QStringLiteral("Wollen eine Anfrage der Stundenverrechnungssätze an alle markierten "
                                             "Werkstätten in der Tabelle Werkstatt durchführen ?"),
                              QString(), Buttons::YesNo, Answer::Yes);
    }
    // The box of a failed send, as the send step shows it.
    void expectSendError(const QString& reason)
    {
        // The reason appears twice: in the text after the fixed first line, and as the caption.
        dialogs.expectMessage(QStringLiteral("Fehler beim Versenden der Nachricht\n\n") + reason, reason, Buttons::Ok,
                              Answer::Ok, Icon::Error);
    }

    struct : zav::mail::NetworkState {
        bool lanConnected() const override { return true; }
    } lan;
    std::unique_ptr<zav::db::Table> workshops;
    const QString kRoundMail = QStringLiteral("Rundmail Weihnachtsglückwünsche");
    const QString kNoSender = QStringLiteral("Es wird keine Email versendet: Es ist kein Absender eingetragen. Tragen "
                                             "Sie ihn unter Konfiguration › Email-Account als \"Postfach Gutachten\" "
                                             "ein.");
};

// Without "Postfach Gutachten" no mail of a run could go out: the round mail
// to three customers and the inquiry to three workshops each say so once,
// before the first mail, and send (and prepare) nothing.
TEST_F(MailRunTest, WithoutASenderARunSaysSoOnceAndSendsNothing)
{
    SmtpServer server;
    ASSERT_TRUE(server.start(*certs, QStringLiteral("good"), QStringLiteral("starttls")));
    useServer(server, kPassword);
    noSender();
    customers({"anna@example.org", "bert@example.org", "carla@example.org"});
    markedWorkshops({"becker@example.org", "nolte@example.org", "yilmaz@example.org"});
    CurlSmtpTransport transport(options());

    expectRoundMailQuestion("Wollen Sie Weihnachtsglückwünsche an alle Kunden senden ?");
    dialogs.expectMessage(kNoSender, QString());
    // Only the start question is shown before the missing sender is reported once, and the run
    // ends there.
    const zav::mail::RoundMailResult result = zav::mail::RunRoundMail(session, transport, hooks());
    dialogs.verify();
    EXPECT_EQ(result.sent, 0);
    // Not even prepared rows are written, as the empty EmailSentTemp below confirms.
    EXPECT_EQ(result.prepared, 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM EmailSentTemp"), 0);

    zav::mail::MailPage page(session, dialogs, nullptr, &transport);
    expectInquiryQuestion();
    dialogs.expectMessage(kNoSender, QString());
    // The inquiry also shows the missing sender once and sends none of the three mails.
    EXPECT_EQ(zav::casefile::SendWorkshopRateInquiries(session, *workshops, page), 0);
    dialogs.verify();

    EXPECT_EQ(server.received(), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM EmailSent"), 0);
}

// A recipient the server refuses: the box names the address and what the
// server answered, the other mails of the run go out, and the round mail's
// summary names the refused address with the answer.
TEST_F(MailRunTest, ARefusedRecipientIsNamedWithTheServersAnswer)
{
    SmtpServer server;
    ASSERT_TRUE(server.start(*certs, QStringLiteral("good"), QStringLiteral("starttls"),
                             QStringLiteral("unbekannt@example.org")));
    useServer(server, kPassword);
    customers({"anna@example.org", "unbekannt@example.org", "carla@example.org"});
    markedWorkshops({"unbekannt@example.org", "nolte@example.org"});
    CurlSmtpTransport transport(options());
    // The server's own reply, which both the error box and the summary must quote in full.
    const QString answer =
        QStringLiteral("550 5.1.1 <unbekannt@example.org>: Recipient address rejected: User unknown");
    // The port and the server's answer are filled in this order.
    const QString refused = QStringLiteral("Der Mailserver 127.0.0.1:%1 hat die Nachricht an unbekannt@example.org "
                                           "nicht angenommen (%2).")
                                .arg(server.port)
                                .arg(answer);

    expectRoundMailQuestion("Wollen Sie Weihnachtsglückwünsche an alle Kunden senden ?");
    expectRoundMailQuestion("Weitersenden senden ?");
    expectSendError(refused);
    dialogs.expectMessage(QStringLiteral("Neujahrsgrüße versendet: 2, nicht versendet: 1.\n\nVom Mailserver nicht "
                                         "angenommen:\nunbekannt@example.org: ")
                              + answer
                              + QStringLiteral("\n\nDie nicht versendeten Grüße bleiben gespeichert; der nächste "
                                               "Lauf der Rundmail versendet sie."),
                          kRoundMail, Buttons::Ok, Answer::Ok, Icon::Warning);
    // The refused customer's box comes between the others; the run goes on and sends the remaining
    // two.
    EXPECT_EQ(zav::mail::RunRoundMail(session, transport, hooks()).sent, 2);
    dialogs.verify();
    ASSERT_EQ(server.received(), 2);
    EXPECT_EQ(server.mail(1)["to"].toString(), "anna@example.org");
    EXPECT_EQ(server.mail(2)["to"].toString(), "carla@example.org");

    zav::mail::MailPage page(session, dialogs, nullptr, &transport);
    expectInquiryQuestion();
    expectSendError(refused);
    // The refused first workshop shows the same box; the server then receives only the second
    // workshop's mail.
    EXPECT_EQ(zav::casefile::SendWorkshopRateInquiries(session, *workshops, page), 2);
    dialogs.verify();
    ASSERT_EQ(server.received(), 3);
    EXPECT_EQ(server.mail(3)["to"].toString(), "nolte@example.org");
    // The subject carries the workshop's ID from the table.
    EXPECT_EQ(server.mail(3)["subject"].toString(), QStringLiteral("Anfrage Stundenverrechnungssätze  ID:2"));
}

TEST_F(SmtpIntegrationTest, WrongPasswordIsAnErrorAndNothingIsLogged)
{
    SmtpServer server;
    ASSERT_TRUE(server.start(*certs, QStringLiteral("good"), QStringLiteral("starttls")));
    useServer(server, QStringLiteral("falsch"));
    compose(QStringLiteral("kunde@example.org"), {}, {}, 5, true);
    CurlSmtpTransport transport(options());
    const QString refused = QStringLiteral("Der Mailserver 127.0.0.1 hat die Anmeldung abgelehnt. Bitte prüfen Sie "
                                           "Benutzernamen und Passwort unter Email-Account.");
    dialogs.expectMessage(QStringLiteral("Fehler beim Versenden der Nachricht\n\n") + refused, refused, Buttons::Ok,
                          Answer::Ok, Icon::Error);

    // A refused login sends nothing and returns 0, after the error box.
    EXPECT_EQ(zav::mail::SendMailForm(session, transport), 0);

    dialogs.verify();
    // Nothing is stored: no log row, no history row and no reminder date.
    EXPECT_EQ(count("SELECT COUNT(*) FROM EmailSent"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Regulierungsverlauf"), 0);
    EXPECT_EQ(scalar("SELECT Mahndatum1 FROM gafelder1").toString(), "");
    EXPECT_EQ(server.received(), 0);
}

TEST_F(SmtpIntegrationTest, CertificateNotMatchingTheHostOrNotTrustedIsRefused)
{
    SmtpServer other;
    ASSERT_TRUE(other.start(*certs, QStringLiteral("other"), QStringLiteral("starttls")));
    SmtpServer good;
    ASSERT_TRUE(good.start(*certs, QStringLiteral("good"), QStringLiteral("starttls")));
    const zav::smtp::MailMessage message{kUser, {QStringLiteral("kunde@example.org")}, {}, "Test", "Text", {}};
    struct Case {
        int port;
        // Each case fails for one reason alone: the first has a trusted CA but a wrong name, the
        // second the right name but a CA the system does not know.
        QString caFile;  // empty: the system's CAs, which do not know the test CA
    } cases[] = {{other.port, certs->ca()}, {good.port, QString()}};
    for (const Case& c : cases) {
        CurlSmtpTransport::Options o = options();
        o.caFile = c.caFile;
        CurlSmtpTransport transport(o);
        try {
            transport.send({QStringLiteral("127.0.0.1"), c.port, TlsMode::StartTls, kUser, kPassword}, message, {});
            // Reached only when send returns without throwing, which neither case may do.
            ADD_FAILURE() << "sent to port " << c.port;
        } catch (const SmtpError& e) {
            EXPECT_EQ(e.kind(), SmtpError::Kind::Certificate) << e.message().toStdString();
            EXPECT_TRUE(e.message().startsWith("Das Zertifikat des Mailservers 127.0.0.1 ist nicht vertrauenswürdig "
                                               "oder gehört nicht zu diesem Namen; es wurde nichts gesendet"))
                << e.message().toStdString();
            // The error text must not contain the login password.
            EXPECT_FALSE(e.message().contains(kPassword));
        }
    }
    EXPECT_EQ(other.received(), 0);
    EXPECT_EQ(good.received(), 0);
}

TEST_F(SmtpIntegrationTest, ServerWithoutLoginGetsNoMessage)
{
    SmtpServer server;
    // In this mode the server offers no login, so the transport must refuse to send rather than
    // deliver unauthenticated.
    ASSERT_TRUE(server.start(*certs, QStringLiteral("good"), QStringLiteral("nologin")));
    CurlSmtpTransport transport(options());
    try {
        transport.send({QStringLiteral("127.0.0.1"), server.port, TlsMode::StartTls, kUser, kPassword},
                       {kUser, {QStringLiteral("kunde@example.org")}, {}, "Test", "Text", {}}, {});
        ADD_FAILURE() << "sent without a login";
    } catch (const SmtpError& e) {
        EXPECT_EQ(e.kind(), SmtpError::Kind::Login);
        EXPECT_EQ(e.message().toStdString(), "Der Mailserver 127.0.0.1 bietet keine Anmeldung an; ohne Anmeldung wird nicht "
                               "gesendet.");
    }
    EXPECT_EQ(server.received(), 0);
}

TEST_F(SmtpIntegrationTest, ImplicitTlsDeliversToo)
{
    SmtpServer server;
    ASSERT_TRUE(server.start(*certs, QStringLiteral("good"), QStringLiteral("implicit")));
    CurlSmtpTransport transport(options());
    int calls = 0;
    // The progress callback counts its calls; at least one proves the transport reports while
    // sending.
    transport.send({QStringLiteral("127.0.0.1"), server.port, TlsMode::Implicit, kUser, kPassword},
                   {kUser, {QStringLiteral("kunde@example.org")}, {}, QStringLiteral("Grüße"), "Text", {}},
                   [&](int) { ++calls; });
    const QJsonObject mail = server.mail(1);
    EXPECT_EQ(mail["subject"].toString(), QStringLiteral("Grüße"));
    EXPECT_TRUE(mail["authenticated"].toBool());
    EXPECT_GE(calls, 1);
}

// A server refuses a header line of more than 1000 characters ("500 Line too
// long"); a long subject arrives whole, folded or as encoded words.
TEST_F(SmtpIntegrationTest, LongSubjectsArriveWhole)
{
    SmtpServer server;
    ASSERT_TRUE(server.start(*certs, QStringLiteral("good"), QStringLiteral("implicit")));
    CurlSmtpTransport transport(options());
    QString plain;
    // Repeats the phrase until there are at least 1210 characters, then cuts to 1210 and trims the
    // trailing space; the result is longer than the 1000-character line limit but can be folded at
    // spaces.
    while (plain.size() < 1210)
        plain += QStringLiteral("Schadennummer 4711/0815 Anspruchsteller Weiss ");
    plain.truncate(1210);
    plain = plain.trimmed();
    // The second subject holds a 1100-character word without spaces, so it cannot be folded at
    // whitespace and must be split into encoded words.
    const QString subjects[] = {plain, QStringLiteral("Akte ") + QString(1100, u'x') + QStringLiteral(" Ende")};
    int n = 0;
    for (const QString& subject : subjects) {
        transport.send({QStringLiteral("127.0.0.1"), server.port, TlsMode::Implicit, kUser, kPassword},
                       {kUser, {QStringLiteral("kunde@example.org")}, {}, subject, "Text", {}}, [](int) {});
        // Each send produces the next numbered mail, so n follows the subjects in order.
        const QJsonObject mail = server.mail(++n);
        EXPECT_EQ(mail["subject"].toString(), subject);
    }
}

}  // namespace
