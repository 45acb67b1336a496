#pragma once

// Pages of tab controls, found by their object names anywhere below a window,
// and the one way the program shows or hides them.

#include "platform/ui/visibility.h"

#include <QString>

class QTabWidget;
class QWidget;

namespace zav::ui {

// The tab control that holds `page` and the page's index in it; null when
// `page` is no page of a tab control.
QTabWidget* tabControlOf(QWidget* page, int* index);
// The page named `name` of any tab control below `root`; null when none.
QWidget* findTabPage(QWidget* root, const QString& name);
bool tabShown(QWidget* page);
void setTabShown(QWidget* page, bool shown);

enum class ActivePage { Keep, First };

// Shows or hides the tab of each named page and each named control found
// below `root`; names not found are passed over. With ActivePage::First every
// tab control touched starts on its first page; with Keep the page the user is
// on stays current while its tab is shown.
void applyVisibility(QWidget* root, const Visibility& visibility, ActivePage active);

}  // namespace zav::ui
