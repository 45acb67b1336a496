#include "markermemo.h"

#include "platform/db/table.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QTextCursor>

namespace zav::documents {

bool InsertMarkerIntoMemo(QPlainTextEdit& memo, const QComboBox& fields, MarkerKind kind, db::Table& table,
                          const QString& column)
{
    if (!table.hasCurrentRow())
        return false;
    const QString field = fields.currentIndex() < 0 ? QString() : fields.currentText();
    const std::optional<QString> text =
        InsertMarkerAtCursor(memo.toPlainText(), memo.textCursor().selectionStart(), field, kind);
    if (!text)
        return false;
    // The memo shows the text as typed: a binding that hands over what the
    // user typed before the post then hands over this text.
    memo.setPlainText(*text);
    table.editRecord({{column, *text}});
    return true;
}

}  // namespace zav::documents
