/*
 * Finds pages of tab controls by object name below a root widget and shows or hides their tabs.
 * tabControlOf, which walks up from a page to its QTabWidget, is the base of every other function
 * here. applyVisibility sets each named page's tab, remembering the page each touched control
 * showed before, then picks each control's current page, then sets the named controls' visibility.
 */
#include "tabpages.h"

#include <QTabWidget>

namespace zav::ui {

QTabWidget* tabControlOf(QWidget* page, int* index)
{
    // A QTabWidget page is parented to the tab widget's inner stack, not to the tab widget, so
    // ancestors are walked until one is found.
    for (QWidget* w = page ? page->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
            // The first tab control above decides: if the page is not one of its pages, the search
            // stops there.
            const int i = tabs->indexOf(page);
            if (i < 0)
                return nullptr;
            *index = i;
            return tabs;
        }
    }
    return nullptr;
}

QWidget* findTabPage(QWidget* root, const QString& name)
{
    if (!root)
        return nullptr;
    // Searches all descendants; a widget of that name that is no tab page is skipped for a later
    // one.
    for (QWidget* w : root->findChildren<QWidget*>(name)) {
        int index = -1;
        if (tabControlOf(w, &index))
            return w;
    }
    return nullptr;
}

bool tabShown(QWidget* page)
{
    int index = -1;
    QTabWidget* tabs = tabControlOf(page, &index);
    return tabs && tabs->isTabVisible(index);
}

void setTabShown(QWidget* page, bool shown)
{
    int index = -1;
    if (QTabWidget* tabs = tabControlOf(page, &index))
        tabs->setTabVisible(index, shown);
}

void applyVisibility(QWidget* root, const Visibility& visibility, ActivePage active)
{
    const QHash<QString, bool>& pages = visibility.pages;
    const QHash<QString, bool>& controls = visibility.controls;
    // Taken before any tab is hidden, because hiding the current tab makes the control switch
    // pages on its own.
    QHash<QTabWidget*, QWidget*> current;  // each touched control and its page before
    for (auto it = pages.cbegin(); it != pages.cend(); ++it) {
        QWidget* page = findTabPage(root, it.key());
        int index = -1;
        QTabWidget* tabs = tabControlOf(page, &index);
        if (!tabs)
            continue;
        if (!current.contains(tabs))
            current.insert(tabs, tabs->currentWidget());
        tabs->setTabVisible(index, it.value());
    }
    for (auto it = current.cbegin(); it != current.cend(); ++it) {
        QTabWidget* tabs = it.key();
        if (active == ActivePage::First)
            tabs->setCurrentIndex(0);
        else if (const int before = tabs->indexOf(it.value()); before >= 0 && tabs->isTabVisible(before))
            tabs->setCurrentIndex(before);
    }
    for (auto it = controls.cbegin(); it != controls.cend(); ++it) {
        // Every widget below root with that name is set, not only the first.
        for (QWidget* w : root ? root->findChildren<QWidget*>(it.key()) : QList<QWidget*>())
            w->setVisible(it.value());
    }
}

}  // namespace zav::ui
