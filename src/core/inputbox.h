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

// Writes `values` (one per field, in order) into the target: each converted by
// its column's declared kind, an empty edit NULL for a column that is not text
// and an empty text for one that is; then posts, reopens the target and moves
// to its last row, or to the new row of an append (switching a filter that
// hides it off). A value that does not convert, or a failing post, throws
// DbError and writes nothing (the edit is cancelled).
void SaveInputBox(const InputBoxRequest& request, const QVector<InputBoxField>& fields, const QStringList& values);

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
