/*
 * Implements the host's two page helpers, which find a named page's tab control and either select
 * the page or watch for it becoming current.
 */
#include "pagehost.h"

#include "platform/ui/guard.h"
#include "platform/ui/tabpages.h"

#include <QTabWidget>

namespace zav::ui {

void PageHost::showPage(const QString& name) const
{
    QWidget* target = page(name);
    if (!target)
        return;
    int index = -1;
    if (QTabWidget* tabs = tabControlOf(target, &index))
        tabs->setCurrentIndex(index);
}

bool PageHost::onPageShown(const QString& name, std::function<void()> shown) const
{
    QWidget* target = page(name);
    int index = -1;
    QTabWidget* tabs = target ? tabControlOf(target, &index) : nullptr;
    if (!tabs)
        return false;
    // The connection belongs to the tab control, so it ends with it; each call adds one more
    // connection.
    connectGuarded(tabs, &QTabWidget::currentChanged, tabs, dialogs(),
                   [tabs, target, shown = std::move(shown)](int index) {
                       if (tabs->widget(index) == target)
                           shown();
                   });
    return true;
}

}  // namespace zav::ui
