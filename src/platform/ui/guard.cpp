#include "guard.h"

#include "platform/base/error.h"

#include <QtGlobal>

#include <exception>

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

}  // namespace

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
