#pragma once

#include "core/moduleconfig.h"
#include "core/passwordhash.h"

// Users and their login. A user is a System row: `Feld` "UserName",
// `WertText` the name, `WertInteger` the user ID, `Beschreibung` "Benutzer",
// `Label` the user level (scrambled) and `WertMemo` the Argon2id hash of the
// user's password (libsodium's crypto_pwhash_str form). A row without a
// hash cannot log in.
//
// The first user is created at the first start, as an administrator with a
// password; the administrator password of the admin lock is set with it. Every
// login asks for name and password.

#include <QString>
#include <QVariant>

namespace zav::core {
class Session;
}  // namespace zav::core

namespace zav::app {

using core::Session;
using core::kRestrictedLevelLimit;

// The level of the first user, an administrator.
inline constexpr int kFirstUserLevel = 1000;
// The ID of the first user.
inline constexpr int kFirstUserId = 2;

// The user level from the text of `Label` (as SystemFieldText reads it): the
// descrambled text's leading number, 0 when there is none.
int UserLevelOf(const QString& label);
// The stored form of a user level: the scrambled digits as raw bytes.
QVariant StoredUserLevel(int level);

// The caption of `Label_UserName`: name, " ID " and the ID.
QString UserLabelText(const Session& session);

// First start: when `System` has no user row, offers to create the first user
// (a name of letters and digits, then a password typed twice) and stores it
// with kFirstUserId and kFirstUserLevel; the same password becomes the
// administrator password of the admin lock, in the same transaction. When
// another program on the same base created a user in the meantime, nothing is
// stored and the user is told to log in. Leaves `System` filtered to the user
// rows unless a user was created. Returns true when a user was created.
bool CreateFirstUser(Session& session);

// The start-up login: asks name and password and logs the user in (the
// session's CurrentUserName, CurrentUserId, CurrentUserLevel). An unknown name
// and a wrong password get the same message and may be typed again, three
// tries in all (one when there is no user at all); then the program ends with
// exit code 1. Cancel ends it with 0.
void LoginUser(Session& session);

// The re-login (F12): asks name and password; Cancel, an unknown name or a
// wrong password keep the logged-in user (the last two say so, in one text).
// The user's row is read by a query of its own: `System` (`uni`) keeps the
// filter and row it had, whatever the outcome. Returns true when a user was
// logged in.
bool ReloginUser(Session& session);

// Sets the password of an existing user row; false when there is no such user.
bool SetUserPassword(Session& session, const QString& userName, const QString& password);

// The level of a further user with full rights, and of a restricted one.
inline constexpr int kUserLevel = 500;
inline constexpr int kRestrictedUserLevel = 499;

// Adds a further user: a `UserName` row named `name` (letters and digits, not
// yet taken, ignoring case) whose ID is the highest user ID + 1, at `level`,
// without a password (one is set with SetUserPassword before the user can log
// in). Returns the reason when the name is refused, else an empty text.
QString AddUser(Session& session, const QString& name, int level);

}  // namespace zav::app
