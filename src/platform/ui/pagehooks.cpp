#include "pagehooks.h"

#include "platform/ui/guard.h"

#include <QEvent>
#include <QWidget>

namespace zav::ui {

// Watches the widgets a follower shows on: whether one of them is on the
// screen, and their showing, when the follower is out of date.
class ShownWatch : public QObject {
public:
    ShownWatch(QObject* page, const QList<QWidget*>& shownOn, Dialogs& dialogs, std::function<void()> refresh)
        : QObject(page), m_dialogs(dialogs), m_refresh(std::move(refresh))
    {
        for (QWidget* w : shownOn) {
            m_widgets << w;
            w->installEventFilter(this);
        }
    }

    // Refreshes now, or marks the page out of date while nothing of it is
    // seen in a window that is on the screen.
    void selected()
    {
        if (waits()) {
            m_outOfDate = true;
            return;
        }
        m_outOfDate = false;
        m_refresh();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && m_outOfDate) {
            m_outOfDate = false;
            guard(m_dialogs, m_refresh);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool waits() const
    {
        bool windowShown = false;
        for (const QPointer<QWidget>& w : m_widgets) {
            if (!w)
                continue;
            if (w->isVisible())
                return false;
            windowShown = windowShown || w->window()->isVisible();
        }
        return windowShown;
    }

    Dialogs& m_dialogs;
    std::function<void()> m_refresh;
    QList<QPointer<QWidget>> m_widgets;
    bool m_outOfDate = false;
};

void PageHooks::follow(QObject* page, const QList<QWidget*>& shownOn, Dialogs& dialogs, std::function<void()> refresh,
                       Follows follows)
{
    auto* watch = new ShownWatch(page, shownOn, dialogs, std::move(refresh));
    m_reportRefresh.push_back({{}, watch, true});
    if (follows == Follows::ReportAndCustomer)
        m_customerRefresh.push_back({{}, watch, true});
}

void PageHooks::run(const std::vector<Refresh>& refreshes)
{
    for (const Refresh& refresh : refreshes) {
        if (!refresh.follower)
            refresh.run();
        else if (refresh.watch)
            refresh.watch->selected();
    }
}

void PageHooks::reportSelected() const
{
    run(m_reportRefresh);
}

void PageHooks::customerSelected() const
{
    run(m_customerRefresh);
}

}  // namespace zav::ui
