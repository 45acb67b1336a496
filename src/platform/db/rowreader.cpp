/*
 * Takes the result column names once, when the reader is made; column() finds a name by a linear,
 * case-insensitive search over them.
 */
#include "rowreader.h"

#include "platform/db/database.h"

#include <QSqlRecord>

namespace zav::db {

RowReader::RowReader(const QSqlQuery& query) : m_query(query)
{
    const QSqlRecord record = query.record();
    m_columns.reserve(record.count());
    for (int i = 0, n = record.count(); i < n; ++i)
        m_columns << record.fieldName(i);
}

int RowReader::column(QStringView name) const
{
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        if (name.compare(m_columns[i], Qt::CaseInsensitive) == 0)
            return int(i);
    }
    // throwMissingColumn() never returns, so no position is returned after the loop.
    throwMissingColumn(name, m_query.lastQuery());
}

void throwMissingColumn(QStringView name, const QString& sql)
{
    throw DbError(QStringLiteral("Das Feld \"%1\" gibt es im Ergebnis der Abfrage \"%2\" nicht.")
                      .arg(name.toString(), sql));
}

}  // namespace zav::db
