#pragma once

#include <QHash>
#include <QString>

namespace zav::ui {

// What a window shows, by object name: the tab of each page, and other
// controls. Logic decides it; the window applies it (tabpages.h).
struct Visibility {
    QHash<QString, bool> pages;
    QHash<QString, bool> controls;
};

}  // namespace zav::ui
