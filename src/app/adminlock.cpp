#include "adminlock.h"

#include "core/passwordhash.h"
#include "core/session.h"
#include "core/sqlhelpers.h"
#include "core/systemstore.h"
#include "platform/db/table.h"

#include <stdexcept>

namespace zav::app {

using namespace zav::core;

namespace {

QString storedHash(Session& session)
{
    return GetSystemEntry(session.table(QStringLiteral("uni")), kAdminPasswordFeld, kAdminPasswordTyp, false,
                          WertTextColumn);
}

}  // namespace

bool SetAdminPassword(Session& session, const QString& password)
{
    if (password.isEmpty())
        return false;
    const QString text = HashPassword(password);
    db::Table& uni = session.table(QStringLiteral("uni"));
    if (!SetSystemEntry(uni, kAdminPasswordFeld, kAdminPasswordTyp, text, false, WertTextColumn).isEmpty())
        return true;
    // A database set up before the setting existed has no row for it yet.
    uni.append();
    try {
        uni.setValue(QStringLiteral("Feld"), kAdminPasswordFeld);
        uni.setValue(QStringLiteral("Typ"), kAdminPasswordTyp);
        uni.setValue(QStringLiteral("WertText"), text);
        uni.setValue(QStringLiteral("Beschreibung"), QStringLiteral("Hash des Administrator-Passworts"));
        uni.post();
    } catch (...) {
        uni.cancel();
        throw;
    }
    return true;
}

bool CheckAdminPassword(Session& session, const QString& typed)
{
    if (typed.isEmpty())
        return false;
    return VerifyPassword(storedHash(session), typed);
}

bool AdminPasswordIsSet(Session& session)
{
    return !storedHash(session).isEmpty();
}

}  // namespace zav::app
