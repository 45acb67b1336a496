#include "mail/roundmail.h"
#include "mailfixture.h"
#include "support/twoprograms.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

using zav::mail::RunRoundMail;
using zav::ui::Answer;
using zav::ui::Buttons;

const QString kCaption = QStringLiteral("Rundmail Weihnachtsglückwünsche");
const QString kStart = QStringLiteral("Wollen Sie Weihnachtsglückwünsche an alle Kunden senden ?");
const QString kGoOn = QStringLiteral("Weitersenden senden ?");

struct FixedNetwork : zav::mail::NetworkState {
    bool up = true;
    bool lanConnected() const override { return up; }
};

class RoundMailTest : public zav::test::MailFixture {
protected:
    void SetUp() override
    {
        MailFixture::SetUp();
        session.database().exec(QStringLiteral("DELETE FROM Kunden"));
        // Usable, usable, the same address again, "@" first, no "@", empty, one character before "@".
        session.database().exec(QStringLiteral(
            "INSERT INTO Kunden (KundenNr, Email_AST, Anrede_Anspruchsteller_AST, Vorname_Anspruchsteller_AST, "
            "Nachname_Anspruchsteller_AST) VALUES "
            "(1, 'anna@example.org', 'Frau', 'Anna', 'Schmidt'), (2, 'bert@example.org', 'Herr', 'Bert', 'Kaiser'), "
            "(3, 'ANNA@example.org', 'Frau', 'Anna', 'Schmidt-Lenz'), (4, '@example.org', '', '', ''), "
            "(5, 'keine-adresse', '', '', ''), (6, '', '', '', ''), (7, 'c@example.org', 'Herr', 'C', 'Ce')"));
        session.table(zav::db::kCustomers).reopen();
        session.database().exec(QStringLiteral("UPDATE System SET WertMemo = ? WHERE Feld = 'MailToCustomerHPN'"),
                                {QStringLiteral("Liebe(r) <<Anrede_Anspruchsteller_AST>> <<Nachname_Anspruchsteller_AST>>"
                                                " (<<GutachtenNr>>)")});
        QFile picture(QDir(session.DbDir).filePath("HappyNewYear.jpg"));
        ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
        picture.write("\xff\xd8\xff\xd9");
        hooks.network = &network;
        hooks.pause = [this](int ms) { pauses << ms; };
    }

    QStringList sentTo() const
    {
        QStringList to;
        for (const auto& s : transport.sent)
            to << s.message.to;
        return to;
    }

    FixedNetwork network;
    zav::mail::RoundMailHooks hooks;
    QVector<int> pauses;
};

TEST_F(RoundMailTest, GreetsEachUsableAddressOnceWithoutAnyReport)
{
    dialogs.expectMessage(kStart, kCaption, Buttons::YesNo, Answer::Yes);
    dialogs.expectMessage(kGoOn, kCaption, Buttons::YesNo, Answer::Yes);
    const auto result = RunRoundMail(session, transport, hooks);
    EXPECT_EQ(result.prepared, 3);
    EXPECT_EQ(result.sent, 3);
    EXPECT_EQ(sentTo(), (QStringList{"anna@example.org", "bert@example.org", "c@example.org"}));
    EXPECT_EQ(pauses, (QVector<int>{3000, 3000, 3000}));
    ASSERT_FALSE(transport.sent.isEmpty());
    const auto& first = transport.sent[0].message;
    EXPECT_EQ(first.subject, "Gesunden Start ins neue Jahr");
    EXPECT_EQ(first.body, "Liebe(r) Frau Schmidt ()");
    EXPECT_EQ(first.attachments, QStringList{QDir(session.DbDir).filePath("HappyNewYear.jpg")});
    EXPECT_EQ(transport.sent[0].account.host, "smtp.example.org");
    // Nothing about the current report GA000042.
    EXPECT_EQ(count("SELECT count(*) FROM EmailSent WHERE GANr <> ''"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM EmailSent"), 3);
    EXPECT_EQ(count("SELECT count(*) FROM Regulierungsverlauf"), 0);
    EXPECT_EQ(scalar("SELECT Status FROM gafelder1").toInt(), 3);

    // A second run finds every greeting.
    transport.sent.clear();
    dialogs.expectMessage(kStart, kCaption, Buttons::YesNo, Answer::Yes);
    dialogs.expectMessage(kGoOn, kCaption, Buttons::YesNo, Answer::Yes);
    EXPECT_EQ(RunRoundMail(session, transport, hooks).prepared, 0);
    EXPECT_TRUE(transport.sent.isEmpty());
    dialogs.verify();
}

// A greeting that went out while another workstation held the write lock: the
// question names every address greeted in the run; a No ends the run.
TEST_F(RoundMailTest, AGreetingNotStoredNamesTheAddressesSentAndANoEndsTheRun)
{
    session.database().setBusyWaitMs(200);
    zav::test::LockAfterSend locking(transport, session.MainDbFile, 2, zav::test::LockAfterSend::Hold::WriteLock);
    dialogs.expectMessage(kStart, kCaption, Buttons::YesNo, Answer::Yes);
    dialogs.expectMessage(kGoOn, kCaption, Buttons::YesNo, Answer::Yes);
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

    const auto result = RunRoundMail(session, locking, hooks);

    dialogs.verify();
    locking.release();
    EXPECT_EQ(result.sent, 2);
    EXPECT_EQ(sentTo(), (QStringList{"anna@example.org", "bert@example.org"}));
    EXPECT_EQ(count("SELECT count(*) FROM EmailSent"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM EmailSent WHERE An = 'anna@example.org'"), 1);
    // Bert's greeting stays in the form, so no later run greets him twice.
    EXPECT_EQ(count("SELECT count(*) FROM EmailSentTemp WHERE An = 'bert@example.org' AND (Datum IS NULL OR Datum = '')"),
              1);
}

TEST_F(RoundMailTest, PromptSequences)
{
    // No at the start: nothing.
    dialogs.expectMessage(kStart, kCaption, Buttons::YesNo, Answer::No);
    EXPECT_EQ(RunRoundMail(session, transport, hooks).prepared, 0);
    // No after the first customer: only that one.
    dialogs.expectMessage(kStart, kCaption, Buttons::YesNo, Answer::Yes);
    dialogs.expectMessage(kGoOn, kCaption, Buttons::YesNo, Answer::No);
    EXPECT_EQ(RunRoundMail(session, transport, hooks).sent, 1);
    EXPECT_EQ(sentTo(), QStringList{"anna@example.org"});
    // A skipped first customer is asked about too.
    session.table(zav::db::kCustomers).setSort("KundenNr DESC");
    session.table(zav::db::kCustomers).reopen();
    session.database().exec(QStringLiteral("UPDATE Kunden SET Email_AST = '' WHERE KundenNr = 7"));
    session.table(zav::db::kCustomers).reopen();
    dialogs.expectMessage(kStart, kCaption, Buttons::YesNo, Answer::Yes);
    dialogs.expectMessage(kGoOn, kCaption, Buttons::YesNo, Answer::No);
    EXPECT_EQ(RunRoundMail(session, transport, hooks).prepared, 0);
    dialogs.verify();
}

TEST_F(RoundMailTest, WithoutNetworkTheGreetingsStayDraftedAndALaterRunSkipsThem)
{
    network.up = false;
    dialogs.expectMessage(kStart, kCaption, Buttons::YesNo, Answer::Yes);
    dialogs.expectMessage(kGoOn, kCaption, Buttons::YesNo, Answer::Yes);
    const auto result = RunRoundMail(session, transport, hooks);
    EXPECT_EQ(result.prepared, 3);
    EXPECT_EQ(result.sent, 0);
    EXPECT_TRUE(transport.sent.isEmpty());
    EXPECT_TRUE(pauses.isEmpty());
    EXPECT_EQ(count("SELECT count(*) FROM EmailSentTemp WHERE subject = 'Gesunden Start ins neue Jahr' AND "
                    "(Datum IS NULL OR Datum = '') AND MailKind = 1"),
              3);

    network.up = true;
    dialogs.expectMessage(kStart, kCaption, Buttons::YesNo, Answer::Yes);
    dialogs.expectMessage(kGoOn, kCaption, Buttons::YesNo, Answer::Yes);
    EXPECT_EQ(RunRoundMail(session, transport, hooks).prepared, 0);
    EXPECT_TRUE(transport.sent.isEmpty());
    dialogs.verify();
}

TEST_F(RoundMailTest, CancelLeavesTheRestDraftedAndAMissingPictureIsSaidOnce)
{
    QFile::remove(QDir(session.DbDir).filePath("HappyNewYear.jpg"));
    hooks.cancelled = [this] { return transport.sent.size() >= 2; };
    dialogs.expectMessage(kStart, kCaption, Buttons::YesNo, Answer::Yes);
    dialogs.expectMessage("Die Datei " + QDir(session.DbDir).filePath("HappyNewYear.jpg")
                              + " gibt es nicht. Die Grüße werden ohne Anhang versendet.",
                          kCaption);
    dialogs.expectMessage(kGoOn, kCaption, Buttons::YesNo, Answer::Yes);
    const auto result = RunRoundMail(session, transport, hooks);
    EXPECT_EQ(result.prepared, 3);
    EXPECT_EQ(result.sent, 2);
    ASSERT_EQ(transport.sent.size(), 2);
    EXPECT_TRUE(transport.sent[0].message.attachments.isEmpty());
    EXPECT_EQ(count("SELECT count(*) FROM EmailSentTemp WHERE An = 'c@example.org' AND (Datum IS NULL OR Datum = '')"),
              1);
    dialogs.verify();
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

TEST(RoundMailTwoWorkstationsTest, BothAtOnceGreetEachAddressOnce)
{
    zav::test::TempBase base;
    {
        zav::db::Database db(base.mainDb());
        zav::db::Transaction transaction(db);
        for (int i = 1; i <= 400; ++i)
            db.exec(QStringLiteral("INSERT INTO Kunden (KundenNr, Email_AST) VALUES (?, ?)"),
                    {i, QStringLiteral("kunde%1@example.org").arg(i)});
        transaction.commit();
    }
    const auto lines = zav::test::RunTwoAtOnce(QStringLiteral(ZAV_PREPAREGREETINGS_EXE), {base.mainDb()},
                                               {base.mainDb()});
    int prepared = 0;
    for (const auto& each : lines) {
        ASSERT_EQ(each.size(), 1);
        prepared += each[0].toInt();
    }
    EXPECT_EQ(prepared, 400);
    zav::db::Database db(base.mainDb());
    QSqlQuery q = db.exec(QStringLiteral("SELECT count(*), count(DISTINCT An) FROM EmailSentTemp"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 400);
    EXPECT_EQ(q.value(1).toInt(), 400);
}

}  // namespace
