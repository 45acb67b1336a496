/*
 * Stores a statement's column names and sample values in `ImpLexwareFelder` and reads the names
 * back in place order. StoreStatementColumns checks that every text fits before the transaction
 * opens, then replaces all rows at once.
 */
#include "bookingtable.h"

#include "core/session.h"
#include "core/sqlhelpers.h"
#include "platform/db/database.h"
#include "platform/db/table.h"

#include <QSqlQuery>

namespace zav::billing {

namespace {
}

void StoreStatementColumns(core::Session& session, const QVector<StatementColumn>& columns)
{
    db::Table& table = session.table(db::kStatementFields);
    for (const StatementColumn& column : columns)
        table.requireTextsFit({{QStringLiteral("FeldName"), column.first}, {QStringLiteral("Feldwert"), column.second}});
    db::Database& db = session.database();
    {
        db::Transaction transaction(db);
        db.exec(QStringLiteral("DELETE FROM \"ImpLexwareFelder\""));
        int position = 0;
        // The pre-increment makes the first column's place 1: three columns get 1, 2 and 3.
        for (const StatementColumn& column : columns)
            db.exec(QStringLiteral("INSERT INTO \"ImpLexwareFelder\" (\"FeldName\", \"Feldwert\", \"Position\") "
                                   "VALUES (?, ?, ?)"),
                    {column.first, column.second, ++position});
        transaction.commit();
    }
    core::ReopenAdoTable(table);
}

QStringList StatementColumnNames(core::Session& session)
{
    // `Position IS NULL` is false for rows with a place, so those sort first by place; the
    // remaining rows follow by ID.
    QSqlQuery q = session.database().exec(QStringLiteral(
        "SELECT \"FeldName\" FROM \"ImpLexwareFelder\" ORDER BY \"Position\" IS NULL, \"Position\", \"ID\""));
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    return names;
}

}  // namespace zav::billing
