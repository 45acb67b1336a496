/*
 * Builds the widget for one entry page. Each group becomes a titled box with a form, and each
 * field becomes an editor bound through ui::FieldBinding to its column in the session's table.
 * Line edits get a text format from SetEntryFormat, which converts with EntryText and
 * ReadEntryText; memo and check-box editors get none. registerHooks ties refresh to report and
 * customer changes, and editor() finds an editor again by the object name set during construction.
 */
#include "reportentrypage.h"

#include "core/session.h"
#include "platform/db/table.h"
#include "platform/ui/fieldbinding.h"
#include "platform/ui/pagehooks.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace zav::casefile {

namespace {

// Memo fields get a plain text edit where Tab moves focus instead of inserting a tab. Yes/no
// fields get a check box that carries its own label and is disabled when read-only. Every other
// kind gets a line edit, right-aligned for amounts and numbers.
QWidget* makeEditor(const EntryField& f)
{
    switch (f.kind) {
    case EntryKind::Memo: {
        auto* memo = new QPlainTextEdit;
        memo->setReadOnly(f.readOnly);
        memo->setTabChangesFocus(true);
        return memo;
    }
    case EntryKind::YesNo: {
        auto* box = new QCheckBox(f.label);
        box->setEnabled(!f.readOnly);
        return box;
    }
    default: {
        auto* edit = new QLineEdit;
        edit->setReadOnly(f.readOnly);
        if (f.kind == EntryKind::Money || f.kind == EntryKind::Number)
            edit->setAlignment(Qt::AlignRight);
        return edit;
    }
    }
}

QString editorName(const QString& table, const QString& column)
{
    // Used both to name each editor and to look it up in editor(), so the two always agree.
    return table + u'_' + column;
}

}  // namespace

void SetEntryFormat(ui::FieldBinding& binding, EntryKind kind, const core::Session& session)
{
    // The session is captured by reference, so it must outlive the binding. Today's date is read
    // at each parse, so a two-digit year follows the session's current day.
    binding.setTextFormat({
        [kind](const QVariant& stored) { return EntryText(kind, stored); },
        [kind, &session](const QString& typed, QString& refusal) {
            return ReadEntryText(kind, typed, session.now().date(), refusal);
        },
        EntryRefusalCaption(),
    });
}

ReportEntryPage::ReportEntryPage(core::Session& session, ui::Dialogs& dialogs, const EntryPage& description,
                                 QWidget* parent)
    : QWidget(parent), m_dialogs(dialogs)
{
    // The suffix keeps this widget's name apart from the tab page's own name.
    setObjectName(description.page + QStringLiteral("_Felder"));
    auto* content = m_content = new QWidget;
    auto* groups = new QHBoxLayout(content);
    for (const EntryGroup& g : description.groups) {
        db::Table& table = session.table(g.table);
        auto* box = new QGroupBox(g.title);
        auto* form = new QFormLayout(box);
        for (const EntryField& f : g.fields) {
            QWidget* editor = makeEditor(f);
            editor->setObjectName(editorName(g.table.sql(), f.column));
            auto* binding = new ui::FieldBinding(table, f.column, editor, dialogs);
            // Only line edits get a text format; memo and check-box editors get none here.
            if (qobject_cast<QLineEdit*>(editor))
                SetEntryFormat(*binding, f.kind, session);
            m_bindings.push_back(binding);
            // A check box shows its own label, so its row has no label column.
            if (f.kind == EntryKind::YesNo)
                form->addRow(editor);
            else
                form->addRow(f.label, editor);
        }
        // Each box gets stretch 1. With two groups the stretch added below is also 1, so each box
        // takes a third of the width; with three or more groups it is 0.
        groups->addWidget(box, 1, Qt::AlignTop);
    }
    // The groups share the width, each at most a third of it: edits wide
    // enough for a vehicle identification number, an address or an e-mail
    // address, and no edit across a whole page.
    groups->addStretch(std::max(0, 3 - int(description.groups.size())));

    // Many fields: the page scrolls rather than crowding at large fonts.
    auto* scroll = new QScrollArea;
    // A resizable widget lets the content follow the scroll area's width, so only vertical
    // scrolling is needed.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
}

void ReportEntryPage::registerHooks(ui::PageHooks& hooks)
{
    hooks.follow(this, {this}, m_dialogs, [this] { refresh(); }, ui::PageHooks::Follows::ReportAndCustomer);
}

void ReportEntryPage::refresh()
{
    for (ui::FieldBinding* b : m_bindings)
        b->refresh();
}

QSize ReportEntryPage::sizeHint() const
{
    // Asks for the size of the content, not of the scroll area, so that all fields fit without
    // scrolling where the window has room.
    return m_content->sizeHint();
}

QWidget* ReportEntryPage::editor(const QString& table, const QString& column) const
{
    // findChild searches all descendants, including the content inside the scroll area.
    return findChild<QWidget*>(editorName(table, column));
}

}  // namespace zav::casefile
