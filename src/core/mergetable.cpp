#include "mergetable.h"

#include "core/session.h"
#include "platform/db/database.h"
#include "platform/db/schema.h"
#include "platform/db/table.h"

namespace zav::core {

void FillGaFelderDruck(Session& session, db::Table* source)
{
    db::Table& from = source ? *source : session.table(QStringLiteral("gafelder1"));
    db::Database& db = session.database();
    const QString merge = QString::fromLatin1(db::kMergeTable);
    // The row by its key: the report number alone may be empty on several rows.
    const qint64 key = from.isOpen() && !from.eof() ? from.currentKey() : 0;
    {
        db::Transaction transaction(db);
        db.exec(QStringLiteral("DELETE FROM ") + db::quoteIdentifier(merge));
        if (key != 0)
            db.exec(db::insertSelectSql(db, from.tableName(), merge, QStringLiteral("rowid = ?")), {key});
        transaction.commit();
    }
    session.table(merge).reopen();
}

}  // namespace zav::core
