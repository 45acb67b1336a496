#include "mergetable.h"

#include "core/session.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/db/tablenames.h"

namespace zav::core {

void FillGaFelderDruck(Session& session, db::Table* source)
{
    db::Table& from = source ? *source : session.table(db::kReports);
    db::Database& db = session.database();
    // The row by its key: the report number alone may be empty on several rows.
    const qint64 key = from.isOpen() && !from.eof() ? from.currentKey() : 0;
    {
        db::Transaction transaction(db);
        db.exec(QStringLiteral("DELETE FROM gaFelderDruck"));
        if (key != 0)
            db.exec(db::insertSelectSql(db, from.tableName(), db::kMergeTable.sql(), QStringLiteral("rowid = ?")),
                    {key});
        transaction.commit();
    }
    session.table(db::kMergeTable).reopen();
}

}  // namespace zav::core
