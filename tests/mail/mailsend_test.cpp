/*
 * Tests the send path of the mail form: SendMailForm and the helpers it leans on, which split the
 * "An" field into one message for all or one per address, choose the account by mail kind, split
 * attachment lists and raise the report status from the log. SendMailForm returns how many
 * messages went out; each test compares that number with what the transport recorded, the rows in
 * EmailSent, EmailSentTemp and Regulierungsverlauf, the reminder dates on gafelder1, the dialogs
 * shown and the progress statuses. Sends that succeed but cannot be stored are forced either by
 * LockAfterSend, another connection locking the database after the n-th message, or by a temporary
 * trigger that aborts the history insert. MailSendTest adds helpers that create attachment files
 * below the base root and read one report column.
 */
#include "mail/mailform.h"
#include "core/currentreport.h"
#include "mail/mailsend.h"
#include "mailfixture.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

using zav::mail::AccountForKind;
using zav::mail::ParseRecipients;
using zav::mail::SendMailForm;
using zav::smtp::SmtpError;
using zav::smtp::TlsMode;
using zav::ui::Answer;
using zav::ui::Buttons;
using zav::ui::Icon;

// Expected dialog texts shared by several refusal tests below.
const QString kNoRecipient =
    QStringLiteral("Die Nachricht kann nicht versendet werden: Unter \"An\" ist kein Empfänger eingetragen.");
const QString kAccount1Incomplete =
    QStringLiteral("Die Nachricht kann nicht versendet werden. Konfigurieren Sie unter Email-Account den Email-Host1, "
                   "Benutzernamen und das Passwort für das Email-Postfach 1");

// ----- the recipient list and the account of a kind

struct RecipientCase {
    // The raw "An" field, the mode ParseRecipients should choose, and the addresses it should
    // return.
    const char* an;
    bool onePerAddress;
    QStringList addresses;
};

class RecipientListTest : public ::testing::TestWithParam<RecipientCase> {};

TEST_P(RecipientListTest, ModeAndAddresses)
{
    const auto plan = ParseRecipients(QString::fromUtf8(GetParam().an));
    EXPECT_EQ(plan.onePerAddress, GetParam().onePerAddress);
    EXPECT_EQ(plan.addresses, GetParam().addresses);
}

// Spaces are dropped even inside an address and empty pieces are skipped; a "#" in any piece
// switches to one message per address and is stripped, so "#" alone gives that mode with no
// address, while an empty or blank field gives one message for all with none.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecipientListTest,
    ::testing::Values(RecipientCase{"a@x.de", false, {"a@x.de"}},
                      RecipientCase{"a@x.de; b@y.de", false, {"a@x.de", "b@y.de"}},
                      RecipientCase{" a @x.de ;;b@y.de;", false, {"a@x.de", "b@y.de"}},
                      RecipientCase{"a@x.de#;b@y.de#;", true, {"a@x.de", "b@y.de"}},
                      RecipientCase{"a@x.de;b@y.de#", true, {"a@x.de", "b@y.de"}},
                      RecipientCase{"a@x.de#", true, {"a@x.de"}},
                      RecipientCase{"#;a@x.de#;", true, {"a@x.de"}},
                      RecipientCase{"#", true, {}},
                      RecipientCase{"", false, {}},
                      RecipientCase{" ; ", false, {}}));

TEST(MailKindTest, KindsFiveAndSixTakeAccountTwo)
{
    // Indexed by kind: kinds 0 to 4 go through account 1, kinds 5 and 6 through account 2.
    const int expected[] = {1, 1, 1, 1, 1, 2, 2};
    for (int kind = 0; kind <= 6; ++kind)
        EXPECT_EQ(AccountForKind(kind), expected[kind]) << "kind " << kind;
}

TEST(AttachmentListTest, OnlyTheEndsOfEachPieceAreTrimmed)
{
    // Pieces are split at ';' and trimmed of spaces and line breaks at both ends only, so spaces
    // inside a path remain; pieces that end up empty are dropped.
    EXPECT_EQ(zav::mail::SplitAttachmentList(
                  QStringLiteral(" /home/sv/GA/GA000042/Gutachten GA000042.pdf;\n/home/sv/Fotos/Bild 1.jpg ;\r\n;")),
              (QStringList{"/home/sv/GA/GA000042/Gutachten GA000042.pdf", "/home/sv/Fotos/Bild 1.jpg"}));
    EXPECT_TRUE(zav::mail::SplitAttachmentList(QStringLiteral(";\n")).isEmpty());
}

// ----- sending

class MailSendTest : public zav::test::MailFixture {
protected:
    // Writes a file into GA/GA000042 below the base root, creating the folder first, and returns
    // its full path; by default the file holds a PDF header.
    QString file(const QString& name, const QByteArray& content = "%PDF-1.4\n")
    {
        const QString dir = QDir(base.root()).filePath(QStringLiteral("GA/GA000042"));
        QDir().mkpath(dir);
        const QString path = QDir(dir).filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }
    // Reads the column from the first row of gafelder1; the column name is pasted into the SQL as
    // given.
    QString reportText(const QString& column)
    {
        return scalar(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM gafelder1")).toString();
    }
};

TEST_F(MailSendTest, OneMessageToAllIsLoggedWithItsHistoryEventAndRaisesTheStatus)
{
    const QString pdf = file(QStringLiteral("Gutachten GA000042.pdf"));
    const QString photo = file(QStringLiteral("Bild 1.jpg"), "\xff\xd8\xff");
    compose(QStringLiteral("schaden@versicherung.example"), QStringLiteral("kollege@sv-berger.example; "),
            pdf + QStringLiteral(";\n") + photo + QStringLiteral(";\n"), 2);

    // Kind 2 with ordinary mode sends one message to every address in "An".
    EXPECT_EQ(SendMailForm(session, transport), 1);

    ASSERT_EQ(transport.sent.size(), 1);
    const auto& sent = transport.sent.front();
    EXPECT_EQ(sent.account.host, "smtp.example.org");
    // The fixture configures no port for account 1; the expected port and TLS mode are the ones
    // used in that case.
    EXPECT_EQ(sent.account.port, 587);
    EXPECT_EQ(sent.account.tls, TlsMode::StartTls);
    // The login user is the form's "Von" address.
    EXPECT_EQ(sent.account.user, "gutachten@sv-berger.example");
    EXPECT_EQ(sent.account.password, "geheim-1");
    EXPECT_EQ(sent.message.from, "gutachten@sv-berger.example");
    EXPECT_EQ(sent.message.to, QStringList{"schaden@versicherung.example"});
    // The typed CC loses its trailing "; ", and the configured mailbox 1 address is added as a
    // further copy.
    EXPECT_EQ(sent.message.cc, (QStringList{"kollege@sv-berger.example", "buero@sv-berger.example"}));
    EXPECT_EQ(sent.message.attachments, (QStringList{pdf, photo}));
    EXPECT_EQ(sent.message.subject, QStringLiteral("Gutachten GA000042 – Schaden vom 01.03.2026"));

    EXPECT_EQ(count("SELECT COUNT(*) FROM EmailSent WHERE GANr = 'GA000042' AND An = 'schaden@versicherung.example' "
                    "AND Datum = '2026-03-09 10:15:00'"),
              1);
    EXPECT_EQ(scalar("SELECT GANr FROM EmailSentTemp").toString(), "GA000042");
    QSqlQuery event = session.database().exec(
        "SELECT GutachtenNr, Datum, Ereignis, Notiz, Frist, Ansprechpartner, Typ FROM Regulierungsverlauf");
    ASSERT_TRUE(event.next());
    EXPECT_EQ(event.value(0).toString(), "GA000042");
    EXPECT_EQ(event.value(1).toString(), "2026-03-09");
    EXPECT_EQ(event.value(2).toString(), "Email-Versand");
    // The note copies CC and the attachment list as typed, not as cleaned for the message, and
    // dates in day.month.year form.
    EXPECT_EQ(event.value(3).toString(),
              QStringLiteral("VON : gutachten@sv-berger.example\nAN : schaden@versicherung.example\n"
                             "CC : kollege@sv-berger.example; \nDatum : 09.03.2026 10:15:00\n"
                             "Betreff : Gutachten GA000042 – Schaden vom 01.03.2026\nAnhang :  ")
                  + pdf + QStringLiteral(";\n") + photo
                  + QStringLiteral(";\n\nNachricht :\nSehr geehrte Damen und Herren,\nanbei das Gutachten.\n"));
    // The deadline is 14 days after the send day: 9 March plus 14 gives 23 March.
    EXPECT_EQ(event.value(4).toString(), "2026-03-23");
    EXPECT_EQ(event.value(5).toString(), "Berger");
    EXPECT_EQ(event.value(6).toString(), "Emailversand");
    // The report PDF sent to the insurance address alone raises status 3 to 7, the same rule
    // StatusRaiseTest covers.
    EXPECT_EQ(reportText("Status"), "7");
    EXPECT_EQ(progress.statuses.last(), "Versendete  Email-Nachrichten : 0");
}

TEST_F(MailSendTest, HashListSendsOneMessagePerAddressWithoutHistoryOrStamp)
{
    // The "#;" between the two addresses is an empty piece and sends nothing.
    compose(QStringLiteral("a@bieter.example#; #;b@bieter.example#;"), {}, {}, 5, true);

    EXPECT_EQ(SendMailForm(session, transport), 2);

    ASSERT_EQ(transport.sent.size(), 2);
    EXPECT_EQ(transport.sent[0].message.to, QStringList{"a@bieter.example"});
    EXPECT_EQ(transport.sent[1].message.to, QStringList{"b@bieter.example"});
    EXPECT_EQ(transport.sent[1].message.cc, QStringList{"buero@sv-berger.example"});
    // Kind 5 goes through account 2, so the second message uses that host.
    EXPECT_EQ(transport.sent[1].account.host, "mahnung.example.org");
    // Each message logs one row carrying the raw "An" field, so two rows share this text.
    EXPECT_EQ(count("SELECT COUNT(*) FROM EmailSent WHERE An = 'a@bieter.example#; #;b@bieter.example#;'"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Regulierungsverlauf"), 0);
    // In "#" mode reminder mode adds neither a history row nor a reminder date.
    EXPECT_EQ(reportText("Mahndatum1"), "");
    EXPECT_EQ(progress.statuses,
              (QStringList{"sende Email-Nachricht an a@bieter.example", "Erfolgreiche Email-Nachricht an a@bieter.example",
                           "sende Email-Nachricht an b@bieter.example", "Erfolgreiche Email-Nachricht an b@bieter.example",
                           "Versendete  Email-Nachrichten : 2"}));
}

// Another workstation takes the write lock once the server took the second
// message of a "#" list: the question names the addresses sent so far; a No
// leaves that log row unstored and sends no more.
TEST_F(MailSendTest, HashListNotStoredNamesTheAddressesSentAndStops)
{
    // A short busy wait makes the write blocked by the other connection fail quickly, not after a
    // long retry.
    session.database().setBusyWaitMs(200);
    compose(QStringLiteral("a@bieter.example#;b@bieter.example#;c@bieter.example#"), {}, {}, 4);
    // Wraps the recording transport and takes the write lock once the second message has been
    // handed over.
    zav::test::LockAfterSend locking(transport, session.MainDbFile, 2, zav::test::LockAfterSend::Hold::WriteLock);
    dialogs.expectMessage(QStringLiteral("Die Email an b@bieter.example ist versendet, konnte aber nicht gespeichert "
                                         "werden: Die Datenbank wird gerade von einem anderen Arbeitsplatz "
                                         "beschrieben.\n\nNicht gespeichert ist der Eintrag im Email-Protokoll.\n\n"
                                         "In diesem Durchgang versendet an: a@bieter.example, b@bieter.example.\n\n"
                                         "Soll das Speichern noch einmal versucht werden? Bei \"Nein\" bleibt es "
                                         "ungespeichert, und es werden keine weiteren Emails versendet. Ein erneutes "
                                         "Senden verschickt die Email noch einmal."),
                          QStringLiteral("Email versendet, nicht gespeichert"), Buttons::YesNo, Answer::No,
                          Icon::Warning);

    // The return value counts both messages that left, even though the second one's log row was
    // not stored; the No stops the third address.
    EXPECT_EQ(SendMailForm(session, locking), 2);

    dialogs.verify();
    // The lock is released before counting, so the reading queries are not blocked.
    locking.release();
    ASSERT_EQ(transport.sent.size(), 2);
    EXPECT_EQ(transport.sent[1].message.to, QStringList{"b@bieter.example"});
    // Only the first message's log row was stored.
    EXPECT_EQ(count("SELECT COUNT(*) FROM EmailSent"), 1);
    EXPECT_EQ(progress.statuses.last(), "Versendete  Email-Nachrichten : 2");
}

TEST_F(MailSendTest, ReminderStampsOneDateAfterAnotherThenWarns)
{
    compose(QStringLiteral("kunde@example.org"), {}, {}, 5, true);
    const char* columns[] = {"Mahndatum1", "Mahndatum2", "Mahndatum3"};
    for (int round = 0; round < 4; ++round) {
        // Each round sends one week after the previous one: 9, 16, 23 and 30 March.
        session.clock = [round] { return QDateTime(QDate(2026, 3, 9 + 7 * round), QTime(9, 0)); };
        // In the fourth round all three reminder dates are already taken; the send still goes out
        // and this warning follows.
        if (round == 3)
            dialogs.expectMessage(
                " Diese Forderung wurde schon mehr als 3 Mal angemahnt! Diese Mahnung wurde trotzdem gesendet!",
                " Wichtiger Hinweis !");
        EXPECT_EQ(SendMailForm(session, transport), 1);
        // Round r has filled columns 0 to r with the date of its own round and leaves later
        // columns empty; in round 3 the three dates stay as they were.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(reportText(columns[i]), i <= round ? QDate(2026, 3, 9 + 7 * i).toString(Qt::ISODate) : "")
                << "round " << round << ", " << columns[i];
    }
    dialogs.verify();
    EXPECT_EQ(reportText("Bearbeitung"), "Email sent");
    EXPECT_EQ(count("SELECT COUNT(*) FROM Regulierungsverlauf WHERE Ereignis = 'Email-Mahnschreiben per Email an "
                    "Kunden'"),
              4);
    EXPECT_EQ(transport.sent.size(), 4);
    // Kind 5 uses account 2 with the port the fixture set, 465 with implicit TLS, and its own
    // password.
    EXPECT_EQ(transport.sent.front().account.host, "mahnung.example.org");
    EXPECT_EQ(transport.sent.front().account.port, 465);
    EXPECT_EQ(transport.sent.front().account.tls, TlsMode::Implicit);
    EXPECT_EQ(transport.sent.front().account.password, "geheim-2");
}

// A reminder composed for GA000042 and sent while GA000041 is the current
// report: the date, the note, the history event, the log's number and the
// raised status go to GA000042, and GA000041 keeps every value.
TEST_F(MailSendTest, TheMailIsBookedOnTheReportItWasWrittenFor)
{
    // A second report with its own customer, to be made current while the draft belongs to
    // GA000042.
    session.database().exec("INSERT INTO Kunden (KundenNr, Email_AST) VALUES (8, 'nachbar@example.org')");
    session.database().exec("INSERT INTO gafelder1 (GutachtenNr, KundenNr, Status) VALUES ('GA000041', 8, 3)");
    zav::db::Table& reports = session.table(zav::db::kReports);
    reports.refresh();
    const QString pdf = file(QStringLiteral("GA000042.pdf"));
    compose(QStringLiteral("kunde@example.org"), {}, pdf, 5, true);
    zav::db::Table& form = session.table(zav::db::kMailForm);
    // The draft's report number is set explicitly, as the composer records it.
    form.editRecord({{QStringLiteral("GANr"), QStringLiteral("GA000042")}});
    ASSERT_TRUE(reports.locate(QStringLiteral("GutachtenNr"), QStringLiteral("GA000041")));
    // From here GA000041 is the current report, the one SendMailForm must leave alone.
    zav::core::SetCurrentReport(session, QStringLiteral("GA000041"), 8);
    const auto other = [&] {
        return scalar("SELECT coalesce(Mahndatum1, '') || '|' || coalesce(Bearbeitung, '') || '|' || Status FROM "
                      "gafelder1 WHERE GutachtenNr = 'GA000041'")
            .toString();
    };
    const QString before = other();

    EXPECT_EQ(SendMailForm(session, transport), 1);

    EXPECT_EQ(other(), before);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Regulierungsverlauf WHERE GutachtenNr <> 'GA000042'"), 0);
    EXPECT_EQ(scalar("SELECT GROUP_CONCAT(GANr) FROM EmailSent").toString(), "GA000042");
    // GA000042 gets the reminder date and note, and its status rises from 3 to 4 because the
    // report PDF went to its customer.
    EXPECT_EQ(scalar("SELECT Mahndatum1 || '|' || Bearbeitung || '|' || Status FROM gafelder1 WHERE GutachtenNr = "
                     "'GA000042'")
                  .toString(),
              "2026-03-09|Email sent|4");
    EXPECT_EQ(count("SELECT COUNT(*) FROM Regulierungsverlauf WHERE GutachtenNr = 'GA000042'"), 1);
    // The report list still stands where the user put it.
    EXPECT_EQ(zav::core::CurrentReportNumber(session), "GA000041");
}

// The log row, the reminder date and the history row are stored together:
// a history row that cannot be written leaves none of them (the mail has gone
// out), and the user is told so and may leave it unstored.
TEST_F(MailSendTest, AFailingHistoryRowStoresNothingOfTheReminder)
{
    compose(QStringLiteral("kunde@example.org"), {}, {}, 5, true);
    session.clock = [] { return QDateTime(QDate(2026, 3, 9), QTime(9, 0)); };
    // A TEMP trigger lives only on this connection and aborts every history insert, so the booking
    // fails after the mail has gone.
    session.database().exec(QStringLiteral("CREATE TEMP TRIGGER history_fails BEFORE INSERT ON Regulierungsverlauf "
                                           "BEGIN SELECT RAISE(ABORT, 'Verlauf nicht beschreibbar'); END"));
    const int logged = count(QStringLiteral("SELECT COUNT(*) FROM EmailSent"));
    dialogs.expectMessage(QStringLiteral("Die Email an kunde@example.org ist versendet, konnte aber nicht gespeichert "
                                         "werden: "),
                          QStringLiteral("Email versendet, nicht gespeichert"), Buttons::YesNo, Answer::No,
                          Icon::Warning, true);

    // The mail left, so the count is 1 even though nothing was stored.
    EXPECT_EQ(SendMailForm(session, transport), 1);

    dialogs.verify();
    ASSERT_EQ(dialogs.shown().size(), 1);
    const QString told = dialogs.shown()[0].text;
    EXPECT_TRUE(told.contains(QStringLiteral("Verlauf nicht beschreibbar"))) << told.toStdString();
    EXPECT_TRUE(told.endsWith(QStringLiteral("\n\nNicht gespeichert sind der Eintrag im Email-Protokoll, das "
                                             "Mahndatum (Mahndatum1) und der Eintrag im Regulierungsverlauf.\n\nSoll "
                                             "das Speichern noch einmal versucht werden? Bei \"Nein\" bleibt es "
                                             "ungespeichert. Ein erneutes Senden verschickt die Email noch einmal.")))
        << told.toStdString();
    EXPECT_EQ(transport.sent.size(), 1);
    // The log row was rolled back with the history row and the reminder date.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM EmailSent")), logged);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Regulierungsverlauf")), 0);
    EXPECT_EQ(reportText("Mahndatum1"), "");
    EXPECT_EQ(reportText("Bearbeitung"), "");
    EXPECT_EQ(reportText("Status"), "3");
    // The components show what is stored, not what the rollback took back.
    const zav::db::Table& report = session.table(zav::db::kReports);
    // The report table still stands on GA000042 and shows no reminder date, matching the database
    // after the rollback.
    EXPECT_EQ(report.value(QStringLiteral("GutachtenNr")).toString(), QStringLiteral("GA000042"));
    EXPECT_TRUE(report.value(QStringLiteral("Mahndatum1")).isNull());
    // The form is back in browse mode, so the next send can begin without a pending edit.
    EXPECT_EQ(session.table(zav::db::kMailForm).state(), zav::db::Table::State::Browse);

    // Once the history can be written, the next send stores all three.
    session.database().exec(QStringLiteral("DROP TRIGGER history_fails"));
    // The same draft sends again, and this time the log row, the history row and the reminder date
    // are all stored.
    EXPECT_EQ(SendMailForm(session, transport), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM EmailSent")), logged + 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Regulierungsverlauf")), 1);
    EXPECT_EQ(reportText("Mahndatum1"), "2026-03-09");
}

TEST_F(MailSendTest, EventTextFollowsKindAndMode)
{
    struct Case {
        int kind;
        bool reminder;
        const char* event;
    } cases[] = {{6, true, "Email-Anfrage an Versicherung"}, {2, true, ""}, {5, false, "Email-Versand"},
                 {0, false, "Email-Versand"}};
    for (const Case& c : cases) {
        compose(QStringLiteral("kunde@example.org"), {}, {}, c.kind, c.reminder);
        EXPECT_EQ(SendMailForm(session, transport), 1);
        // The newest history row is read; for kind 2 an empty text can only come from a new row
        // with no event, since otherwise the previous case's text would be read.
        EXPECT_EQ(scalar("SELECT Ereignis FROM Regulierungsverlauf ORDER BY id DESC").toString(), c.event);
    }
    // None of these kind and mode pairs stamps a reminder date or the note.
    EXPECT_EQ(reportText("Mahndatum1"), "");
    EXPECT_EQ(reportText("Bearbeitung"), "");
}

// Each refusal: the message, and nothing sent, logged, stamped or written to the history.
TEST_F(MailSendTest, RefusalsSendAndStampNothing)
{
    // This path is never created, so it stands for an attachment that does not exist.
    const QString missing = QDir(base.root()).filePath(QStringLiteral("GA/GA000042/GA000042.pdf"));
    struct Case {
        QString an, cc, attachment;
        QString message, caption;
    } cases[] = {
        {"", "", "", kNoRecipient, ""},
        {"#;", "", "", kNoRecipient, ""},
        {"kunde@example.org\r\nBcc: x@y.de", "", "",
         "Die Nachricht kann nicht versendet werden: \"kunde@example.org??Bcc:x@y.de\" ist keine gültige Email-Adresse.",
         ""},
        {"kein-at-zeichen.de", "", "",
         "Die Nachricht kann nicht versendet werden: \"kein-at-zeichen.de\" ist keine gültige Email-Adresse.", ""},
        {"kunde@example.org", "kollege@localhost", "",
         "Die Nachricht kann nicht versendet werden: \"kollege@localhost\" ist keine gültige Email-Adresse.", ""},
        {"kunde@example.org", "", file("Gutachten.pdf") + ";\n " + missing + " ;\n",
         "Die Datei " + missing
             + " für den Anhang existiert noch nicht. Wenn Sie das Gutachten als PDF-Datei versenden möchten, dann "
               "erzeugen oder drucken Sie diese PDF-Datei zuerst, z.B. mit MS Word",
         "Anhang existiert nicht!"},
    };
    // Each case composes over the same draft and must be refused with its own dialog before
    // anything is sent.
    for (const Case& c : cases) {
        compose(c.an, c.cc, c.attachment, 5, true);
        dialogs.expectMessage(c.message, c.caption);
        EXPECT_EQ(SendMailForm(session, transport), 0) << c.an.toStdString();
        dialogs.verify();
    }
    EXPECT_TRUE(transport.sent.isEmpty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM EmailSent"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Regulierungsverlauf"), 0);
    EXPECT_EQ(reportText("Mahndatum1"), "");
    // A refused send leaves the draft's send date empty.
    EXPECT_EQ(scalar("SELECT Datum FROM EmailSentTemp").toString(), "");
}

// A "#" list is one run from one sender: without it, one box and no message.
TEST_F(MailSendTest, AHashListWithoutASenderSaysSoOnceAndSendsNothing)
{
    compose(QStringLiteral("a@bieter.example#;b@bieter.example#;c@bieter.example#"), {}, {}, 4);
    // Clears the sender on the draft composed just before, leaving the "#" list without a "Von".
    session.table(zav::db::kMailForm).editRecord({{QStringLiteral("Von"), QString()}});
    dialogs.expectMessage(QStringLiteral("Die Nachricht kann nicht versendet werden: Es ist kein Absender (Von) "
                                         "eingetragen. Tragen Sie ihn unter Konfiguration › Email-Account ein "
                                         "(\"Postfach Gutachten\" / \"Postfach Buchhaltung\")."),
                          QString());
    EXPECT_EQ(SendMailForm(session, transport), 0);
    dialogs.verify();
    EXPECT_TRUE(transport.sent.isEmpty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM EmailSent"), 0);
}

// A form without an attachment sends the file beside the program and names it
// in the form; without that file the send is refused with its name.
TEST_F(MailSendTest, AnEmptyAttachmentListSendsSenderTxtFromTheProgramsFolder)
{
    const struct {
        const char* what;
        QString attachment;
        bool fileThere;
    } cases[] = {{"empty", "", true}, {"only line ends", ";\n \n", true}, {"file missing", "", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        transport.sent.clear();
        session.database().exec("DELETE FROM EmailSent");
        if (!c.fileThere) {
            // Only the last case removes the program folder's file, so the earlier cases find it.
            ASSERT_TRUE(QFile::remove(senderFile()));
        }
        compose(QStringLiteral("kunde@example.org"), {}, c.attachment, 1);
        if (!c.fileThere)
            dialogs.expectMessage("Die Datei " + senderFile()
                                      + " für den Anhang existiert noch nicht. Wenn Sie das Gutachten als PDF-Datei "
                                        "versenden möchten, dann erzeugen oder drucken Sie diese PDF-Datei zuerst, "
                                        "z.B. mit MS Word",
                                  "Anhang existiert nicht!");

        EXPECT_EQ(SendMailForm(session, transport), c.fileThere ? 1 : 0);

        dialogs.verify();
        // Even when the send is refused, the draft names the program folder's file as its
        // attachment.
        EXPECT_EQ(scalar("SELECT Attachment FROM EmailSentTemp").toString(), senderFile());
        if (c.fileThere) {
            ASSERT_EQ(transport.sent.size(), 1);
            EXPECT_EQ(transport.sent[0].message.attachments, QStringList{senderFile()});
            EXPECT_EQ(scalar("SELECT Attachment FROM EmailSent").toString(), senderFile());
        } else {
            EXPECT_TRUE(transport.sent.isEmpty());
            EXPECT_EQ(count("SELECT COUNT(*) FROM EmailSent"), 0);
        }
    }
}

// An empty host and then an empty password for account 1 each give the same refusal naming mailbox
// 1.
TEST_F(MailSendTest, IncompleteAccountIsNamed)
{
    session.database().exec("UPDATE System SET WertText = '' WHERE Feld = 'EmailHOST1'");
    compose(QStringLiteral("kunde@example.org"));
    dialogs.expectMessage(kAccount1Incomplete, "");
    EXPECT_EQ(SendMailForm(session, transport), 0);

    session.database().exec("UPDATE System SET WertText = 'smtp.example.org' WHERE Feld = 'EmailHOST1'");
    // Stores an empty password for account 1, so the account is again incomplete.
    zav::core::StoreMailPassword(session, QStringLiteral("EmailPW1"), QString());
    dialogs.expectMessage(kAccount1Incomplete, "");
    EXPECT_EQ(SendMailForm(session, transport), 0);
    EXPECT_TRUE(transport.sent.isEmpty());
}

TEST_F(MailSendTest, FailedSendIsReportedAndNothingCountsAsSent)
{
    compose(QStringLiteral("kunde@example.org"), {}, {}, 5, true);
    transport.failWith = SmtpError(SmtpError::Kind::Login, QStringLiteral("Der Mailserver smtp.example.org hat die "
                                                                          "Anmeldung abgelehnt."));
    dialogs.expectMessage("Fehler beim Versenden der Nachricht\n\nDer Mailserver smtp.example.org hat die Anmeldung "
                          "abgelehnt.",
                          "Der Mailserver smtp.example.org hat die Anmeldung abgelehnt.", Buttons::Ok, Answer::Ok,
                          Icon::Error);

    EXPECT_EQ(SendMailForm(session, transport), 0);

    dialogs.verify();
    EXPECT_EQ(count("SELECT COUNT(*) FROM EmailSent"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Regulierungsverlauf"), 0);
    EXPECT_EQ(scalar("SELECT Datum FROM EmailSentTemp").toString(), "");
    EXPECT_EQ(reportText("Mahndatum1"), "");
    EXPECT_TRUE(progress.statuses.contains("Fehler beim Versenden der Nachricht"));
    // The password must appear in no dialog text or caption.
    for (const auto& shown : dialogs.shown())
        EXPECT_FALSE(shown.text.contains("geheim") || shown.caption.contains("geheim"));
}

TEST_F(MailSendTest, WithoutSecretServiceThePasswordIsAskedOnceAndKeptForTheRun)
{
    // The fake secret store refuses every access, as a desktop without a keyring would.
    store.unavailable = true;
    compose(QStringLiteral("kunde@example.org"));
    dialogs.expectMessage("Der Schlüsselbund des Desktops ist nicht erreichbar.", "E-Mail-Passwort", Buttons::Ok, Answer::Ok, Icon::Warning, true);
    dialogs.expectInput("E-Mail-Passwort",
                        "Passwort für das Email-Postfach 1 (gutachten@sv-berger.example auf smtp.example.org):",
                        QStringLiteral("nur-im-speicher"));
    EXPECT_EQ(SendMailForm(session, transport), 1);
    // The second send asks nothing: the password entered in the first send is kept in memory for
    // the run.
    EXPECT_EQ(SendMailForm(session, transport), 1);

    dialogs.verify();
    ASSERT_EQ(transport.sent.size(), 2);
    EXPECT_EQ(transport.sent[1].account.password, "nur-im-speicher");
    // The second dialog shown is the password input, and it is flagged as secret.
    EXPECT_TRUE(dialogs.shown()[1].secret);
    // The password entered is written to no System value.
    EXPECT_EQ(count("SELECT COUNT(*) FROM System WHERE WertText LIKE '%nur-im-speicher%' OR WertMemo LIKE "
                    "'%nur-im-speicher%'"),
              0);
}

struct StatusCase {
    int status;
    // Each pair is one EmailSent row: its "An" text and its attachment list.
    QList<QPair<QString, QString>> logged;  // An, Attachment
    int expected;
};

class StatusRaiseTest : public zav::test::MailFixture, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(StatusRaiseTest, RaisedOnlyForTheReportPdfSentToExactlyOneParty)
{
    session.database().exec("UPDATE gafelder1 SET Status = ?", {GetParam().status});
    for (const auto& [an, attachment] : GetParam().logged)
        session.database().exec("INSERT INTO EmailSent (An, Attachment, GANr) VALUES (?, ?, 'GA000042')",
                                {an, attachment});
    // Reopened so the report table sees the status written directly above.
    session.table(zav::db::kReports).reopen();

    // The function reports true exactly when it changed the status.
    EXPECT_EQ(zav::mail::UpdateStatusFromSentMail(session), GetParam().expected != GetParam().status);
    EXPECT_EQ(scalar("SELECT Status FROM gafelder1").toInt(), GetParam().expected);
}

const QString kPdf = QStringLiteral("/home/sv/GA/GA000042/GA000042.pdf;\n");
// Statuses 3 and 5 rise: customer gives 4, lawyer 6, insurance 7, and customer and insurance
// together 7; 5 stays 5 for the customer, and 8 does not change. A row whose "An" holds two
// addresses raises nothing. Address case does not matter, while the attachment must contain the
// report number followed by ".pdf" in exactly this case, even inside a longer name.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatusRaiseTest,
    ::testing::Values(
        StatusCase{3, {{"schaden@versicherung.example", kPdf}, {"kunde@example.org", kPdf}}, 7},
        StatusCase{3, {{"kunde@example.org", kPdf}}, 4},
        StatusCase{3, {{"kanzlei@anwalt.example", kPdf}}, 6},
        StatusCase{5, {{"kunde@example.org", kPdf}}, 5},
        StatusCase{5, {{"schaden@versicherung.example", kPdf}}, 7},
        StatusCase{8, {{"schaden@versicherung.example", kPdf}}, 8},
        StatusCase{3, {{"kunde@example.org;schaden@versicherung.example", kPdf}}, 3},
        StatusCase{3, {{"Schaden@Versicherung.example", "/tmp/Kopie-GA000042.pdf.bak"}}, 7},
        StatusCase{3, {{"schaden@versicherung.example", "/tmp/ga000042.PDF"}}, 3},
        StatusCase{3, {{"schaden@versicherung.example", "/tmp/Rechnung.pdf"}}, 3}));

TEST_F(MailSendTest, CopyFromTheLogResetsKindAndMode)
{
    compose(QStringLiteral("kunde@example.org"), QStringLiteral("kollege@sv-berger.example"), {}, 5, true);
    EXPECT_EQ(SendMailForm(session, transport), 1);
    zav::db::Table& log = session.table(zav::db::kMailLog);
    log.first();

    // Copies the current log row back into the form, replacing the draft that was sent.
    zav::mail::CopyLoggedMailToForm(session);

    // The copy replaces the draft rather than adding a second row.
    EXPECT_EQ(count("SELECT COUNT(*) FROM EmailSentTemp"), 1);  // the sent row lives on in the log
    QSqlQuery row = session.database().exec("SELECT An, CC, GANr, MailKind, ReminderMode, subject FROM EmailSentTemp");
    ASSERT_TRUE(row.next());
    EXPECT_EQ(row.value(0).toString(), "kunde@example.org");
    EXPECT_EQ(row.value(1).toString(), "");
    EXPECT_EQ(row.value(2).toString(), "GA000042");
    // Kind and reminder mode are reset to 0 and CC is cleared, while receiver, report number and
    // subject are taken over.
    EXPECT_EQ(row.value(3).toInt(), 0);
    EXPECT_EQ(row.value(4).toInt(), 0);
    EXPECT_EQ(row.value(5).toString(), QStringLiteral("Gutachten GA000042 – Schaden vom 01.03.2026"));
    // Without this the next send could not start its write on this connection.
    row.finish();  // a write may not begin while a read of the connection is open

    // Sent again, it is an ordinary mail: no second reminder date.
    EXPECT_EQ(SendMailForm(session, transport), 1);
    // Sent again as an ordinary mail through account 1, it sets no second reminder date.
    EXPECT_EQ(reportText("Mahndatum2"), "");
    EXPECT_EQ(transport.sent.last().account.host, "smtp.example.org");
}

TEST_F(MailSendTest, EmptyOrMissingOfficeMailboxAddsNoCopy)
{
    compose(QStringLiteral("kunde@example.org; schaden@versicherung.example"));
    session.database().exec("UPDATE System SET WertText = '' WHERE Feld = 'EmailSendBox1'");
    EXPECT_EQ(SendMailForm(session, transport), 1);
    session.database().exec("DELETE FROM System WHERE Feld = 'EmailSendBox1'");
    // The row was deleted behind the system table, so it is reopened to drop its cached values.
    session.system().reopen();
    EXPECT_EQ(SendMailForm(session, transport), 1);

    ASSERT_EQ(transport.sent.size(), 2);
    for (const auto& sent : transport.sent) {
        EXPECT_EQ(sent.message.to, (QStringList{"kunde@example.org", "schaden@versicherung.example"}));
        EXPECT_TRUE(sent.message.cc.isEmpty());
    }
    // Both sends log the raw "An" text with its two addresses.
    EXPECT_EQ(count("SELECT COUNT(*) FROM EmailSent WHERE An = 'kunde@example.org; schaden@versicherung.example'"), 2);
}

// MailFixture composes no draft, so here the form has no row at all.
TEST_F(MailSendTest, NoFormRowIsRefused)
{
    dialogs.expectMessage("Es ist keine Email zum Versenden vorhanden.", "");
    EXPECT_EQ(SendMailForm(session, transport), 0);
}

}  // namespace
