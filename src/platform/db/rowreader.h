#pragma once

#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>

namespace zav::db {

// Reads the rows of a run query by column name. The names are looked up once,
// when the reader is made, and the rows are read by the positions found, as
// fast as QSqlQuery::value(int); QSqlQuery::value(QString) would build the
// query's record on every read and give an invalid value, with a warning only,
// for a name the query lacks.
//
// Order of use: run the query, make the reader (before or after next()), take
// the positions of the columns with column(), then read each row with
// q.value(position). value(name) reads the current row once, for a query of
// one row.
// Throws the DbError for a result column `name` that the query `sql` lacks
// (RowReader::column, Statement::column).
[[noreturn]] void throwMissingColumn(QStringView name, const QString& sql);

class RowReader {
public:
    explicit RowReader(const QSqlQuery& query);
    RowReader(QSqlQuery&&) = delete;  // it reads the query it was made on

    // The position of the result column `name`; letter case is ignored, as
    // SQLite ignores it. Throws DbError naming the column and the query when
    // the query has no column of that name.
    int column(QStringView name) const;
    // The current row's value of the column `name`. Throws as column().
    QVariant value(QStringView name) const { return m_query.value(column(name)); }

private:
    const QSqlQuery& m_query;
    QStringList m_columns;  // the result columns' names in their order
};

}  // namespace zav::db
