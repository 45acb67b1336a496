/*
 * Tests RunRoundMail, which sends a greeting to each customer with a usable address and records
 * each greeting as a draft in EmailSentTemp and, once sent and stored, in EmailSent. Each test
 * queues the dialogs it expects in order: the start question, a missing-picture note, the go-on
 * question, any send errors, then the closing summary. It then runs the round mail and checks the
 * recipients the transport saw and the rows written. A draft whose Datum is empty counts as
 * unsent, and a later run sends it without writing another. The fixture feeds a switchable network
 * state and a recording pause through hooks. The last test runs two workstation programs against
 * one database at once.
 */
#include "mail/roundmail.h"
#include "mailfixture.h"
#include "support/twoprograms.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

using zav::mail::RunRoundMail;
using zav::ui::Answer;
using zav::ui::Buttons;

const QString kCaption = QStringLiteral("Rundmail Weihnachtsglückwünsche");
const QString kStart = QStringLiteral("Wollen Sie Weihnachtsglückwünsche an alle Kunden senden ?");
const QString kGoOn = QStringLiteral("Weitersenden senden ?");
// Added to the closing message only when at least one greeting stayed unsent.
const QString kLeftForLater = QStringLiteral(
    "\n\nDie nicht versendeten Grüße bleiben gespeichert; der nächste Lauf der Rundmail versendet sie.");

// The closing message of a run.
void expectSummary(zav::test::ScriptedDialogs& dialogs, int sent, int notSent, const QString& more = {})
{
    // For example, sent 2 and notSent 1 gives the counts text, then more, then kLeftForLater, with
    // a warning icon. notSent 0 adds no trailer and uses the information icon.
    dialogs.expectMessage(QStringLiteral("Neujahrsgrüße versendet: %1, nicht versendet: %2.").arg(sent).arg(notSent)
                              + more + (notSent > 0 ? kLeftForLater : QString()),
                          kCaption, Buttons::Ok, Answer::Ok,
                          notSent > 0 ? zav::ui::Icon::Warning : zav::ui::Icon::Information);
}

// The run reads LAN state through hooks.network. Tests set up to false to send nothing and to true
// to let a later run resume.
struct FixedNetwork : zav::mail::NetworkState {
    bool up = true;
    bool lanConnected() const override { return up; }
};

class RoundMailTest : public zav::test::MailFixture {
protected:
    void SetUp() override
    {
        MailFixture::SetUp();
        // Clears customers so only the seven rows below exist; expected send order follows
        // KundenNr.
        session.database().exec(QStringLiteral("DELETE FROM Kunden"));
        // Usable, usable, the same address again, "@" first, no "@", empty, one character before "@".
        session.database().exec(QStringLiteral(
            "INSERT INTO Kunden (KundenNr, Email_AST, Anrede_Anspruchsteller_AST, Vorname_Anspruchsteller_AST, "
            "Nachname_Anspruchsteller_AST) VALUES "
            "(1, 'anna@example.org', 'Frau', 'Anna', 'Schmidt'), (2, 'bert@example.org', 'Herr', 'Bert', 'Kaiser'), "
            "(3, 'ANNA@example.org', 'Frau', 'Anna', 'Schmidt-Lenz'), (4, '@example.org', '', '', ''), "
            "(5, 'keine-adresse', '', '', ''), (6, '', '', '', ''), (7, 'c@example.org', 'Herr', 'C', 'Ce')"));
        // Reopened so the run sees the inserted rows rather than an earlier snapshot.
        session.table(zav::db::kCustomers).reopen();
        // The body template fills placeholders from customer fields. <<GutachtenNr>> comes out
        // empty, giving "Liebe(r) Frau Schmidt ()" for customer 1.
        session.database().exec(QStringLiteral("UPDATE System SET WertMemo = ? WHERE Feld = 'MailToCustomerHPN'"),
                                {QStringLiteral("Liebe(r) <<Anrede_Anspruchsteller_AST>> <<Nachname_Anspruchsteller_AST>>"
                                                " (<<GutachtenNr>>)")});
        // The run attaches this file from DbDir. Tests delete it to get the missing-picture
        // message.
        QFile picture(QDir(session.DbDir).filePath("HappyNewYear.jpg"));
        ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
        picture.write("\xff\xd8\xff\xd9");
        // Pauses are recorded instead of waited, so a test can check one 3000 ms pause per sent
        // greeting without delay.
        hooks.network = &network;
        hooks.pause = [this](int ms) { pauses << ms; };
    }

    // Recipients in send order. Each message.to is a list and is appended whole.
    QStringList sentTo() const
    {
        QStringList to;
        for (const auto& s : transport.sent)
            to << s.message.to;
        return to;
    }

    // With the network back, a run sends the three greetings an earlier run
    // left unsent; `missing`, when given, is said after the first question.
    void resumeThree(const QString& missing = {})
    {
        // Queues the start question, the optional note, the go-on question and a 3-sent summary.
        // It then expects the run to resume exactly three drafts.
        network.up = true;
        dialogs.expectMessage(kStart, kCaption, Buttons::YesNo, Answer::Yes);
        if (!missing.isEmpty())
            dialogs.expectMessage(missing, kCaption);
        dialogs.expectMessage(kGoOn, kCaption, Buttons::YesNo, Answer::Yes);
        expectSummary(dialogs, 3, 0);
        EXPECT_EQ(RunRoundMail(session, transport, hooks).resumed, 3);
        dialogs.verify();
    }

    // Shared with hooks.network, so a test changes the network seen by the next run.
    FixedNetwork network;
    zav::mail::RoundMailHooks hooks;
    QVector<int> pauses;
};

TEST_F(RoundMailTest, GreetsEachUsableAddressOnceWithoutAnyReport)
{
    dialogs.expectMessage(kStart, kCaption, Buttons::YesNo, Answer::Yes);
    dialogs.expectMessage(kGoOn, kCaption, Buttons::YesNo, Answer::Yes);
    expectSummary(dialogs, 3, 0);
    const auto result = RunRoundMail(session, transport, hooks);
    // Three of seven are prepared. Customer 3 repeats customer 1's address in other case and is
    // skipped, which shows addresses are compared ignoring case. Customers 4, 5 and 6 fail the
    // address check.
    EXPECT_EQ(result.prepared, 3);
    EXPECT_EQ(result.sent, 3);
    EXPECT_EQ(sentTo(), (QStringList{"anna@example.org", "bert@example.org", "c@example.org"}));
    // One pause after each sent greeting, none otherwise.
    EXPECT_EQ(pauses, (QVector<int>{3000, 3000, 3000}));
    ASSERT_FALSE(transport.sent.isEmpty());
    const auto& first = transport.sent[0].message;
    EXPECT_EQ(first.subject, "Gesunden Start ins neue Jahr");
    EXPECT_EQ(first.body, "Liebe(r) Frau Schmidt ()");
    EXPECT_EQ(first.attachments, QStringList{QDir(session.DbDir).filePath("HappyNewYear.jpg")});
    // The account host comes from the mail settings of the fixture.
    EXPECT_EQ(transport.sent[0].account.host, "smtp.example.org");
    // Nothing about the current report GA000042.
    EXPECT_EQ(count("SELECT count(*) FROM EmailSent WHERE GANr <> ''"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM EmailSent"), 3);
    // The run writes no progress entries.
    EXPECT_EQ(count("SELECT count(*) FROM Regulierungsverlauf"), 0);
    EXPECT_EQ(scalar("SELECT Status FROM gafelder1").toInt(), 3);

    // A second run finds every greeting.
    transport.sent.clear();
    dialogs.expectMessage(kStart, kCaption, Buttons::YesNo, Answer::Yes);
    dialogs.expectMessage(kGoOn, kCaption, Buttons::YesNo, Answer::Yes);
    expectSummary(dialogs, 0, 0);
    // Every customer already has a greeting, so nothing is prepared, sent or left unsent.
    EXPECT_EQ(RunRoundMail(session, transport, hooks).prepared, 0);
    EXPECT_TRUE(transport.sent.isEmpty());
    dialogs.verify();
}

// A greeting that went out while another workstation held the write lock: the
// question names every address greeted in the run; a No ends the run.
TEST_F(RoundMailTest, AGreetingNotStoredNamesTheAddressesSentAndANoEndsTheRun)
{
    // A short busy wait makes storing fail quickly while the other connection holds the lock.
    session.database().setBusyWaitMs(200);
    // Wraps the transport. After its second send it takes a write lock on the main database file
    // and holds it until release.
    zav::test::LockAfterSend locking(transport, session.MainDbFile, 2, zav::test::LockAfterSend::Hold::WriteLock);
    dialogs.expectMessage(kStart, kCaption, Buttons::YesNo, Answer::Yes);
    dialogs.expectMessage(kGoOn, kCaption, Buttons::YesNo, Answer::Yes);
    // While this question is shown the lock is still held, which meanwhile checks. It names both
    // addresses sent so far, and answering No stops before customer C.
    dialogs
        .expectMessage(QStringLiteral("Die Email an bert@example.org ist versendet, konnte aber nicht gespeichert "
                                      "werden: Die Datenbank wird gerade von einem anderen Arbeitsplatz beschrieben."
                                      "\n\nNicht gespeichert ist der Eintrag im Email-Protokoll.\n\nIn diesem "
                                      "Durchgang versendet an: anna@example.org, bert@example.org.\n\nSoll das "
                                      "Speichern noch einmal versucht werden? Bei \"Nein\" bleibt es ungespeichert, "
                                      "und es werden keine weiteren Emails versendet. Ein erneutes Senden verschickt "
                                      "die Email noch einmal."),
                       QStringLiteral("Email versendet, nicht gespeichert"), Buttons::YesNo, Answer::No,
                       zav::ui::Icon::Warning)
        .meanwhile([&] { EXPECT_TRUE(locking.holding()); });
    // Bert counts as sent though not stored; C counts as not sent.
    expectSummary(dialogs, 2, 1);

    const auto result = RunRoundMail(session, locking, hooks);

    dialogs.verify();
    // Released only after the run, so no retry could have succeeded.
    locking.release();
    EXPECT_EQ(result.sent, 2);
    EXPECT_EQ(sentTo(), (QStringList{"anna@example.org", "bert@example.org"}));
    // Only Anna's greeting reached the log; Bert's did not.
    EXPECT_EQ(count("SELECT count(*) FROM EmailSent"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM EmailSent WHERE An = 'anna@example.org'"), 1);
    // Bert's greeting keeps the time it was sent in the form, so no later run greets him twice; C's was not sent.
    EXPECT_EQ(scalar("SELECT Datum FROM EmailSentTemp WHERE An = 'bert@example.org'").toString(),
              "2026-03-09 10:15:00");
    // With the lock gone, the next run sends only C; Bert is not greeted twice.
    transport.sent.clear();
    dialogs.expectMessage(kStart, kCaption, Buttons::YesNo, Answer::Yes);
    dialogs.expectMessage(kGoOn, kCaption, Buttons::YesNo, Answer::Yes);
    expectSummary(dialogs, 1, 0);
    RunRoundMail(session, transport, hooks);
    dialogs.verify();
    EXPECT_EQ(sentTo(), QStringList{"c@example.org"});
}

TEST_F(RoundMailTest, PromptSequences)
{
    // No at the start: nothing.
    dialogs.expectMessage(kStart, kCaption, Buttons::YesNo, Answer::No);
    // A No at the start prepares nothing and shows no summary.
    EXPECT_EQ(RunRoundMail(session, transport, hooks).prepared, 0);
    // No after the first customer: only that one.
    dialogs.expectMessage(kStart, kCaption, Buttons::YesNo, Answer::Yes);
    // The go-on question follows the first customer, so a No sends Anna's greeting and stops.
    dialogs.expectMessage(kGoOn, kCaption, Buttons::YesNo, Answer::No);
    expectSummary(dialogs, 1, 0);
    EXPECT_EQ(RunRoundMail(session, transport, hooks).sent, 1);
    EXPECT_EQ(sentTo(), QStringList{"anna@example.org"});
    // A skipped first customer is asked about too.
    session.table(zav::db::kCustomers).setSort("KundenNr DESC");
    session.table(zav::db::kCustomers).reopen();
    session.database().exec(QStringLiteral("UPDATE Kunden SET Email_AST = '' WHERE KundenNr = 7"));
    session.table(zav::db::kCustomers).reopen();
    dialogs.expectMessage(kStart, kCaption, Buttons::YesNo, Answer::Yes);
    dialogs.expectMessage(kGoOn, kCaption, Buttons::YesNo, Answer::No);
    expectSummary(dialogs, 0, 0);
    EXPECT_EQ(RunRoundMail(session, transport, hooks).prepared, 0);
    dialogs.verify();
}

// Without network nothing is sent and the run says so; a later run with
// network sends each greeting left unsent, once, without writing another.
TEST_F(RoundMailTest, WithoutNetworkNothingIsSentAndALaterRunSendsTheGreetingsOnce)
{
    // With the LAN down every greeting is drafted but none sent.
    network.up = false;
    dialogs.expectMessage(kStart, kCaption, Buttons::YesNo, Answer::Yes);
    dialogs.expectMessage(kGoOn, kCaption, Buttons::YesNo, Answer::Yes);
    expectSummary(dialogs, 0, 3, QStringLiteral("\n\nDer Computer hat keine Netzwerkverbindung (LAN)."));
    const auto result = RunRoundMail(session, transport, hooks);
    dialogs.verify();
    EXPECT_EQ(result.prepared, 3);
    EXPECT_EQ(result.sent, 0);
    EXPECT_EQ(result.notSent, 3);
    EXPECT_TRUE(transport.sent.isEmpty());
    // Nothing sent, so no pause.
    EXPECT_TRUE(pauses.isEmpty());
    // Three unsent drafts with the greeting subject and MailKind 1.
    EXPECT_EQ(count("SELECT count(*) FROM EmailSentTemp WHERE subject = 'Gesunden Start ins neue Jahr' AND "
                    "(Datum IS NULL OR Datum = '') AND MailKind = 1"),
              3);

    network.up = true;
    dialogs.expectMessage(kStart, kCaption, Buttons::YesNo, Answer::Yes);
    dialogs.expectMessage(kGoOn, kCaption, Buttons::YesNo, Answer::Yes);
    expectSummary(dialogs, 3, 0);
    const auto later = RunRoundMail(session, transport, hooks);
    dialogs.verify();
    // The second run makes no new drafts: all three come from the first run's drafts.
    EXPECT_EQ(later.prepared, 0);
    EXPECT_EQ(later.resumed, 3);
    EXPECT_EQ(sentTo(), (QStringList{"anna@example.org", "bert@example.org", "c@example.org"}));
    // The resumed draft keeps the body written by the first run.
    EXPECT_EQ(transport.sent[0].message.body, "Liebe(r) Frau Schmidt ()");
    // Still three drafts, now three log entries: each greeting sent once.
    EXPECT_EQ(count("SELECT count(*) FROM EmailSentTemp"), 3);
    EXPECT_EQ(count("SELECT count(*) FROM EmailSent"), 3);

    // Sent once: a third run finds every greeting sent.
    transport.sent.clear();
    dialogs.expectMessage(kStart, kCaption, Buttons::YesNo, Answer::Yes);
    dialogs.expectMessage(kGoOn, kCaption, Buttons::YesNo, Answer::Yes);
    expectSummary(dialogs, 0, 0);
    RunRoundMail(session, transport, hooks);
    dialogs.verify();
    EXPECT_TRUE(transport.sent.isEmpty());
}

// A greeting the server refused is said by the send step, counted as not sent
// and sent by the next run.
TEST_F(RoundMailTest, AFailedSendLeavesTheGreetingForTheNextRun)
{
    const QString refused = QStringLiteral("Keine Verbindung zum Mailserver smtp.example.org.");
    // Every send fails with a connect error until reset.
    transport.failWith = zav::smtp::SmtpError(zav::smtp::SmtpError::Kind::Connect, refused);
    dialogs.expectMessage(kStart, kCaption, Buttons::YesNo, Answer::Yes);
    // The first error appears before the go-on question, since that question follows the first
    // customer's send attempt.
    dialogs.expectMessage("Fehler beim Versenden der Nachricht\n\n" + refused, refused, Buttons::Ok, Answer::Ok,
                          zav::ui::Icon::Error);
    dialogs.expectMessage(kGoOn, kCaption, Buttons::YesNo, Answer::Yes);
    for (int i = 0; i < 2; ++i)
        dialogs.expectMessage("Fehler beim Versenden der Nachricht\n\n" + refused, refused, Buttons::Ok, Answer::Ok,
                              zav::ui::Icon::Error);
    // Each failure counts as not sent and leaves its draft unsent.
    expectSummary(dialogs, 0, 3);
    EXPECT_EQ(RunRoundMail(session, transport, hooks).notSent, 3);
    dialogs.verify();
    // All three drafts still lack a send time and nothing was logged.
    EXPECT_EQ(count("SELECT count(*) FROM EmailSentTemp WHERE Datum IS NULL OR Datum = ''"), 3);
    EXPECT_EQ(count("SELECT count(*) FROM EmailSent"), 0);

    // With sending working again, the next run sends the three drafts and adds no draft.
    transport.failWith.reset();
    dialogs.expectMessage(kStart, kCaption, Buttons::YesNo, Answer::Yes);
    dialogs.expectMessage(kGoOn, kCaption, Buttons::YesNo, Answer::Yes);
    expectSummary(dialogs, 3, 0);
    EXPECT_EQ(RunRoundMail(session, transport, hooks).sent, 3);
    dialogs.verify();
    EXPECT_EQ(count("SELECT count(*) FROM EmailSentTemp"), 3);
}

// Greetings an earlier run left unsent go out from the sender this run
// checked, as a new greeting would: one written while the office had another
// mailbox, or none (a draft of an older program), never meets a box per mail.
TEST_F(RoundMailTest, DraftsOfAnEarlierRunGoFromTheSenderThisRunChecked)
{
    network.up = false;
    dialogs.expectMessage(kStart, kCaption, Buttons::YesNo, Answer::Yes);
    dialogs.expectMessage(kGoOn, kCaption, Buttons::YesNo, Answer::Yes);
    expectSummary(dialogs, 0, 3, QStringLiteral("\n\nDer Computer hat keine Netzwerkverbindung (LAN)."));
    RunRoundMail(session, transport, hooks);
    dialogs.verify();
    // Bert's draft loses its sender, as a draft from an older program would have.
    session.database().exec(QStringLiteral("UPDATE EmailSentTemp SET Von = '' WHERE An = 'bert@example.org'"));
    // The office mailbox changes between runs.
    session.database().exec(QStringLiteral("UPDATE System SET WertText = 'neu@sv-berger.example' WHERE Feld = "
                                           "'EmailSendBox1'"));
    // Reopened so the resuming run reads the new sender setting.
    session.system().reopen();

    resumeThree();
    ASSERT_EQ(transport.sent.size(), 3);
    // All three go out from the new mailbox, including Bert's draft with no sender and the two
    // with the old one.
    for (const auto& sent : transport.sent)
        EXPECT_EQ(sent.message.from, "neu@sv-berger.example") << sent.message.to.join(", ").toStdString();
}

TEST_F(RoundMailTest, CancelLeavesTheRestDraftedAndAMissingPictureIsSaidOnce)
{
    // Without the picture the run says so once, before the go-on question.
    QFile::remove(QDir(session.DbDir).filePath("HappyNewYear.jpg"));
    // Cancel is reported once two greetings went out, so C's stays drafted.
    hooks.cancelled = [this] { return transport.sent.size() >= 2; };
    dialogs.expectMessage(kStart, kCaption, Buttons::YesNo, Answer::Yes);
    dialogs.expectMessage("Die Datei " + QDir(session.DbDir).filePath("HappyNewYear.jpg")
                              + " gibt es nicht. Die Grüße werden ohne dieses Bild versendet.",
                          kCaption);
    dialogs.expectMessage(kGoOn, kCaption, Buttons::YesNo, Answer::Yes);
    // Two sent, one left for later.
    expectSummary(dialogs, 2, 1);
    const auto result = RunRoundMail(session, transport, hooks);
    EXPECT_EQ(result.prepared, 3);
    EXPECT_EQ(result.sent, 2);
    ASSERT_EQ(transport.sent.size(), 2);
    // Without the picture a greeting carries what every mail without an attachment does.
    EXPECT_EQ(transport.sent[0].message.attachments, QStringList{senderFile()});
    // C's draft remains without a send time.
    EXPECT_EQ(count("SELECT count(*) FROM EmailSentTemp WHERE An = 'c@example.org' AND (Datum IS NULL OR Datum = '')"),
              1);
    dialogs.verify();
}

// A greeting left unsent by an earlier run goes out with what this run gives
// a new one: the picture once it is there, what every mail without an
// attachment carries once it is gone.
TEST_F(RoundMailTest, AGreetingLeftUnsentTakesTheAttachmentOfTheRunThatSendsIt)
{
    const QString picture = QDir(session.DbDir).filePath("HappyNewYear.jpg");
    const QString missing = "Die Datei " + picture + " gibt es nicht. Die Grüße werden ohne dieses Bild versendet.";
    // pictureFirst says whether the picture exists on the first, offline run. sentWith is what the
    // resumed greetings must carry.
    const struct {
        const char* what;
        bool pictureFirst;
        QStringList sentWith;
    } cases[] = {
        {"picture added", false, {picture}},
        {"picture removed", true, {senderFile()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Drafts and log are cleared and the mail form reopened, so each case starts with no
        // greeting recorded.
        session.database().exec("DELETE FROM EmailSentTemp");
        session.database().exec("DELETE FROM EmailSent");
        session.table(zav::db::kMailForm).reopen();
        transport.sent.clear();
        // Removes the picture, then writes it again only when there is true.
        auto pictureThere = [&](bool there) {
            QFile::remove(picture);
            if (there) {
                QFile file(picture);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write("\xff\xd8\xff\xd9");
            }
        };

        pictureThere(c.pictureFirst);
        network.up = false;
        dialogs.expectMessage(kStart, kCaption, Buttons::YesNo, Answer::Yes);
        // The missing-picture note comes only in a run where the picture is absent.
        if (!c.pictureFirst)
            dialogs.expectMessage(missing, kCaption);
        dialogs.expectMessage(kGoOn, kCaption, Buttons::YesNo, Answer::Yes);
        expectSummary(dialogs, 0, 3, QStringLiteral("\n\nDer Computer hat keine Netzwerkverbindung (LAN)."));
        RunRoundMail(session, transport, hooks);
        dialogs.verify();

        pictureThere(!c.pictureFirst);
        // The resuming run shows the note when it finds the picture gone, and its attachment wins
        // over the one the drafting run had.
        resumeThree(c.pictureFirst ? missing : QString());
        ASSERT_EQ(transport.sent.size(), 3);
        for (const auto& sent : transport.sent)
            EXPECT_EQ(sent.message.attachments, c.sentWith) << sent.message.to.join(", ").toStdString();
    }
}

TEST(GreetableAddressTest, Cases)
{
    const struct {
        const char* address;
        bool usable;
    } cases[] = {{"a@b.de", true}, {"@b.de", false}, {"ab.de", false}, {"", false}, {"ab@", true}};
    for (const auto& c : cases)
        EXPECT_EQ(zav::mail::GreetableAddress(QString::fromLatin1(c.address)), c.usable) << c.address;
}

// Two workstations start the round mail at once: each greeting is written
// once and sent once, by one of them, and logged once.
TEST(RoundMailTwoWorkstationsTest, BothAtOnceGreetEachAddressOnce)
{
    // Enough customers that both workstations overlap while sending.
    constexpr int kCustomers = 80;
    zav::test::TempBase base;
    {
        zav::db::Database db(base.mainDb());
        // One transaction, so all customers and settings are committed before either workstation
        // starts.
        zav::db::Transaction transaction(db);
        for (int i = 1; i <= kCustomers; ++i)
            db.exec(QStringLiteral("INSERT INTO Kunden (KundenNr, Email_AST) VALUES (?, ?)"),
                    {i, QStringLiteral("kunde%1@example.org").arg(i)});
        // Host, login and send box, the mail settings the workstation program needs to send.
        for (const auto& [feld, value] : {QPair<QString, QString>{"EmailHOST1", "smtp.example.org"},
                                          QPair<QString, QString>{"EmailUID1", "buero@example.org"},
                                          QPair<QString, QString>{"EmailSendBox1", "buero@example.org"}})
            db.exec(QStringLiteral("UPDATE System SET WertText = ? WHERE Feld = ?"), {value, feld});
        transaction.commit();
    }
    // The picture sits beside the main database, where the run looks for it.
    QFile picture(QDir(QFileInfo(base.mainDb()).absolutePath()).filePath("HappyNewYear.jpg"));
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    picture.write("\xff\xd8\xff\xd9");
    picture.close();

    // Starts the workstation program twice with the same database path and returns each one's
    // output lines.
    const auto lines = zav::test::RunTwoAtOnce(QStringLiteral(ZAV_ROUNDMAIL_WORKSTATION_EXE), {base.mainDb()},
                                               {base.mainDb()});
    QStringList sent;
    for (const auto& each : lines) {
        // Both programs must print output.
        ASSERT_FALSE(each.isEmpty());
        // Each "sent " line names one address the process sent to; mid(5) drops the prefix.
        for (const QByteArray& line : each)
            if (line.startsWith("sent "))
                sent << QString::fromUtf8(line.mid(5));
    }
    // Together the two processes sent 80 greetings to 80 distinct addresses, so none went out
    // twice.
    EXPECT_EQ(sent.size(), kCustomers);
    EXPECT_EQ(QSet<QString>(sent.cbegin(), sent.cend()).size(), kCustomers);
    zav::db::Database db(base.mainDb());
    // Drafts and log each hold one row per customer, with no address twice.
    for (const char* table : {"EmailSentTemp", "EmailSent"}) {
        QSqlQuery q = db.exec(QStringLiteral("SELECT count(*), count(DISTINCT An) FROM %1").arg(table));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), kCustomers) << table;
        EXPECT_EQ(q.value(1).toInt(), kCustomers) << table;
    }
}

}  // namespace
