#pragma once

// What a subsystem's page builder gets from the window it builds into: the
// tab pages by name, the dialogs, the desktop, the session. A builder creates
// its pages on the named tab pages, wires them and registers them in the
// PageHooks; the main window calls one builder per subsystem and knows none
// of their pages. Links between the pages of two subsystems are made after
// all builders ran, by the application.

#include "platform/ui/pagehooks.h"

#include <QString>

#include <functional>

class QPushButton;
class QWidget;

namespace zav::core {
class Session;  // only named here: the host hands it on, the platform never uses it
}
namespace zav::shell {
class Desktop;
}

namespace zav::ui {

class Dialogs;

class PageHost {
public:
    virtual ~PageHost() = default;

    virtual core::Session& session() const = 0;
    virtual Dialogs& dialogs() const = 0;
    virtual shell::Desktop& desktop() const = 0;
    // The page named `name` of the main tab control or of the report's tab
    // control (or of any tab control below them); null when there is none.
    virtual QWidget* page(const QString& name) const = 0;
    // The window: the parent of floating panels and of modeless windows.
    virtual QWidget* window() const = 0;
    // The status row's notice "Bitte warten, sende Email ...", shown while mail goes out.
    virtual QPushButton* waitNotice() const = 0;

    // Makes the page `name` the current page of its tab control; nothing when unknown.
    void showPage(const QString& name) const;
    // Runs `shown` (guarded) whenever the page `name` becomes the current
    // page of its tab control. False, and nothing connected, when unknown.
    bool onPageShown(const QString& name, std::function<void()> shown) const;
};

// Builds the pages of one subsystem into the host and registers them.
using PageBuilder = std::function<void(PageHost& host, PageHooks& hooks)>;

}  // namespace zav::ui
