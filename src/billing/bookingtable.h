#pragma once

// The statement's column names in `ImpLexwareFelder`, kept with their place in
// a statement line, so that the import pairs names with a line's fields by
// that place and not by the order the database happens to return rows in.

#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

namespace zav::core {
class Session;
}

namespace zav::billing {

// A statement column: its name from the header line and a sample value (empty
// when the names were read from a statement line).
using StatementColumn = QPair<QString, QString>;

// Replaces every row of `ImpLexwareFelder` by `columns`, `Position` 1 for the
// first, in one transaction, and reopens the table component. A name or value
// longer than its column is refused (DbError) before anything is written.
void StoreStatementColumns(core::Session& session, const QVector<StatementColumn>& columns);

// The column names in their place order (rows without a place last, by key).
QStringList StatementColumnNames(core::Session& session);

}  // namespace zav::billing
