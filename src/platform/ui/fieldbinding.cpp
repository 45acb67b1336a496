/*
 * Binds one editor widget to one field of a db::Table. The constructor connects the editor's edit
 * signals to userEdited, which marks the binding dirty unless showValue is filling the editor. It
 * connects the finishing signals, or focus loss through eventFilter, to commit, which writes the
 * value into the current row, starting an edit or a row and posting it when the binding had to
 * start it. refresh follows the table's row, reset and state signals, reads the field, shows it
 * and clears the dirty mark. fieldText and ColumnText turn stored values into the shown text.
 */
#include "fieldbinding.h"

#include "platform/db/database.h"
#include "platform/ui/guard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QDateTime>
#include <QEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <stdexcept>

namespace zav::ui {

QString fieldText(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    case QMetaType::Double: {
        QLocale locale;
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        // FloatingPointShortest gives the fewest digits that read back as the same double, with
        // the locale's decimal sign.
        return locale.toString(value.toDouble(), 'f', QLocale::FloatingPointShortest);
    }
    default:
        // A null value shows as empty text.
        return value.isNull() ? QString() : value.toString();
    }
}

QString ColumnText(db::FieldKind kind, const QVariant& value)
{
    const bool floating =
        kind == db::FieldKind::Float || kind == db::FieldKind::Currency || kind == db::FieldKind::Bcd;
    // Only float, currency and BCD columns get the two-decimal form; other kinds and nulls fall
    // through.
    if (!floating || value.isNull())
        return fieldText(value);
    bool ok = false;
    const double d = value.toDouble(&ok);
    if (!ok)
        return fieldText(value);
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    const QString twoDecimals = locale.toString(d, 'f', 2);
    // Two decimals are used only when they lose nothing: 3.5 gives "3.50", while 3.14159 gives
    // "3.14", which reads back differently, so the shortest form "3.14159" is shown.
    return locale.toDouble(twoDecimals) == d ? twoDecimals : fieldText(QVariant(d));
}

FieldBinding::FieldBinding(db::Table& table, const QString& field, QWidget* editor, Dialogs& dialogs)
    : QObject(editor), m_table(&table), m_field(field), m_editor(editor), m_dialogs(dialogs)
{
    if (auto* e = qobject_cast<QLineEdit*>(editor)) {
        connect(e, &QLineEdit::textEdited, this, &FieldBinding::userEdited);
        connect(e, &QLineEdit::editingFinished, this, &FieldBinding::commit);
    } else if (auto* e = qobject_cast<QPlainTextEdit*>(editor)) {
        connect(e, &QPlainTextEdit::textChanged, this, &FieldBinding::userEdited);
        // Plain and rich text edits have no editingFinished signal, so commit comes from focus
        // loss in eventFilter.
        e->installEventFilter(this);
    } else if (auto* e = qobject_cast<QTextEdit*>(editor)) {
        connect(e, &QTextEdit::textChanged, this, &FieldBinding::userEdited);
        e->installEventFilter(this);
    } else if (auto* e = qobject_cast<QCheckBox*>(editor)) {
        // toggled also fires from setChecked in showValue, but m_showing then keeps m_dirty false,
        // so the commit that follows returns at once.
        connect(e, &QCheckBox::toggled, this, [this] {
            userEdited();
            commit();
        });
    } else if (auto* e = qobject_cast<QComboBox*>(editor)) {
        connect(e, &QComboBox::activated, this, [this] {
            userEdited();
            commit();
        });
        if (e->lineEdit()) {
            connect(e->lineEdit(), &QLineEdit::textEdited, this, &FieldBinding::userEdited);
            connect(e->lineEdit(), &QLineEdit::editingFinished, this, &FieldBinding::commit);
        }
    } else if (auto* e = qobject_cast<QDateEdit*>(editor)) {
        // As with the check box, dateChanged from setDate in showValue does not mark the binding
        // dirty.
        connect(e, &QDateEdit::dateChanged, this, &FieldBinding::userEdited);
        connect(e, &QDateEdit::editingFinished, this, &FieldBinding::commit);
    } else {
        // Any other widget type fails at construction, so a binding always has an editor it can
        // read.
        throw std::invalid_argument("FieldBinding: kein bindbares Eingabefeld für " + field.toStdString());
    }
    // What the user typed goes into the row it was typed for, also when a
    // routine posts or moves before the editor has lost its focus.
    connect(&table, &db::Table::updatingRecord, this, &FieldBinding::commit);
    connect(&table, &db::Table::currentRowChanged, this, &FieldBinding::refresh);
    connect(&table, &db::Table::rowsReset, this, &FieldBinding::refresh);
    // Entering edit state keeps the row and its values; text the user is still
    // typing stays for the routine's post to take.
    connect(&table, &db::Table::stateChanged, this, [this](db::Table::State state) {
        // While the user has unsaved text, the switch to Edit does not overwrite it; any other
        // state change shows the row's value again.
        if (!(state == db::Table::State::Edit && m_dirty))
            refresh();
    });
    connect(&table, &db::Table::rowChanged, this, [this](int row) {
        // Changes to rows other than the current one leave the editor alone.
        if (m_table && row == m_table->recNo())
            refresh();
    });
    refresh();
}

bool FieldBinding::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editor && event->type() == QEvent::FocusOut)
        commit();
    return QObject::eventFilter(watched, event);
}

void FieldBinding::userEdited()
{
    if (!m_showing)
        m_dirty = true;
}

void FieldBinding::refresh()
{
    QVariant value;
    const bool hidden = m_hidden && m_hidden();
    if (!hidden && m_table && m_table->isOpen() && m_table->hasField(m_field)) {
        // The value stays null unless the read succeeds, so a failed, hidden or missing field
        // shows as empty.
        guard(m_dialogs, [&] { value = m_table->value(m_field); });
    }
    // The enabled state is touched only when a hidden rule is set.
    if (m_hidden)
        m_editor->setEnabled(!hidden);
    showValue(value);
    m_dirty = false;
}

void FieldBinding::setHiddenWhen(std::function<bool()> hidden)
{
    m_hidden = std::move(hidden);
    refresh();
}

void FieldBinding::setTextFormat(TextFormat format)
{
    // Formats are applied only in the line edit branches of showValue and commit.
    if (!qobject_cast<QLineEdit*>(m_editor))
        throw std::invalid_argument("FieldBinding: ein Textformat gilt nur für ein Eingabefeld: " + m_field.toStdString());
    m_format = std::move(format);
    refresh();
}

void FieldBinding::setRowStarter(std::function<void()> start)
{
    m_startRow = std::move(start);
}

void FieldBinding::commit()
{
    if (!m_dirty || !m_table || !m_table->isOpen())
        return;
    // A hidden field is never written; refresh throws the typed text away.
    if (m_hidden && m_hidden()) {
        refresh();
        return;
    }
    // Not dirty before the message: leaving the edit for the message box
    // must not refuse the same text twice.
    m_dirty = false;
    std::optional<QVariant> typed;
    if (m_format.read) {
        QString refusal;
        typed = m_format.read(editorValue().toString(), refusal);
        if (!typed) {
            m_dialogs.message(refusal, m_format.caption, Buttons::Ok, Icon::Warning);
            // A refused text left standing would look saved while the row keeps its value.
            refresh();
            return;
        }
    }
    db::Table& table = *m_table;
    bool started = false;
    const bool ok = guard(m_dialogs, [&] {
        const QVariant value = typed ? *typed : editorValue();
        // With no current row, a row is started through m_startRow, or nothing is written when no
        // starter is set.
        if (table.recNo() < 0 && table.state() == db::Table::State::Browse) {
            if (!m_startRow)
                return;  // nothing to write into
            m_startRow();
            started = true;
        } else if (table.state() == db::Table::State::Browse) {
            table.edit();
            started = true;
        }
        table.setValue(m_field, value);
        if (started)
            table.post();
    });
    // Only an edit or row this commit started is cancelled after a failure, so the row is not left
    // half-edited.
    if (!ok && started)
        table.cancel();
    // The editor then shows the stored value and is clean again.
    refresh();
}

QVariant FieldBinding::editorValue() const
{
    if (auto* e = qobject_cast<QLineEdit*>(m_editor))
        return e->text();
    if (auto* e = qobject_cast<QPlainTextEdit*>(m_editor))
        return e->toPlainText();
    if (auto* e = qobject_cast<QTextEdit*>(m_editor))
        return e->toPlainText();
    if (auto* e = qobject_cast<QCheckBox*>(m_editor))
        return e->isChecked();
    if (auto* e = qobject_cast<QComboBox*>(m_editor))
        return e->currentText();
    if (auto* e = qobject_cast<QDateEdit*>(m_editor)) {
        // The special value text (at the minimum date) stands for "no date".
        if (!e->specialValueText().isEmpty() && e->date() == e->minimumDate())
            return QVariant();
        return e->date();
    }
    return {};
}

db::FieldKind FieldBinding::columnKind() const
{
    const int index = m_table && m_table->isOpen() ? m_table->fieldIndex(m_field) : -1;
    // Unknown for a closed table or a missing field, which makes ColumnText fall back to
    // fieldText.
    return index >= 0 ? m_table->fields()[index].kind : db::FieldKind::Unknown;
}

void FieldBinding::showValue(const QVariant& value)
{
    m_showing = true;
    // Texts are only replaced when they differ, so the cursor stays where the user left it.
    if (auto* e = qobject_cast<QLineEdit*>(m_editor)) {
        const QString text = m_format.show ? m_format.show(value) : ColumnText(columnKind(), value);
        if (e->text() != text) {
            e->setText(text);
            // Cursor at 0 so a long text shows its beginning.
            e->setCursorPosition(0);
        }
    } else if (auto* e = qobject_cast<QPlainTextEdit*>(m_editor)) {
        if (e->toPlainText() != fieldText(value))
            e->setPlainText(fieldText(value));
    } else if (auto* e = qobject_cast<QTextEdit*>(m_editor)) {
        if (e->toPlainText() != fieldText(value))
            e->setPlainText(fieldText(value));
    } else if (auto* e = qobject_cast<QCheckBox*>(m_editor)) {
        e->setChecked(value.toBool());
    } else if (auto* e = qobject_cast<QComboBox*>(m_editor)) {
        const QString text = fieldText(value);
        if (e->isEditable())
            e->setEditText(text);
        else
            e->setCurrentIndex(e->findText(text));
    } else if (auto* e = qobject_cast<QDateEdit*>(m_editor)) {
        const QDate date = value.typeId() == QMetaType::QDateTime ? value.toDateTime().date() : value.toDate();
        // A null or invalid date shows the minimum date, which editorValue reads back as no date
        // when special value text is set.
        e->setDate(date.isValid() ? date : e->minimumDate());
    }
    m_showing = false;
}

}  // namespace zav::ui
