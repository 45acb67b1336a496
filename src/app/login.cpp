#include "login.h"

#include "core/adminlock.h"
#include "core/session.h"
#include "core/sqlhelpers.h"
#include "core/systemstore.h"
#include "core/texthelpers.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/ui/boxtext.h"

#include <QSqlQuery>

#include <optional>
#include <stdexcept>

namespace zav::app {

using namespace zav::core;

using zav::db::Filter;
using zav::db::Table;
using zav::ui::Answer;
using zav::ui::Buttons;

namespace {

const QString kLoginCaption = QStringLiteral("Anmeldung ");
const QString kNamePrompt = QStringLiteral("Bitte Benutzernamen eingeben :");
const QString kPasswordPrompt = QStringLiteral("Bitte Passwort eingeben :");
const QString kLoginFailedCaption = QStringLiteral("Fehler bei der Anmeldung");
// One text for an unknown name and a wrong password: the dialog does not tell
// which names exist.
const QString kLoginRefused = QStringLiteral("Unbekannter Benutzer oder falsches Passwort !");
const QString kNewUserCaption = QStringLiteral("Neuer Benutzer");

const QString kUserFeld = QStringLiteral("UserName");
const QString kFirstUserTaken = QStringLiteral(
    "An einem anderen Arbeitsplatz wurde inzwischen ein Benutzer angelegt. Es wird kein weiterer angelegt; bitte "
    "melden Sie sich an.");

// Exit codes of the start-up login.
constexpr int kExitLoginCancelled = 0;
constexpr int kExitLoginFailed = 1;
// Name and password may be typed this often at the start-up.
constexpr int kLoginTries = 3;

Filter userRows()
{
    return Filter::eq(QStringLiteral("Feld"), kUserFeld);
}

Filter userRow(const QString& name)
{
    return userRows() && Filter::eq(QStringLiteral("WertText"), name);
}

// The user rows as stored now, whatever `uni` last read.
int userCount(Session& session)
{
    QSqlQuery q = session.database().exec(QStringLiteral("SELECT count(*) FROM System WHERE Feld = ?"), {kUserFeld});
    return q.next() ? q.value(0).toInt() : 0;
}

struct Credentials {
    QString name;
    QString password;
};

std::optional<Credentials> askCredentials(ui::Dialogs& dialogs)
{
    const std::optional<QString> name = dialogs.input(kLoginCaption, kNamePrompt, QStringLiteral("User1"));
    if (!name)
        return std::nullopt;
    const std::optional<QString> password = dialogs.input(kLoginCaption, kPasswordPrompt, {}, true);
    if (!password)
        return std::nullopt;
    return Credentials{*name, *password};
}

enum class Check { Ok, UnknownUser, WrongPassword };

// Filters `System` to the user's rows and checks the password against the
// first of them; on success that row stays current. An unknown name costs the
// same password check, so the time taken does not tell which names exist.
Check checkCredentials(Table& uni, const Credentials& credentials)
{
    const bool known = SetFilterAndCount(uni, userRow(credentials.name)) >= 1;
    const QString hash = known ? SystemFieldText(uni, QStringLiteral("WertMemo")) : QString();
    const bool verified = VerifyPassword(hash, credentials.password);
    if (!known)
        return Check::UnknownUser;
    return verified ? Check::Ok : Check::WrongPassword;
}

// The first row of the user `name` in `uni`'s order, as stored now, read by a
// query of its own: a re-login leaves `uni`, which pages on screen show and
// edit, on the filter and row it had. No row for an unknown name.
struct StoredUser {
    QString name;
    int id = 0;
    QString label;
    QString hash;
};

QString storedText(const QVariant& value)
{
    return value.typeId() == QMetaType::QByteArray ? FromWindows1252(value.toByteArray()) : value.toString();
}

std::optional<StoredUser> storedUserRow(Table& uni, const QString& name)
{
    QVariantList values;
    const QString keys = uni.keyQuery(userRow(name), values);
    QSqlQuery q = uni.database().exec(
        QStringLiteral("SELECT WertText, WertInteger, Label, WertMemo FROM %1 WHERE rowid = (%2 LIMIT 1)")
            .arg(zav::db::quoteIdentifier(uni.tableName()), keys),
        values);
    std::optional<StoredUser> user;
    if (q.next())
        user = StoredUser{storedText(q.value(0)), q.value(1).toInt(), storedText(q.value(2)), storedText(q.value(3))};
    // Ended before any message: an open read would hold other workstations' commits.
    q.finish();
    return user;
}

void takeUser(Session& session, Table& uni)
{
    session.CurrentUserName = SystemFieldText(uni, QStringLiteral("WertText"));
    session.CurrentUserId = uni.value(QStringLiteral("WertInteger")).toInt();
    session.CurrentUserLevel = UserLevelOf(SystemFieldText(uni, QStringLiteral("Label")));
    ClearFilterAndCount(uni);
}

// A new password typed twice; nullopt on Cancel.
std::optional<QString> askNewPassword(ui::Dialogs& dialogs)
{
    for (;;) {
        const std::optional<QString> first = dialogs.input(
            kNewUserCaption, QStringLiteral("Wählen Sie ein Passwort. Es gilt auch für die Administration (F11) :"),
            {}, true);
        if (!first)
            return std::nullopt;
        if (first->isEmpty()) {
            dialogs.message(kPasswordEmpty, kNewUserCaption, Buttons::Ok);
            continue;
        }
        const std::optional<QString> second =
            dialogs.input(kNewUserCaption, QStringLiteral("Passwort wiederholen :"), {}, true);
        if (!second)
            return std::nullopt;
        const QString problem = NewPasswordProblem(*first, *second);
        if (problem.isEmpty())
            return first;
        dialogs.message(problem, kNewUserCaption, Buttons::Ok);
    }
}


}  // namespace

int UserLevelOf(const QString& label)
{
    return StdStringToInt(Descramble(label));
}

QVariant StoredUserLevel(int level)
{
    return QVariant(Scramble(QString::number(level)).toLatin1());
}

QString UserLabelText(const Session& session)
{
    return session.CurrentUserName + QStringLiteral(" ID ") + QString::number(session.CurrentUserId);
}

bool CreateFirstUser(Session& session)
{
    Table& uni = session.system();
    if (SetFilterAndCount(uni, userRows()) >= 1)
        return false;

    ui::Dialogs& dialogs = session.dialogs();
    if (dialogs.message(QStringLiteral("Es ist kein Benutzer angelegt. Wollen Sie einen Benutzer anlegen ?"),
                        QStringLiteral("Benutzer anlegen.. "), Buttons::YesNo)
        != Answer::Yes)
        return false;

    const QString name =
        dialogs.inputBox(QStringLiteral("Neuer Benutzer"), QStringLiteral("Wählen Sie einen Benutzernamen :"), {});
    bool confirmed = false;
    if (name.isEmpty()) {
        dialogs.message(QStringLiteral("Es wurde kein Name angegeben, Programm wird beendet.."),
                        QStringLiteral("Neuer Benutzer angelegem.."), Buttons::Ok);
    } else {
        confirmed = dialogs.message(QStringLiteral("Wollen Sie den Benutzer ") + ui::Shortened(name)
                                        + QStringLiteral(" wirklich anlegen ?"),
                                    QStringLiteral("Anlegen ?"), Buttons::YesNo)
                    == Answer::Yes;
    }

    std::optional<QString> password;
    if (confirmed && IsAlnumText(name))
        password = askNewPassword(dialogs);
    if (!password) {
        dialogs.message(QStringLiteral("Kein Benutzer angelegt oder Eingabe ist nicht Aplpha-numerich. Das Programm "
                                       "wird beendet. Versuchen Sie es erneut."),
                        QStringLiteral("Benutzer anlegen fehlgeschlagen.. "), Buttons::Ok);
        return false;
    }

    // The user and the administrator password belong together: both or neither.
    // Another program on the same base may have created the first user while
    // this one asked: the check is made again under the write lock, which
    // holds until the commit, so only one of them creates it.
    const QString hash = HashPassword(*password);
    bool taken = false;
    {
        zav::db::Transaction transaction(session.database(), {}, zav::db::Transaction::Lock::Immediate);
        taken = userCount(session) > 0;
        if (!taken) {
            UpsertSystemRow(uni, userRow(name),
                            {{QStringLiteral("WertText"), name},
                             {QStringLiteral("Feld"), kUserFeld},
                             {QStringLiteral("Beschreibung"), QStringLiteral("Benutzer")},
                             {QStringLiteral("WertInteger"), kFirstUserId},
                             {QStringLiteral("Label"), StoredUserLevel(kFirstUserLevel)},
                             {QStringLiteral("WertMemo"), hash}});
            SetAdminPassword(session, *password);
            transaction.commit();
        }
    }
    if (taken) {
        dialogs.message(kFirstUserTaken, QStringLiteral("Benutzer anlegen.. "), Buttons::Ok);
        return false;
    }

    dialogs.message(QStringLiteral("Benutzer ") + ui::Shortened(name) + QStringLiteral(" wurde erfolgreich angelegt !!"),
                    QStringLiteral("Neuer Benutzer angelegt..."), Buttons::Ok);
    return true;
}

void LoginUser(Session& session)
{
    ui::Dialogs& dialogs = session.dialogs();
    Table& uni = session.system();
    for (int attempt = 1; attempt <= kLoginTries; ++attempt) {
        const std::optional<Credentials> credentials = askCredentials(dialogs);
        if (!credentials)
            session.exit(kExitLoginCancelled);
        if (checkCredentials(uni, *credentials) == Check::Ok) {
            takeUser(session, uni);
            return;
        }
        dialogs.message(kLoginRefused, kLoginFailedCaption, Buttons::Ok);
        // Without any user no try can succeed.
        if (userCount(session) == 0)
            break;
    }
    session.exit(kExitLoginFailed);
}

bool ReloginUser(Session& session)
{
    ui::Dialogs& dialogs = session.dialogs();
    const std::optional<Credentials> credentials = askCredentials(dialogs);
    if (!credentials)
        return false;

    // An unknown name costs the same password check, as at the start.
    const std::optional<StoredUser> user = storedUserRow(session.system(), credentials->name);
    const bool verified = VerifyPassword(user ? user->hash : QString(), credentials->password);
    if (!user || !verified) {
        dialogs.message(kLoginRefused, kLoginFailedCaption, Buttons::Ok);
        return false;
    }
    session.CurrentUserName = user->name;
    session.CurrentUserId = user->id;
    session.CurrentUserLevel = UserLevelOf(user->label);
    return true;
}

bool SetUserPassword(Session& session, const QString& userName, const QString& password)
{
    Table& uni = session.system();
    const bool known = SetFilterAndCount(uni, userRow(userName)) > 0;
    ClearFilterAndCount(uni);
    if (!known)
        return false;
    UpsertSystemRow(uni, userRow(userName), {{QStringLiteral("WertMemo"), HashPassword(password)}});
    return true;
}

QString AddUser(Session& session, const QString& name, int level)
{
    if (name.isEmpty() || !IsAlnumText(name))
        return QStringLiteral("Der Benutzername darf nur aus Buchstaben und Ziffern bestehen.");
    zav::db::Transaction transaction(session.database());
    QSqlQuery taken = session.database().exec(
        QStringLiteral("SELECT count(*) FROM System WHERE Feld = ? AND WertText = ?"), {kUserFeld, name});
    if (taken.next() && taken.value(0).toInt() > 0)
        return QStringLiteral("Den Benutzer ") + name + QStringLiteral(" gibt es bereits.");
    QSqlQuery highest =
        session.database().exec(QStringLiteral("SELECT max(WertInteger) FROM System WHERE Feld = ?"), {kUserFeld});
    const int id = (highest.next() ? highest.value(0).toInt() : kFirstUserId - 1) + 1;
    UpsertSystemRow(session.system(), userRow(name),
                    {{QStringLiteral("WertText"), name},
                     {QStringLiteral("Feld"), kUserFeld},
                     {QStringLiteral("Beschreibung"), QStringLiteral("Benutzer")},
                     {QStringLiteral("WertInteger"), std::max(id, kFirstUserId + 1)},
                     {QStringLiteral("Label"), StoredUserLevel(level)}});
    transaction.commit();
    return {};
}

}  // namespace zav::app
