#pragma once

// The generic input box `TUserInputBox`: up to ten labelled edits bound to the
// columns of a target table, whose save appends a row or changes the current
// one. Here the part without widgets: what the box shows and how it saves.
// Subsystems show it through the InputBoxHost the session holds, so they
// never include the application that draws it.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

namespace zav::db {
class Table;
}

namespace zav::core {

inline constexpr int kInputBoxMaxRows = 10;

// One row a caller asks for: the column it edits (empty: shown, neither
// prefilled nor saved) and its label.
struct InputBoxRow {
    QString fieldName;
    QString label;
};

// What a caller sets before showing the box; every caller sets all of it.
struct InputBoxRequest {
    QVector<InputBoxRow> rows;  // at most kInputBoxMaxRows
    QString caption;
    QString okCaption = QStringLiteral("Speichern");
    QString noCaption = QStringLiteral("verwerfen");
    db::Table* target = nullptr;  // the table the save writes into
    QString targetCommandText;    // the table it is reopened on ("Kunden", "system")
    int saveMode = 0;             // 1: change the current row; anything else: append a row
    QString hostPage;             // object name of the page the box is shown on
};

// A row as the box shows it.
struct InputBoxField {
    QString fieldName;
    QString label;
    QString text;  // prefilled from the target's current row
};

// The height of a box of `rows` rows (50 per row and 100).
inline int InputBoxHeight(int rows)
{
    return 50 * rows + 100;
}

// The rows the box shows, in order, prefilled from the target's current row
// (in both modes, so an added row starts from the current one). Rows without a
// label are not shown; rows that hold a secret (a password or its hash) are
// neither shown nor saved. Throws std::invalid_argument for more than ten rows.
QVector<InputBoxField> InputBoxFields(const InputBoxRequest& request);

// The row a box of `request` changes: the key (Table::currentKey()) of the
// target's current row when the box is shown; 0 for a box that appends, or
// when there is no current row.
qint64 InputBoxRowKey(const InputBoxRequest& request);

// Told when the row the box was shown for is gone or hidden by a filter.
inline constexpr char16_t kInputBoxRowGone[] =
    u"Der Eintrag, den Sie ändern wollten, wird nicht mehr angezeigt: er wurde gelöscht oder durch eine "
    u"andere Auswahl ausgeblendet. Es wurde nichts gespeichert.";

// Writes `values` (one per field, in order) into the target: each converted by
// its column's declared kind, an empty edit NULL for a column that is not text
// and an empty text for one that is. A box that changes a row writes into the
// row of `rowKey` (InputBoxRowKey() at showing), wherever the target stands
// now; when that row is gone or no longer passes the target's filter, nothing
// is written and kInputBoxRowGone is returned for the caller to show. Else
// posts, reopens the target and moves to its last row, or to the new row of
// an append (switching a filter that hides it off), and returns an empty
// text. A value that does not convert, or a failing post, throws DbError and
// writes nothing (the edit is cancelled).
QString SaveInputBox(const InputBoxRequest& request, qint64 rowKey, const QVector<InputBoxField>& fields,
                     const QStringList& values);

// Shows the input box of the program; the session holds it.
class InputBoxHost {
public:
    virtual ~InputBoxHost() = default;
    // Shows the box for `request` on its host page and returns at once; the
    // caller's button (a widget) stays disabled while the box is shown. A box
    // still open is replaced.
    virtual void ShowInputBox(const InputBoxRequest& request, QObject* callerButton) = 0;
};

}  // namespace zav::core
