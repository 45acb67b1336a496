#include "guard.h"

#include "platform/base/error.h"

#include <QtGlobal>

#include <exception>
#include <map>
#include <utility>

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

struct AfterFailure {
    const void* owner = nullptr;
    std::function<void(const QString&)> followUp;
};

std::map<const Dialogs*, AfterFailure>& afterFailures()
{
    static std::map<const Dialogs*, AfterFailure> set;
    return set;
}

// How many guarded actions run on this thread, one inside another (a modal
// dialog's event loop runs guarded handlers inside the one that opened it).
thread_local int t_guardDepth = 0;

struct Depth {
    Depth() { ++t_guardDepth; }
    ~Depth() { --t_guardDepth; }
    Depth(const Depth&) = delete;
    Depth& operator=(const Depth&) = delete;
};

}  // namespace

bool guard(Dialogs& dialogs, const std::function<void()>& action) noexcept
{
    const Depth depth;
    QString failure;
    try {
        action();
        return true;
    } catch (const SessionExit&) {
        // The exit hook has run; the program is on its way out.
        return false;
    } catch (const zav::Error& e) {
        failure = e.message();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("Unbekannter Fehler.");
    }
    showError(dialogs, failure);
    // Only where no other action is halfway: a remedy may close and reopen
    // what an outer one still holds.
    if (t_guardDepth == 1) {
        try {
            const auto found = afterFailures().find(&dialogs);
            if (found != afterFailures().end() && found->second.followUp) {
                const std::function<void(const QString&)> followUp = found->second.followUp;
                followUp(failure);
            }
        } catch (const SessionExit&) {
        } catch (...) {
            qWarning("Nach dem Fehler konnte nichts weiter getan werden: %s", qUtf8Printable(failure));
        }
    }
    return false;
}

void setAfterFailure(Dialogs& dialogs, const void* owner, std::function<void(const QString& failure)> followUp)
{
    afterFailures()[&dialogs] = {owner, std::move(followUp)};
}

void clearAfterFailure(Dialogs& dialogs, const void* owner)
{
    const auto found = afterFailures().find(&dialogs);
    if (found != afterFailures().end() && found->second.owner == owner)
        afterFailures().erase(found);
}

}  // namespace zav::ui
