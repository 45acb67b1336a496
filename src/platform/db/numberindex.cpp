/*
 * Looks up a column's number index by matching table and column names case-insensitively, and
 * rebuilds each index table from its source rows. The rebuild expands the numbers `zav_numbers`
 * returns for every row's text with `json_each`, pairing each number with the row's rowid.
 */
#include "numberindex.h"

#include "platform/db/database.h"

#include <QSqlQuery>

namespace zav::db {

const NumberIndex* numberIndexOf(const QString& table, const QString& column)
{
    for (const NumberIndex& index : kNumberIndexes) {
        if (table.compare(index.table->sql(), Qt::CaseInsensitive) == 0
            && column.compare(QLatin1String(index.column), Qt::CaseInsensitive) == 0)
            return &index;
    }
    return nullptr;
}

void refillNumberIndexes(Database& db)
{
    for (const NumberIndex& index : kNumberIndexes) {
        const QString table = quoteIdentifier(index.table->sql());
        const QString column = quoteIdentifier(QLatin1String(index.column));
        const QString numbers = quoteIdentifier(index.index->sql());
        QSqlQuery present = db.exec(
            QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN (?, ?) COLLATE NOCASE"),
            {index.table->sql(), index.index->sql()});
        // Both the table and its index table must exist in the main database, so the count must be
        // 2; a database lacking either is skipped rather than failing.
        if (!present.next() || present.value(0).toInt() != 2)
            continue;
        // Emptied first so that the refill holds only numbers of the current rows; DISTINCT keeps
        // a number that occurs twice in one row's text to a single entry.
        db.exec(QStringLiteral("DELETE FROM ") + numbers);
        // In the index's order, which builds it page by page.
        db.exec(QStringLiteral("INSERT INTO %1 (\"Nummer\", \"ID\") SELECT DISTINCT n.\"value\", t.rowid FROM %2 AS t, "
                               "json_each(zav_numbers(t.%3)) AS n ORDER BY 1, 2")
                    .arg(numbers, table, column));
    }
}

}  // namespace zav::db
