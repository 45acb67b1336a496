#pragma once

// The passwords of the two mail accounts (`EmailPW1`, `EmailPW2`). Their
// `System` rows stay in the table with an empty `WertText`, so that the
// account page lists them; the password itself lives in the secret store of
// the session, under a key of the database folder and the row's `Feld`. When
// no secret service answers, the user is told once per run and the password is
// kept in memory until the program ends.

#include <QString>

#include <optional>

namespace zav::core {

class Session;

// True for the `Feld` of a mail password row ("EmailPW1", "EmailPW2").
bool IsMailPasswordField(const QString& feld);

// The key under which the password of `feld` is kept for this database folder.
QString MailSecretKey(const Session& session, const QString& feld);

// Stores the password of `feld`; an empty password forgets it.
void StoreMailPassword(Session& session, const QString& feld, const QString& password);

// The password of `feld`; nullopt when none is kept (or none can be read).
std::optional<QString> MailPassword(Session& session, const QString& feld);

}  // namespace zav::core
