/*
 * Keeps the administrator password as an Argon2id hash in one System row. Setting it writes that
 * row, adding it when missing; checking reads the hash back and verifies the typed text against
 * it. An empty stored hash means no password has been set.
 */
#include "adminlock.h"

#include "core/passwordhash.h"
#include "core/session.h"
#include "core/sqlhelpers.h"
#include "core/systemstore.h"
#include "platform/db/table.h"

#include <stdexcept>

namespace zav::core {

using namespace zav::core;

namespace {

QString storedHash(Session& session)
{
    // The hash is the WertText of the row keyed by the password's Feld and Typ.
    return GetSystemEntry(session.system(), kAdminPasswordFeld, kAdminPasswordTyp, false,
                          WertTextColumn);
}

}  // namespace

bool SetAdminPassword(Session& session, const QString& password)
{
    if (password.isEmpty())
        return false;
    // A database set up before the setting existed has no row for it yet.
    UpsertSystemRow(session.system(), SystemKey(kAdminPasswordFeld, kAdminPasswordTyp),
                    {{QStringLiteral("Feld"), kAdminPasswordFeld},
                     {QStringLiteral("Typ"), kAdminPasswordTyp},
                     {QStringLiteral("WertText"), HashPassword(password)},
                     {QStringLiteral("Beschreibung"), QStringLiteral("Hash des Administrator-Passworts")}});
    return true;
}

bool CheckAdminPassword(Session& session, const QString& typed)
{
    // Empty input is refused before any lookup, so it can never match.
    if (typed.isEmpty())
        return false;
    return VerifyPassword(storedHash(session), typed);
}

bool AdminPasswordIsSet(Session& session)
{
    return !storedHash(session).isEmpty();
}

}  // namespace zav::core
