#pragma once

// One data-entry page of the report tab, built from its description
// (casefile/reportentry.h): a titled group per column group, a bound editor
// per column, named "<table>_<column>". The editors show the current rows of
// `Kunden` and `gafelder1` and post what was typed when it is left.

#include "casefile/reportentry.h"

#include <QVector>
#include <QWidget>

namespace zav::core {
class Session;
}
namespace zav::ui {
class Dialogs;
class FieldBinding;
class PageHooks;
}

namespace zav::casefile {

// Makes the line edit of `binding` show and take its field as a field of
// `kind` (dates, amounts, numbers), refusing a bad text with the standard
// message; a two-digit year is read near the session's day.
void SetEntryFormat(ui::FieldBinding& binding, EntryKind kind, const core::Session& session);

class ReportEntryPage : public QWidget {
    Q_OBJECT
public:
    ReportEntryPage(core::Session& session, ui::Dialogs& dialogs, const EntryPage& description,
                    QWidget* parent = nullptr);

    // Refreshes the editors when another report or customer is selected,
    // a hidden page when it is shown.
    void registerHooks(ui::PageHooks& hooks);

    // Shows the current rows again.
    void refresh();

    // The editor of `column` of `table`; null when the page has none.
    QWidget* editor(const QString& table, const QString& column) const;

    // All fields without scrolling, where the window has the room.
    QSize sizeHint() const override;

private:
    ui::Dialogs& m_dialogs;
    QWidget* m_content = nullptr;
    QVector<ui::FieldBinding*> m_bindings;
};

}  // namespace zav::casefile
