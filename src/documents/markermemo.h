#pragma once

// The memos that take markers from a combo (text blocks, e-mail templates,
// the test page): the combo's chosen entry goes into the memo at its cursor
// as a marker, and the text into the memo's bound column.

#include "documents/markerinsertion.h"

#include <QString>

class QComboBox;
class QPlainTextEdit;

namespace zav::db {
class Table;
}

namespace zav::documents {

// Puts the marker of the entry chosen in `fields` into `memo` at the start of
// its selection (the selection stays behind the marker) and stores the text
// in `column` of the current row of `table`. False, changing nothing, when no
// entry is chosen or the table has no current row.
bool InsertMarkerIntoMemo(QPlainTextEdit& memo, const QComboBox& fields, MarkerKind kind, db::Table& table,
                          const QString& column);

}  // namespace zav::documents
