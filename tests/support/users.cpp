#include "support/sessionfixture.h"

#include "app/login.h"
#include "core/passwordhash.h"
#include "platform/db/database.h"

namespace zav::test {

void AddUser(const QString& mainDb, const QString& name, int id, int level, const QString& password)
{
    db::Database(mainDb).exec(
        QStringLiteral("INSERT INTO System (Feld, WertText, WertInteger, Beschreibung, Label, WertMemo) "
                       "VALUES ('UserName', ?, ?, 'Benutzer', ?, ?)"),
        {name, id, app::StoredUserLevel(level), core::HashPassword(password)});
}

}  // namespace zav::test
