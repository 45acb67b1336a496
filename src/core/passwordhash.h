#pragma once

#include <QString>

namespace zav::core {

// An Argon2id hash of the password in libsodium's text form (salted, with its
// parameters), for user logins and the administrator lock alike.
QString HashPassword(const QString& password);
// Checks a password against such a hash in constant time; false for an empty
// or malformed hash. A missing hash (empty) costs one full check as well, so
// that a login for a name that does not exist takes as long as a wrong password.
bool VerifyPassword(const QString& hash, const QString& password);

// Why a new password typed twice is refused; empty when it is taken. The same
// texts for every place a password is chosen.
inline const QString kPasswordEmpty = QStringLiteral("Das Passwort darf nicht leer sein.");
inline const QString kPasswordsDiffer = QStringLiteral("Die beiden Passwörter stimmen nicht überein.");
QString NewPasswordProblem(const QString& first, const QString& second);

}  // namespace zav::core
