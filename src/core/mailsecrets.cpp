/*
 * Keeps the two mail passwords in the session's secret store, under a key made of the database
 * folder's absolute path and the upper-cased `Feld`. When there is no store, or it throws
 * SecretStoreUnavailable, the password goes into the session's in-memory map `runOnly` instead.
 * Reads check that map first and the store second. The session flag `unavailableSaid` makes sure
 * the warning appears only once.
 */
#include "mailsecrets.h"

#include "core/session.h"
#include "platform/secrets/secretstore.h"

#include <QDir>
#include <QRegularExpression>

namespace zav::core {

namespace {

const QString kCaption = QStringLiteral("E-Mail-Passwort");

// Says once per run that the password stays in memory only.
void sayUnavailable(Session& session, const QString& reason)
{
    // The flag lives in the session, so every failure after the first stays silent for the rest of
    // the run.
    if (session.secrets.unavailableSaid)
        return;
    session.secrets.unavailableSaid = true;
    QString text = QStringLiteral("Der Schlüsselbund des Desktops ist nicht erreichbar. "
                                  "E-Mail-Passwörter werden deshalb nur bis zum Ende des Programms behalten "
                                  "und nirgends gespeichert.");
    if (!reason.isEmpty())
        text += QStringLiteral("\n\n") + reason;
    session.dialogs().message(text, kCaption, ui::Buttons::Ok, ui::Icon::Warning);
}

}  // namespace

bool IsMailPasswordField(const QString& feld)
{
    // Letter case is ignored, so "emailpw2" matches, but "EmailPW3" and "EmailPW" do not.
    static const QRegularExpression name(QStringLiteral("^EmailPW[12]$"), QRegularExpression::CaseInsensitiveOption);
    return name.match(feld).hasMatch();
}

// A relative or ".." path becomes one absolute key: DbDir "/srv/x/../db" and feld "EmailPW1" give
// "/srv/db/EMAILPW1".
QString MailSecretKey(const Session& session, const QString& feld)
{
    // One database folder is one installation's branch (and year): each keeps its own accounts.
    return QDir::cleanPath(QDir(session.DbDir).absolutePath()) + QLatin1Char('/') + feld.toUpper();
}

void StoreMailPassword(Session& session, const QString& feld, const QString& password)
{
    const QString key = MailSecretKey(session, feld);
    SecretState& state = session.secrets;
    if (state.store) {
        try {
            if (password.isEmpty())
                state.store->remove(key);
            else
                state.store->write(key, password);
            // The memory copy is dropped because MailPassword reads `runOnly` first, and a stale
            // copy would shadow the stored value.
            state.runOnly.remove(key);
            return;
        } catch (const secrets::SecretStoreUnavailable& e) {
            sayUnavailable(session, QString::fromStdString(e.what()));
        }
    } else {
        sayUnavailable(session, {});
    }
    // Reached only when the store is missing or failed.
    if (password.isEmpty())
        state.runOnly.remove(key);
    else
        state.runOnly.insert(key, password);
}

std::optional<QString> MailPassword(Session& session, const QString& feld)
{
    const QString key = MailSecretKey(session, feld);
    SecretState& state = session.secrets;
    // A memory copy is returned without asking the store.
    if (const auto kept = state.runOnly.constFind(key); kept != state.runOnly.constEnd())
        return *kept;
    if (!state.store)
        return std::nullopt;
    try {
        return state.store->read(key);
    } catch (const secrets::SecretStoreUnavailable& e) {
        sayUnavailable(session, QString::fromStdString(e.what()));
        return std::nullopt;
    }
}

}  // namespace zav::core
