#pragma once

#include "platform/db/table.h"

#include <QObject>
#include <QPointer>
#include <QVariant>

#include <functional>
#include <optional>

class QWidget;

namespace zav::ui {

class Dialogs;

// A field's value as an edit shows it: dates as dd.MM.yyyy, numbers in the
// user's locale without group separators, null as empty text.
QString fieldText(const QVariant& value);

// A value as grids and edits show a column of `kind`: floating-point columns
// hold amounts almost everywhere, so at least two decimals ("678,30", not
// "678,3"), more only where the value has them (a quantity of 1,125 is not
// shown rounded); other columns as fieldText.
QString ColumnText(db::FieldKind kind, const QVariant& value);

// Binds an edit (QLineEdit), memo (QPlainTextEdit, QTextEdit), check box,
// combo box (its items or its editable text) or date edit to one field of a
// Table. The editor shows the current row's value and follows every row
// change. When the user has made an edit (editing finished, focus left the
// memo, box toggled, item chosen) the value goes into the table: on a
// browsing table through edit(), setValue() and post(); when a routine has
// the table in edit or insert state already, by setValue() only, and that
// routine posts. A routine that posts or moves the table first takes what the
// user typed and has not yet finished. A failure is shown through `dialogs`
// and the editor shows the table's value again.
//
// The binding is a child of the editor and ends with it.
class FieldBinding : public QObject {
    Q_OBJECT
public:
    // How a line edit shows its field and reads what was typed, for fields
    // whose text has a form of its own (dates, amounts). `read` gives the value
    // to store, or nothing and sets `refusal`: the binding then shows the
    // refusal through the dialogs (caption `caption`), writes nothing and
    // shows the stored value again.
    struct TextFormat {
        std::function<QString(const QVariant& stored)> show;
        std::function<std::optional<QVariant>(const QString& typed, QString& refusal)> read;
        QString caption;
    };

    FieldBinding(db::Table& table, const QString& field, QWidget* editor, Dialogs& dialogs);

    QString fieldName() const { return m_field; }
    QWidget* editor() const { return m_editor; }

    // Shows the current row's value, dropping an edit not yet written.
    void refresh();

    // While `hidden` says so for the current row, the editor shows nothing
    // and is disabled, and nothing is written (a row no one may see).
    void setHiddenWhen(std::function<bool()> hidden);

    // Only for a QLineEdit; shows the current value in the new form.
    void setTextFormat(TextFormat format);

    // For a form whose typing makes its own row: when the table has no row
    // to write into, `start` appends one (leaving it unposted), the typed
    // value goes into it and it is posted. Without it such typing is dropped.
    void setRowStarter(std::function<void()> start);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void userEdited();
    void commit();
    QVariant editorValue() const;
    void showValue(const QVariant& value);
    db::FieldKind columnKind() const;

    QPointer<db::Table> m_table;
    std::function<void()> m_startRow;
    QString m_field;
    QWidget* m_editor;
    Dialogs& m_dialogs;
    bool m_showing = false;  // the binding itself is changing the editor
    bool m_dirty = false;    // the user changed the editor since it was shown
    std::function<bool()> m_hidden;
    TextFormat m_format;
};

}  // namespace zav::ui
