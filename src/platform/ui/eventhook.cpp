/*
 * Attaches a handler to chosen event types of one object. onEventGuarded creates an EventHook
 * parented to the target, which installs itself as the target's event filter and is deleted along
 * with it. Each event of a listed type runs the handler through guard while the context object
 * still exists, and the event always goes on to the target.
 */
#include "eventhook.h"

#include "platform/ui/guard.h"

#include <QObject>
#include <QPointer>

#include <algorithm>
#include <vector>

namespace zav::ui {

namespace {

// Runs a handler for the events of one object that it filters, letting every event through.
class EventHook final : public QObject {
public:
    EventHook(QObject* target, std::initializer_list<QEvent::Type> types, const QObject* context, Dialogs& dialogs,
              std::function<void()> handler)
        : QObject(target), m_types(types), m_context(context), m_dialogs(dialogs), m_handler(std::move(handler))
    {
        target->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The QPointer turns null once the context is destroyed, after which the hook stays
        // installed but does nothing.
        if (m_context && std::find(m_types.cbegin(), m_types.cend(), event->type()) != m_types.cend())
            guard(m_dialogs, m_handler);
        // The base filter returns false, so no event is swallowed.
        return QObject::eventFilter(watched, event);
    }

private:
    std::vector<QEvent::Type> m_types;
    QPointer<const QObject> m_context;
    Dialogs& m_dialogs;
    std::function<void()> m_handler;
};

}  // namespace

void onEventGuarded(QObject* target, std::initializer_list<QEvent::Type> types, const QObject* context,
                    Dialogs& dialogs, std::function<void()> handler)
{
    // The target owns the hook as its parent, so nothing keeps the pointer.
    new EventHook(target, types, context, dialogs, std::move(handler));
}

}  // namespace zav::ui
