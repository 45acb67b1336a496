/*
 * Tests the first-user dialog, the start-up login, the re-login and the password hash, against a
 * temporary base driven through scripted dialogs. LoginTest connects the fixture's session in its
 * constructor; tests then write users straight into the base and reopen the System table so the
 * session reads them. Each test queues the captions, prompts and answers it expects, in the order
 * the code under test asks them, calls CreateFirstUser, LoginUser or ReloginUser, and checks the
 * System rows, the session's current user and the exit codes it recorded. The race test starts two
 * copies of app_firstuser as separate processes on one base and releases them in turn or together.
 */
#include "core/adminlock.h"
#include "app/login.h"
#include "core/session.h"
#include "core/sqlhelpers.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "support/scripteddialogs.h"
#include "support/sessionfixture.h"
#include "support/tempbase.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

using namespace zav::app;
using namespace zav::core;
using zav::db::Database;
using zav::test::RecordingProgress;
using zav::test::ScriptedDialogs;
using zav::test::TempBase;
using zav::ui::Answer;
using zav::ui::Buttons;

namespace {

// Captions and prompts that several tests' expectations share, so a text has one spelling in the
// whole file.
const QString kLogin = QStringLiteral("Anmeldung ");
const QString kNamePrompt = QStringLiteral("Bitte Benutzernamen eingeben :");
const QString kPasswordPrompt = QStringLiteral("Bitte Passwort eingeben :");
const QString kLoginFailed = QStringLiteral("Fehler bei der Anmeldung");
const QString kRefused = QStringLiteral("Unbekannter Benutzer oder falsches Passwort !");
const QString kNewUser = QStringLiteral("Neuer Benutzer");
const QString kNewPassword = QStringLiteral("Wählen Sie ein Passwort. Es gilt auch für die Administration (F11) :");
const QString kRepeatPassword = QStringLiteral("Passwort wiederholen :");
const QString kCreateFailed = QStringLiteral(
    "Kein Benutzer angelegt oder Eingabe ist nicht Aplpha-numerich. Das Programm wird beendet. Versuchen Sie es "
    "erneut.");
// The trailing dots and blank are part of the caption the first-user code shows, so they must stay
// in the expectation.
const QString kCreateFailedCaption = QStringLiteral("Benutzer anlegen fehlgeschlagen.. ");

// The members session, dialogs, base and exitCodes used below come from SessionFixture; exitCodes
// collects the codes the session ends with instead of the process ending.
class LoginTest : public zav::test::SessionFixture {
protected:
    LoginTest()
    {
        // Connecting here means every test meets an open database, so CreateFirstUser and
        // LoginUser read the real System table of the temporary base.
        session.ConnectDatabase();
    }

    // AddUser works on the file by its path, not through the session, so the session's System
    // table is reopened afterwards; the login that follows reads its users from that table.
    void addUser(const QString& name, int id, int level, const QString& password)
    {
        zav::test::AddUser(base.mainDb(), name, id, level, password);
        session.system().reopen();
    }

    // Counts the rows that hold a user name; a count(*) query yields one row, so -1 marks a query
    // that returned nothing at all.
    int userRows()
    {
        QSqlQuery q = session.database().exec(QStringLiteral("SELECT count(*) FROM System WHERE Feld = 'UserName'"));
        return q.next() ? q.value(0).toInt() : -1;
    }

    // The login asks for the name, then the password, both under the caption kLogin; a nullopt
    // password scripts Cancel at the password prompt.
    void expectLogin(const QString& name, const std::optional<QString>& password)
    {
        dialogs.expectInput(kLogin, kNamePrompt, name);
        dialogs.expectInput(kLogin, kPasswordPrompt, password);
    }

};

// Walks the whole dialog: Yes to creating a user, a name, Yes to the confirmation, two passwords
// that differ, a mismatch message, then the same password twice. The new row and the administrator
// lock are then checked, and the new user logs in at once.
TEST_F(LoginTest, TheFirstUserIsAnAdministratorWithAPasswordThatAlsoOpensTheAdminLock)
{
    dialogs.expectMessage(QStringLiteral("Es ist kein Benutzer angelegt. Wollen Sie einen Benutzer anlegen ?"),
                          QStringLiteral("Benutzer anlegen.. "), Buttons::YesNo, Answer::Yes);
    dialogs.expectInput(kNewUser, QStringLiteral("Wählen Sie einen Benutzernamen :"), QStringLiteral("Max1"));
    dialogs.expectMessage(QStringLiteral("Wollen Sie den Benutzer Max1 wirklich anlegen ?"),
                          QStringLiteral("Anlegen ?"), Buttons::YesNo, Answer::Yes);
    dialogs.expectInput(kNewUser, kNewPassword, QStringLiteral("geheim"));
    // A repeated password that differs is answered by a message and both password prompts again,
    // not by giving up the creation.
    dialogs.expectInput(kNewUser, kRepeatPassword, QStringLiteral("anders"));
    dialogs.expectMessage(QStringLiteral("Die beiden Passwörter stimmen nicht überein."), kNewUser);
    dialogs.expectInput(kNewUser, kNewPassword, QStringLiteral("geheim"));
    dialogs.expectInput(kNewUser, kRepeatPassword, QStringLiteral("geheim"));
    dialogs.expectMessage(QStringLiteral("Benutzer Max1 wurde erfolgreich angelegt !!"),
                          QStringLiteral("Neuer Benutzer angelegt..."));
    ASSERT_TRUE(CreateFirstUser(session));

    // Reads every column the creation writes, to check the name, the ID, the description, the
    // stored level and the password hash of the one user row.
    QSqlQuery row = session.database().exec(QStringLiteral(
        "SELECT WertText, WertInteger, Beschreibung, Label, WertMemo FROM System WHERE Feld = 'UserName'"));
    ASSERT_TRUE(row.next());
    EXPECT_EQ(row.value(0).toString(), QStringLiteral("Max1"));
    EXPECT_EQ(row.value(1).toInt(), 2);
    EXPECT_EQ(row.value(2).toString(), QStringLiteral("Benutzer"));
    EXPECT_EQ(row.value(3).toByteArray(), QByteArray("\xCE\xCF\xCF\xCF"));  // "1000" scrambled
    // The "$argon2id$" prefix marks an Argon2id hash in the usual encoded form; the next line
    // proves the stored hash verifies the typed password.
    EXPECT_TRUE(row.value(4).toString().startsWith(QStringLiteral("$argon2id$")));
    EXPECT_TRUE(VerifyPassword(row.value(4).toString(), QStringLiteral("geheim")));
    EXPECT_FALSE(row.next());
    // The first user's password is also written as the administrator password, so F11 opens with
    // it.
    EXPECT_TRUE(CheckAdminPassword(session, QStringLiteral("geheim")));

    // The user just created logs in without any reopen in between, so the creation leaves the
    // System table in a state the login can read.
    expectLogin(QStringLiteral("Max1"), QStringLiteral("geheim"));
    LoginUser(session);
    EXPECT_EQ(session.CurrentUserName, QStringLiteral("Max1"));
    EXPECT_EQ(session.CurrentUserId, 2);
    EXPECT_EQ(session.CurrentUserLevel, kFirstUserLevel);
    // The login leaves the shared System table unfiltered, so pages that read it afterwards see
    // all its rows.
    EXPECT_FALSE(session.system().isFiltered());
}

// Every way the first-user dialog can end without a user.
struct RefusedCase {
    // Used as the test's name suffix by the instantiation below.
    const char* name;
    std::optional<QString> typedName;  // nullopt: the first question is answered No
    Answer confirm;                    // the answer to "wirklich anlegen ?"
    std::optional<QString> password;   // nullopt: Cancel at the password
};

// Combines the connected fixture with a RefusedCase parameter, one test run per way of refusing.
class FirstUserRefusedTest : public LoginTest, public ::testing::WithParamInterface<RefusedCase> {};

// Scripts the dialogs according to the case: No ends after the first question with no failure box;
// an empty name gets its own message; any other name is asked to be confirmed. In every Yes branch
// the failure box follows; nothing may be written and no administrator password set.
TEST_P(FirstUserRefusedTest, CreatesNoUserAndNoAdministratorPassword)
{
    const RefusedCase& c = GetParam();
    dialogs.expectMessage(QStringLiteral("Es ist kein Benutzer angelegt. Wollen Sie einen Benutzer anlegen ?"),
                          QStringLiteral("Benutzer anlegen.. "), Buttons::YesNo,
                          c.typedName ? Answer::Yes : Answer::No);
    if (c.typedName) {
        dialogs.expectInput(kNewUser, QStringLiteral("Wählen Sie einen Benutzernamen :"), *c.typedName);
        // An empty name has its own message and is never offered for confirmation.
        if (c.typedName->isEmpty()) {
            dialogs.expectMessage(QStringLiteral("Es wurde kein Name angegeben, Programm wird beendet.."),
                                  QStringLiteral("Neuer Benutzer angelegem.."));
        } else {
            dialogs.expectMessage(QStringLiteral("Wollen Sie den Benutzer ") + *c.typedName
                                      + QStringLiteral(" wirklich anlegen ?"),
                                  QStringLiteral("Anlegen ?"), Buttons::YesNo, c.confirm);
            // The password prompt is scripted only for the Cancel case. For the blank, umlaut and
            // apostrophe names the refusal comes right after the confirmation, so the "x" password
            // of those cases is never asked for.
            if (c.confirm == Answer::Yes && !c.password)
                dialogs.expectInput(kNewUser, kNewPassword, std::nullopt);
        }
        dialogs.expectMessage(kCreateFailed, kCreateFailedCaption);
    }
    // CreateFirstUser reports with false that no user was made; the base must also show no user
    // row and no administrator password.
    EXPECT_FALSE(CreateFirstUser(session));
    EXPECT_EQ(userRows(), 0);
    EXPECT_FALSE(AdminPasswordIsSet(session));
}

// Seven ways to end without a user; the lambda names each run after the case, e.g.
// "Answers/FirstUserRefusedTest.CreatesNoUserAndNoAdministratorPassword/Umlaut".
INSTANTIATE_TEST_SUITE_P(
    Answers, FirstUserRefusedTest,
    ::testing::Values(RefusedCase{"No", std::nullopt, Answer::Yes, QStringLiteral("x")},
                      RefusedCase{"EmptyName", QString(), Answer::Yes, QStringLiteral("x")},
                      RefusedCase{"Blank", QStringLiteral("Max 1"), Answer::Yes, QStringLiteral("x")},
                      RefusedCase{"Umlaut", QStringLiteral("Müller"), Answer::Yes, QStringLiteral("x")},
                      RefusedCase{"Apostrophe", QStringLiteral("O'Neil"), Answer::Yes, QStringLiteral("x")},
                      RefusedCase{"NotConfirmed", QStringLiteral("Max1"), Answer::No, QStringLiteral("x")},
                      RefusedCase{"PasswordCancelled", QStringLiteral("Max1"), Answer::Yes, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// With a user already stored, no dialog is scripted at all: the function must return false without
// asking anything, and the one row stays.
TEST_F(LoginTest, AnExistingUserMeansNoFirstUserDialog)
{
    addUser(QStringLiteral("Anna"), 3, 200, QStringLiteral("pw"));
    EXPECT_FALSE(CreateFirstUser(session));
    EXPECT_EQ(userRows(), 1);
}

// The start-up login: what each series of answers leads to.
struct Try {
    // The name typed at the login prompt.
    QString name;
    std::optional<QString> password;  // nullopt: Cancel
};

// One series of login attempts and how the start-up must end.
struct LoginCase {
    const char* name;
    std::vector<Try> tries;
    int exitCode;  // -1: logged in with the last try's name
};

// Combines the connected fixture with a LoginCase parameter.
class StartupLoginTest : public LoginTest, public ::testing::WithParamInterface<LoginCase> {};

// Two users are stored, one with apostrophes in name and password, so the lookup and the
// comparison must cope with quoting. Each try scripts name and password; every try but the last
// gets the refusal message, and the last gets it only when the case ends with code 1.
TEST_P(StartupLoginTest, AllowsThreeTriesWithOneMessageForEveryRefusal)
{
    addUser(QStringLiteral("Anna"), 3, 499, QStringLiteral("Geheim1"));
    addUser(QStringLiteral("O'Neil"), 4, 700, QStringLiteral("pw'2"));
    const LoginCase& c = GetParam();
    for (size_t i = 0; i < c.tries.size(); ++i) {
        expectLogin(c.tries[i].name, c.tries[i].password);
        // Traced: "ThreeRefusals" scripts three tries and three messages, then expects exit 1;
        // "CancelAfterARefusal" scripts one message for the first try and none for the cancelled
        // second, then expects exit 0; the successful cases script a message for every try before
        // the last.
        const bool last = i + 1 == c.tries.size();
        if (!last || (c.exitCode == 1))
            dialogs.expectMessage(kRefused, kLoginFailed);
    }
    // A negative exitCode means success: the session's user is the last try's name and nothing
    // ended the program.
    if (c.exitCode < 0) {
        LoginUser(session);
        EXPECT_EQ(session.CurrentUserName, c.tries.back().name);
        EXPECT_TRUE(exitCodes.isEmpty());
    } else {
        // An ending login throws SessionExit after recording the code; no user may be left in the
        // session.
        EXPECT_THROW(LoginUser(session), SessionExit);
        EXPECT_EQ(exitCodes, QVector<int>{c.exitCode});
        EXPECT_TRUE(session.CurrentUserName.isEmpty());
    }
}

// The cases cover a right first try, apostrophes, a refusal followed by success, two unknown names
// followed by success, three refusals and a cancel after a refusal.
INSTANTIATE_TEST_SUITE_P(
    Answers, StartupLoginTest,
    ::testing::Values(
        LoginCase{"Right", {{QStringLiteral("Anna"), QStringLiteral("Geheim1")}}, -1},
        LoginCase{"ApostropheInName", {{QStringLiteral("O'Neil"), QStringLiteral("pw'2")}}, -1},
        LoginCase{"WrongPasswordThenRight",
                  {{QStringLiteral("Anna"), QStringLiteral("geheim1")}, {QStringLiteral("Anna"), QStringLiteral("Geheim1")}},
                  -1},
        LoginCase{"UnknownNameTwiceThenRight",
                  {{QStringLiteral("User1"), QStringLiteral("Geheim1")},
                   {QStringLiteral("Berta"), QStringLiteral("Geheim1")},
                   {QStringLiteral("O'Neil"), QStringLiteral("pw'2")}},
                  -1},
        LoginCase{"ThreeRefusals",
                  {{QStringLiteral("Anna"), QStringLiteral("x")},
                   {QStringLiteral("User1"), QStringLiteral("Geheim1")},
                   {QStringLiteral("O'Neil"), QStringLiteral("Geheim1")}},
                  1},
        LoginCase{"CancelAfterARefusal",
                  {{QStringLiteral("Anna"), QStringLiteral("x")}, {QStringLiteral("Anna"), std::nullopt}}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The time a refusal takes does not tell whether the name exists: an unknown
// name costs the same password check as a wrong password.
TEST_F(LoginTest, AnUnknownNameTakesAsLongAsAWrongPassword)
{
    // Three names to compare: one with a real hash and a wrong password, one not stored at all,
    // and one whose hash column is emptied below.
    addUser(QStringLiteral("Anna"), 3, 600, QStringLiteral("a"));
    addUser(QStringLiteral("Alt"), 4, 600, QString());
    // Sets the hash of the second user to NULL, so its row exists but carries no password hash;
    // the System table is reopened to read the change.
    session.database().exec(QStringLiteral("UPDATE System SET WertMemo = NULL WHERE WertText = 'Alt'"));
    session.system().reopen();
    // Times one refused re-login for a name; the dialogs are scripted before the timer starts, so
    // only ReloginUser's own work is measured.
    auto timeOf = [this](const QString& name) {
        expectLogin(name, QStringLiteral("falsch"));
        dialogs.expectMessage(kRefused, kLoginFailed);
        QElapsedTimer timer;
        timer.start();
        EXPECT_FALSE(ReloginUser(session));
        return timer.nsecsElapsed();
    };
    // The fastest of several rounds, taken in turn, so that a busy machine slows all three alike.
    const QStringList names = {QStringLiteral("Anna"), QStringLiteral("Niemand"), QStringLiteral("Alt")};
    // Starts at the largest value, so the first round's time always replaces it.
    std::vector<qint64> fastest(names.size(), std::numeric_limits<qint64>::max());
    // Five rounds, each timing the three names in turn, so the minimum of each name comes from
    // times spread over the whole run.
    for (int round = 0; round < 5; ++round) {
        for (int i = 0; i < names.size(); ++i)
            fastest[size_t(i)] = std::min(fastest[size_t(i)], timeOf(names[i]));
    }
    // Each other name must take more than an eighth of this reference: with a 40 ms check, e.g.,
    // the floor is 5 ms, which a lookup that skipped the check would stay far below.
    const qint64 wrongPassword = fastest[0];
    // The check itself takes tens of milliseconds; a lookup alone well under one.
    for (int i = 1; i < names.size(); ++i)
        EXPECT_GT(fastest[size_t(i)], wrongPassword / 8)
            << names[i].toStdString() << ": " << fastest[size_t(i)] << " ns against " << wrongPassword << " ns";
}

// With no stored user the very first refusal ends the program with code 1; there are no further
// tries.
TEST_F(LoginTest, WithoutAnyUserTheFirstRefusalEndsTheProgram)
{
    expectLogin(QStringLiteral("User1"), QStringLiteral("pw"));
    dialogs.expectMessage(kRefused, kLoginFailed);
    EXPECT_THROW(LoginUser(session), SessionExit);
    EXPECT_EQ(exitCodes, QVector<int>{1});
}

// Only the name prompt is scripted: Cancel there ends with code 0, and a password prompt would
// find no expectation.
TEST_F(LoginTest, CancelAtTheNameEndsTheProgramWithoutAskingForThePassword)
{
    addUser(QStringLiteral("User1"), 2, 1000, QStringLiteral("pw"));
    dialogs.expectInput(kLogin, kNamePrompt, std::nullopt);
    EXPECT_THROW(LoginUser(session), SessionExit);
    EXPECT_EQ(exitCodes, QVector<int>{0});
    EXPECT_TRUE(session.CurrentUserName.isEmpty());
}

// Inserts a user row without any password hash; StoredUserLevel(1000) gives the level in the form
// the Label column keeps.
TEST_F(LoginTest, AUserWithoutPasswordCannotLogIn)
{
    session.database().exec(QStringLiteral("INSERT INTO System (Feld, WertText, WertInteger, Label) "
                                           "VALUES ('UserName', 'Alt', 5, ?)"),
                            {StoredUserLevel(1000)});
    session.system().reopen();
    // All three tries with an empty password are refused: an empty password never matches a
    // missing hash, and the third refusal ends with code 1.
    for (int i = 0; i < 3; ++i) {
        expectLogin(QStringLiteral("Alt"), QString());
        dialogs.expectMessage(kRefused, kLoginFailed);
    }
    EXPECT_THROW(LoginUser(session), SessionExit);
    EXPECT_EQ(exitCodes, QVector<int>{1});
}

// Three failed re-logins (wrong password, unknown name, Cancel at the name) must keep the
// logged-in user and leave the System table as a page showed it. A later right re-login switches
// the user and still leaves that table in place.
TEST_F(LoginTest, AFailedReloginKeepsTheLoggedInUser)
{
    addUser(QStringLiteral("Anna"), 3, 600, QStringLiteral("a"));
    addUser(QStringLiteral("Bernd"), 4, 100, QStringLiteral("b"));
    expectLogin(QStringLiteral("Anna"), QStringLiteral("a"));
    LoginUser(session);
    // A page on screen shows the DAT settings, its second row current: no
    // re-login, whatever its outcome, moves it.
    zav::db::Table& uni = session.system();
    // SetFilterAndCount filters System on its Typ column and returns the number of rows left, here
    // the DAT settings.
    const int datRows = SetFilterAndCount(uni, zav::db::Filter::eq(QStringLiteral("Typ"),
                                                                   QStringLiteral("Benutzer-Konfiguration-DAT")));
    ASSERT_GE(datRows, 2);
    // The second row rather than the first, so a re-read that fell back to the first row would
    // show in the comparison of currentKey.
    uni.moveTo(1);
    const qint64 shown = uni.currentKey();
    // Checked after every re-login: the filter, the row count and the current row are as before.
    const auto expectUniAsItStood = [&] {
        EXPECT_TRUE(uni.isFiltered());
        EXPECT_EQ(uni.recordCount(), datRows);
        EXPECT_EQ(uni.currentKey(), shown);
    };

    expectLogin(QStringLiteral("Bernd"), QStringLiteral("a"));
    dialogs.expectMessage(kRefused, kLoginFailed);
    EXPECT_FALSE(ReloginUser(session));
    expectUniAsItStood();
    expectLogin(QStringLiteral("Carla"), QStringLiteral("c"));
    dialogs.expectMessage(kRefused, kLoginFailed);
    EXPECT_FALSE(ReloginUser(session));
    expectUniAsItStood();
    // Cancel at the name in a re-login returns false and, unlike at the start, ends nothing:
    // exitCodes stays empty below.
    dialogs.expectInput(kLogin, kNamePrompt, std::nullopt);
    EXPECT_FALSE(ReloginUser(session));

    EXPECT_EQ(session.CurrentUserName, QStringLiteral("Anna"));
    EXPECT_EQ(session.CurrentUserId, 3);
    EXPECT_EQ(session.CurrentUserLevel, 600);
    EXPECT_TRUE(exitCodes.isEmpty());

    expectLogin(QStringLiteral("Bernd"), QStringLiteral("b"));
    EXPECT_TRUE(ReloginUser(session));
    // UserLabelText gives the label text "name ID id" of the user now logged in.
    EXPECT_EQ(UserLabelText(session), QStringLiteral("Bernd ID 4"));
    EXPECT_EQ(session.CurrentUserLevel, 100);
    expectUniAsItStood();
}

// Two programs start at once on a base without users; both have found the
// user list empty and asked. Whether the second commits after the first or
// while it does, one administrator is made, and the other program is told.
class FirstUserRaceTest : public ::testing::TestWithParam<bool> {};

// Both programs are started, each is waited for until it prints "ready" at the first question,
// then both are released, one after the other or together. Exactly one must print "created" and
// the other "taken"; the base then holds one user and an administrator password of that user.
TEST_P(FirstUserRaceTest, TwoProgramsStartingAtOnceMakeOneAdministrator)
{
    const bool oneAfterTheOther = GetParam();
    TempBase base;
    const QStringList names = {QStringLiteral("Anna"), QStringLiteral("Bernd")};
    const QStringList passwords = {QStringLiteral("eins"), QStringLiteral("zwei")};
    // SeparateChannels keeps standard error apart, so it can be printed in a failing assertion
    // while standard output carries only "ready" and the outcome.
    QProcess programs[2];
    for (int i = 0; i < 2; ++i) {
        programs[i].setProcessChannelMode(QProcess::SeparateChannels);
        // ZAV_FIRSTUSER_EXE names the app_firstuser program; each copy gets the same ga.mdb with
        // its own name and password.
        programs[i].start(QStringLiteral(ZAV_FIRSTUSER_EXE), {base.mainDb(), names[i], passwords[i]});
    }
    // Both have checked the user list and wait at the first question.
    for (QProcess& p : programs) {
        ASSERT_TRUE(p.waitForStarted(10000));
        // Output can arrive in pieces; the loop waits until a whole line is there, and a timeout
        // prints the program's standard error.
        while (!p.canReadLine())
            ASSERT_TRUE(p.waitForReadyRead(20000)) << p.readAllStandardError().toStdString();
        ASSERT_EQ(p.readLine().trimmed(), "ready");
    }
    QByteArray said[2];
    // One after the other: write "go" to 0, wait for 0 to finish, then the same for 1. At once:
    // write "go" to 0 without waiting, write "go" to 1, then wait for 0 and 1; the inner loop
    // starts at j = 0 only in that case.
    for (int i = 0; i < 2; ++i) {
        programs[i].write("go\n");
        if (oneAfterTheOther || i == 1) {
            for (int j = oneAfterTheOther ? i : 0; j <= i; ++j) {
                ASSERT_TRUE(programs[j].waitForFinished(60000));
                EXPECT_EQ(programs[j].exitCode(), 0) << programs[j].readAllStandardError().toStdString();
                said[j] = programs[j].readAllStandardOutput().trimmed();
            }
        }
    }
    // Picks the index that said "created"; when neither did, index 1 is chosen and the next
    // expectation fails with its text.
    const int created = said[0] == "created" ? 0 : 1;
    EXPECT_EQ(said[created], "created");
    EXPECT_EQ(said[1 - created], "taken");
    if (oneAfterTheOther) {
        // Released in turn, the first program commits before the second is let go, so the first
        // must be the one that created.
        EXPECT_EQ(created, 0);
    }

    // Opened on the file after both programs have ended, so it reads what they committed.
    Database db(base.mainDb());
    QSqlQuery users = db.exec(QStringLiteral("SELECT WertText, WertInteger, WertMemo FROM System WHERE Feld = 'UserName'"));
    ASSERT_TRUE(users.next());
    EXPECT_EQ(users.value(0).toString(), names[created]);
    EXPECT_EQ(users.value(1).toInt(), kFirstUserId);
    EXPECT_TRUE(VerifyPassword(users.value(2).toString(), passwords[created]));
    EXPECT_FALSE(users.next()) << "a second user " << users.value(0).toString().toStdString();
    // The administrator password is the one of the user who was made.
    QSqlQuery admin = db.exec(QStringLiteral("SELECT WertText FROM System WHERE Feld = ? AND Typ = ?"),
                              {kAdminPasswordFeld, kAdminPasswordTyp});
    ASSERT_TRUE(admin.next());
    EXPECT_TRUE(VerifyPassword(admin.value(0).toString(), passwords[created]));
    EXPECT_FALSE(admin.next());
}

INSTANTIATE_TEST_SUITE_P(Timing, FirstUserRaceTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "OneAfterTheOther" : "AtOnce"; });

// Two hashes of the same password differ because each is salted; verification is case-sensitive,
// an empty hash verifies nothing, and a plain string that is no hash does not verify even against
// itself.
TEST(PasswordHash, VerifiesOnlyTheRightPasswordAgainstAWellFormedHash)
{
    const QString hash = HashPassword(QStringLiteral("Grüße"));
    EXPECT_NE(hash, HashPassword(QStringLiteral("Grüße")));  // salted
    EXPECT_TRUE(VerifyPassword(hash, QStringLiteral("Grüße")));
    EXPECT_FALSE(VerifyPassword(hash, QStringLiteral("grüße")));
    EXPECT_FALSE(VerifyPassword(QString(), QString()));
    EXPECT_FALSE(VerifyPassword(QStringLiteral("Grüße"), QStringLiteral("Grüße")));
}

}  // namespace
