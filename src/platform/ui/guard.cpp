#include "guard.h"

#include "platform/base/error.h"

#include <QPointer>
#include <QtGlobal>

#include <algorithm>
#include <exception>
#include <vector>

namespace zav::ui {

namespace {

void showError(Dialogs& dialogs, const QString& text) noexcept
{
    try {
        dialogs.error(text);
    } catch (...) {
        // The box itself failed (no window system, out of memory): the action
        // still ends here and the event loop goes on.
        qWarning("Fehlermeldung konnte nicht angezeigt werden: %s", qUtf8Printable(text));
    }
}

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
        if (m_context && std::find(m_types.cbegin(), m_types.cend(), event->type()) != m_types.cend())
            guard(m_dialogs, m_handler);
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
    new EventHook(target, types, context, dialogs, std::move(handler));
}

bool guard(Dialogs& dialogs, const std::function<void()>& action) noexcept
{
    try {
        action();
        return true;
    } catch (const SessionExit&) {
        // The exit hook has run; the program is on its way out.
    } catch (const zav::Error& e) {
        showError(dialogs, e.message());
    } catch (const std::exception& e) {
        showError(dialogs, QString::fromUtf8(e.what()));
    } catch (...) {
        showError(dialogs, QStringLiteral("Unbekannter Fehler."));
    }
    return false;
}

}  // namespace zav::ui
