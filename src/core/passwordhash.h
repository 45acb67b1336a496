#pragma once

#include <QString>

namespace zav::core {

// An Argon2id hash of the password in libsodium's text form (salted, with its
// parameters), for user logins and the administrator lock alike.
QString HashPassword(const QString& password);
// Checks a password against such a hash in constant time; false for an empty
// or malformed hash.
bool VerifyPassword(const QString& hash, const QString& password);

}  // namespace zav::core
