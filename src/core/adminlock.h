#pragma once

// The administrator password that opens the admin tab. Only its Argon2id hash
// is kept, in the `System` row Feld "AdminPasswortHash", Typ "System3"; there
// is no built-in password: until the first start sets one, nothing opens the
// lock.

#include <QString>

namespace zav::core {

class Session;

inline const QString kAdminPasswordFeld = QStringLiteral("AdminPasswortHash");
inline const QString kAdminPasswordTyp = QStringLiteral("System3");

// Stores the hash of `password` as the administrator password, appending the
// row when it is missing. Returns false, writing nothing, for an empty
// password. Throws DbError when the row cannot be written and
// std::runtime_error when no hash could be made. Leaves `uni` unfiltered.
bool SetAdminPassword(Session& session, const QString& password);

// True when `typed` is the administrator password (letter case counts); false
// when it is not, or when no password has been set. The comparison runs in
// constant time. Leaves `uni` unfiltered.
bool CheckAdminPassword(Session& session, const QString& typed);

// True when an administrator password has been set.
bool AdminPasswordIsSet(Session& session);

}  // namespace zav::core
