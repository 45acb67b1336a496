#include "app/adminlock.h"
#include "app/login.h"
#include "core/session.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "support/scripteddialogs.h"
#include "support/sessionfixture.h"
#include "support/tempbase.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace zav::app;
using namespace zav::core;
using zav::db::Database;
using zav::test::RecordingProgress;
using zav::test::ScriptedDialogs;
using zav::test::TempBase;
using zav::ui::Answer;
using zav::ui::Buttons;

namespace {

const QString kLogin = QStringLiteral("Anmeldung ");
const QString kNamePrompt = QStringLiteral("Bitte Benutzernamen eingeben :");
const QString kPasswordPrompt = QStringLiteral("Bitte Passwort eingeben :");
const QString kLoginFailed = QStringLiteral("Fehler bei der Anmeldung");
const QString kNewUser = QStringLiteral("Neuer Benutzer");
const QString kNewPassword = QStringLiteral("Wählen Sie ein Passwort. Es gilt auch für die Administration (F11) :");
const QString kRepeatPassword = QStringLiteral("Passwort wiederholen :");
const QString kCreateFailed = QStringLiteral(
    "Kein Benutzer angelegt oder Eingabe ist nicht Aplpha-numerich. Das Programm wird beendet. Versuchen Sie es "
    "erneut.");
const QString kCreateFailedCaption = QStringLiteral("Benutzer anlegen fehlgeschlagen.. ");

class LoginTest : public zav::test::SessionFixture {
protected:
    LoginTest()
    {
        session.ConnectDatabase();
    }

    void addUser(const QString& name, int id, int level, const QString& password)
    {
        zav::test::AddUser(base.mainDb(), name, id, level, password);
        session.system().reopen();
    }

    int userRows()
    {
        QSqlQuery q = session.database().exec(QStringLiteral("SELECT count(*) FROM System WHERE Feld = 'UserName'"));
        return q.next() ? q.value(0).toInt() : -1;
    }

    void expectLogin(const QString& name, const std::optional<QString>& password)
    {
        dialogs.expectInput(kLogin, kNamePrompt, name);
        dialogs.expectInput(kLogin, kPasswordPrompt, password);
    }

};

TEST_F(LoginTest, TheFirstUserIsAnAdministratorWithAPasswordThatAlsoOpensTheAdminLock)
{
    dialogs.expectMessage(QStringLiteral("Es ist kein Benutzer angelegt. Wollen Sie einen Benutzer anlegen ?"),
                          QStringLiteral("Benutzer anlegen.. "), Buttons::YesNo, Answer::Yes);
    dialogs.expectInput(kNewUser, QStringLiteral("Wählen Sie einen Benutzernamen :"), QStringLiteral("Max1"));
    dialogs.expectMessage(QStringLiteral("Wollen Sie den Benutzer Max1 wirklich anlegen ?"),
                          QStringLiteral("Anlegen ?"), Buttons::YesNo, Answer::Yes);
    dialogs.expectInput(kNewUser, kNewPassword, QStringLiteral("geheim"));
    dialogs.expectInput(kNewUser, kRepeatPassword, QStringLiteral("anders"));
    dialogs.expectMessage(QStringLiteral("Die beiden Passwörter stimmen nicht überein."), kNewUser);
    dialogs.expectInput(kNewUser, kNewPassword, QStringLiteral("geheim"));
    dialogs.expectInput(kNewUser, kRepeatPassword, QStringLiteral("geheim"));
    dialogs.expectMessage(QStringLiteral("Benutzer Max1 wurde erfolgreich angelegt !!"),
                          QStringLiteral("Neuer Benutzer angelegt..."));
    ASSERT_TRUE(CreateFirstUser(session));

    QSqlQuery row = session.database().exec(QStringLiteral(
        "SELECT WertText, WertInteger, Beschreibung, Label, WertMemo FROM System WHERE Feld = 'UserName'"));
    ASSERT_TRUE(row.next());
    EXPECT_EQ(row.value(0).toString(), QStringLiteral("Max1"));
    EXPECT_EQ(row.value(1).toInt(), 2);
    EXPECT_EQ(row.value(2).toString(), QStringLiteral("Benutzer"));
    EXPECT_EQ(row.value(3).toByteArray(), QByteArray("\xCE\xCF\xCF\xCF"));  // "1000" scrambled
    EXPECT_TRUE(row.value(4).toString().startsWith(QStringLiteral("$argon2id$")));
    EXPECT_TRUE(VerifyPassword(row.value(4).toString(), QStringLiteral("geheim")));
    EXPECT_FALSE(row.next());
    EXPECT_TRUE(CheckAdminPassword(session, QStringLiteral("geheim")));

    expectLogin(QStringLiteral("Max1"), QStringLiteral("geheim"));
    LoginUser(session);
    EXPECT_EQ(session.CurrentUserName, QStringLiteral("Max1"));
    EXPECT_EQ(session.CurrentUserId, 2);
    EXPECT_EQ(session.CurrentUserLevel, kFirstUserLevel);
    EXPECT_FALSE(session.system().isFiltered());
}

// Every way the first-user dialog can end without a user.
struct RefusedCase {
    const char* name;
    std::optional<QString> typedName;  // nullopt: the first question is answered No
    Answer confirm;                    // the answer to "wirklich anlegen ?"
    std::optional<QString> password;   // nullopt: Cancel at the password
};

class FirstUserRefusedTest : public LoginTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(FirstUserRefusedTest, CreatesNoUserAndNoAdministratorPassword)
{
    const RefusedCase& c = GetParam();
    dialogs.expectMessage(QStringLiteral("Es ist kein Benutzer angelegt. Wollen Sie einen Benutzer anlegen ?"),
                          QStringLiteral("Benutzer anlegen.. "), Buttons::YesNo,
                          c.typedName ? Answer::Yes : Answer::No);
    if (c.typedName) {
        dialogs.expectInput(kNewUser, QStringLiteral("Wählen Sie einen Benutzernamen :"), *c.typedName);
        if (c.typedName->isEmpty()) {
            dialogs.expectMessage(QStringLiteral("Es wurde kein Name angegeben, Programm wird beendet.."),
                                  QStringLiteral("Neuer Benutzer angelegem.."));
        } else {
            dialogs.expectMessage(QStringLiteral("Wollen Sie den Benutzer ") + *c.typedName
                                      + QStringLiteral(" wirklich anlegen ?"),
                                  QStringLiteral("Anlegen ?"), Buttons::YesNo, c.confirm);
            if (c.confirm == Answer::Yes && !c.password)
                dialogs.expectInput(kNewUser, kNewPassword, std::nullopt);
        }
        dialogs.expectMessage(kCreateFailed, kCreateFailedCaption);
    }
    EXPECT_FALSE(CreateFirstUser(session));
    EXPECT_EQ(userRows(), 0);
    EXPECT_FALSE(AdminPasswordIsSet(session));
}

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

TEST_F(LoginTest, AnExistingUserMeansNoFirstUserDialog)
{
    addUser(QStringLiteral("Anna"), 3, 200, QStringLiteral("pw"));
    EXPECT_FALSE(CreateFirstUser(session));
    EXPECT_EQ(userRows(), 1);
}

// The start-up login: what each answer leads to.
struct LoginCase {
    const char* name;
    QString typedName;
    std::optional<QString> password;  // nullopt: Cancel
    QString message;                  // empty: none
    int exitCode;                     // -1: logged in
};

class StartupLoginTest : public LoginTest, public ::testing::WithParamInterface<LoginCase> {};

TEST_P(StartupLoginTest, LogsInOrEndsTheProgram)
{
    addUser(QStringLiteral("Anna"), 3, 499, QStringLiteral("Geheim1"));
    addUser(QStringLiteral("O'Neil"), 4, 700, QStringLiteral("pw'2"));
    const LoginCase& c = GetParam();
    expectLogin(c.typedName, c.password);
    if (!c.message.isEmpty())
        dialogs.expectMessage(c.message, kLoginFailed);
    if (c.exitCode < 0) {
        LoginUser(session);
        EXPECT_EQ(session.CurrentUserName, c.typedName);
        EXPECT_TRUE(exitCodes.isEmpty());
    } else {
        EXPECT_THROW(LoginUser(session), SessionExit);
        EXPECT_EQ(exitCodes, QVector<int>{c.exitCode});
        EXPECT_TRUE(session.CurrentUserName.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, StartupLoginTest,
    ::testing::Values(
        LoginCase{"Right", QStringLiteral("Anna"), QStringLiteral("Geheim1"), {}, -1},
        LoginCase{"ApostropheInName", QStringLiteral("O'Neil"), QStringLiteral("pw'2"), {}, -1},
        LoginCase{"WrongPassword", QStringLiteral("Anna"), QStringLiteral("geheim1"),
                  QStringLiteral("Falsches Passwort !"), 1},
        LoginCase{"UnknownName", QStringLiteral("User1"), QStringLiteral("Geheim1"),
                  QStringLiteral("Unbekannter Benutzer !"), 1},
        LoginCase{"Cancel", QStringLiteral("Anna"), std::nullopt, {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoginTest, CancelAtTheNameEndsTheProgramWithoutAskingForThePassword)
{
    addUser(QStringLiteral("User1"), 2, 1000, QStringLiteral("pw"));
    dialogs.expectInput(kLogin, kNamePrompt, std::nullopt);
    EXPECT_THROW(LoginUser(session), SessionExit);
    EXPECT_EQ(exitCodes, QVector<int>{0});
    EXPECT_TRUE(session.CurrentUserName.isEmpty());
}

TEST_F(LoginTest, AUserWithoutPasswordCannotLogIn)
{
    session.database().exec(QStringLiteral("INSERT INTO System (Feld, WertText, WertInteger, Label) "
                                           "VALUES ('UserName', 'Alt', 5, ?)"),
                            {StoredUserLevel(1000)});
    session.system().reopen();
    expectLogin(QStringLiteral("Alt"), QString());
    dialogs.expectMessage(QStringLiteral("Falsches Passwort !"), kLoginFailed);
    EXPECT_THROW(LoginUser(session), SessionExit);
    EXPECT_EQ(exitCodes, QVector<int>{1});
}

TEST_F(LoginTest, AFailedReloginKeepsTheLoggedInUser)
{
    addUser(QStringLiteral("Anna"), 3, 600, QStringLiteral("a"));
    addUser(QStringLiteral("Bernd"), 4, 100, QStringLiteral("b"));
    expectLogin(QStringLiteral("Anna"), QStringLiteral("a"));
    LoginUser(session);

    expectLogin(QStringLiteral("Bernd"), QStringLiteral("a"));
    dialogs.expectMessage(QStringLiteral("Falsches Passwort !"), kLoginFailed);
    EXPECT_FALSE(ReloginUser(session));
    expectLogin(QStringLiteral("Carla"), QStringLiteral("c"));
    dialogs.expectMessage(QStringLiteral("Unbekannter Benutzer !"), kLoginFailed);
    EXPECT_FALSE(ReloginUser(session));
    EXPECT_EQ(session.system().recordCount(), 0);  // left filtered to the unknown name
    dialogs.expectInput(kLogin, kNamePrompt, std::nullopt);
    EXPECT_FALSE(ReloginUser(session));

    EXPECT_EQ(session.CurrentUserName, QStringLiteral("Anna"));
    EXPECT_EQ(session.CurrentUserId, 3);
    EXPECT_EQ(session.CurrentUserLevel, 600);
    EXPECT_TRUE(exitCodes.isEmpty());

    expectLogin(QStringLiteral("Bernd"), QStringLiteral("b"));
    EXPECT_TRUE(ReloginUser(session));
    EXPECT_EQ(UserLabelText(session), QStringLiteral("Bernd ID 4"));
    EXPECT_EQ(session.CurrentUserLevel, 100);
}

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
