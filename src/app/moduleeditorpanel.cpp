/*
 * Lists the pages of one tab control as check boxes on the admin tab and stores the ticks as that
 * control's module flags. The constructor lays out three buttons above a two-column grid and
 * connects their clicks through guarded connections that report to the session's dialogs. Showing
 * fills the grid, hiding deletes the boxes, and saving reads the boxes back by page index. It then
 * writes the flags through the session's system, reapplies page visibility and passes the result
 * to the callback.
 */
#include "moduleeditorpanel.h"

#include "core/moduleconfig.h"
#include "core/session.h"
#include "platform/ui/guard.h"
#include "platform/ui/tabpages.h"
#include "platform/ui/widgets.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace zav::app {

using namespace zav::core;

ModuleEditorPanel::ModuleEditorPanel(Session& session, QTabWidget* control, const QString& key, const QString& name,
                                     const QString& suffix,
                                     std::function<void(const QString&, const QString&, const QString&)> saved)
    : m_session(session), m_control(control), m_key(key), m_saved(std::move(saved))
{
    setObjectName(name);
    BBT_ShowModules = ui::MakeButton(QStringLiteral("BBT_ShowModules") + suffix, QStringLiteral("zeigen"));
    BBT_HideModules = ui::MakeButton(QStringLiteral("BBT_HideModules") + suffix, QStringLiteral("verbergen"));
    BBT_SaveConfig = ui::MakeButton(QStringLiteral("BBT_SaveConfig") + suffix, QStringLiteral("Speichern"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BBT_ShowModules);
    buttons->addWidget(BBT_HideModules);
    buttons->addWidget(BBT_SaveConfig);
    buttons->addStretch(1);
    m_boxes = new QGridLayout;
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addLayout(m_boxes);
    layout->addStretch(1);

    ui::Dialogs& dialogs = m_session.dialogs();
    ui::connectGuarded(BBT_ShowModules, &QPushButton::clicked, this, dialogs, [this] { BBT_ShowModulesClick(); });
    ui::connectGuarded(BBT_HideModules, &QPushButton::clicked, this, dialogs, [this] { BBT_HideModulesClick(); });
    ui::connectGuarded(BBT_SaveConfig, &QPushButton::clicked, this, dialogs, [this] { BBT_SaveConfigClick(); });
}

void ModuleEditorPanel::BBT_ShowModulesClick()
{
    const int n = m_control->count();
    // The slot list only grows, so boxes from an earlier show are kept; slots beyond a smaller
    // page count are skipped by the bound in the save loop.
    if (m_boxSlots.size() < size_t(n))
        m_boxSlots.resize(size_t(n));
    // Example: n = 5 gives half = 2, so pages 0 and 1 go to column 0 (rows 0–1) and pages 2–4 go
    // to column 1 (rows 0–2).
    const int half = n / 2;
    for (int i = 0; i < n; ++i) {
        // Skipping existing boxes means a second "zeigen" adds no duplicates and keeps ticks the
        // user has not saved yet.
        if (m_boxSlots[size_t(i)])
            continue;
        const QString page = m_control->widget(i)->objectName();
        auto* box = new QCheckBox(page);
        box->setObjectName(QStringLiteral("MOD_") + page);
        box->setMinimumWidth(200);
        box->setChecked(m_control->isTabVisible(i));
        if (i < half)
            m_boxes->addWidget(box, i, 0);
        else
            m_boxes->addWidget(box, i - half, 1);
        m_boxSlots[size_t(i)] = box;
    }
}

void ModuleEditorPanel::BBT_HideModulesClick()
{
    for (QPointer<QCheckBox>& box : m_boxSlots) {
        // A QPointer reads null once its box is gone, so deleting it again does nothing.
        delete box.data();
        // Clearing the slot lets the next show build a fresh box for this page.
        box = nullptr;
    }
}

void ModuleEditorPanel::BBT_SaveConfigClick()
{
    QHash<QString, bool> ticked;
    // A page counts only while its box is shown; the flags are then built with the page's object
    // name as the key.
    for (size_t i = 0; i < m_boxSlots.size() && int(i) < m_control->count(); ++i) {
        if (m_boxSlots[i])
            ticked.insert(m_control->widget(int(i))->objectName(), m_boxSlots[i]->isChecked());
    }
    // With no boxes shown the flag text would be empty and hide every page at
    // the next start.
    if (ticked.isEmpty()) {
        m_session.dialogs().message(QStringLiteral("Bitte zuerst mit \"zeigen\" die Module anzeigen."), QString());
        return;
    }
    const QString flags = TabFlagsFromChecks(ModulePagesOf(m_key), ticked);
    const QString stored = SaveTabFlags(m_session.system(), m_key, flags);
    // Visibility is reapplied before the stored text is checked, so it also runs when saving
    // failed.
    ui::applyVisibility(m_control->window(), SessionPageVisibility(m_session), ui::ActivePage::Keep);
    // An empty stored text means the save failed; the callback is then not called.
    if (stored.isEmpty()) {
        m_session.dialogs().message(FlagsNotSavedText(m_key), QString());
        return;
    }
    if (m_saved)
        m_saved(m_key, flags, stored);
}

}  // namespace zav::app
