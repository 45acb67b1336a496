#pragma once

// Handlers for what no signal tells, such as a double click on an edit or a
// key the user let go of in a grid. No widget header here.

#include "platform/ui/dialogs.h"

#include <QEvent>

#include <functional>
#include <initializer_list>

class QObject;

namespace zav::ui {

// Runs `handler` through the guard whenever `target` receives an event of one
// of `types`, before `target` handles it (the key's own move is done by the
// time its key is let go of). The hook is a child of `target`; it does
// nothing once `context` is gone. `dialogs` must outlive it.
void onEventGuarded(QObject* target, std::initializer_list<QEvent::Type> types, const QObject* context,
                    Dialogs& dialogs, std::function<void()> handler);

}  // namespace zav::ui
