#pragma once

// The keys of a box on a panel that stands in the window: Escape presses the
// panel's way out, Enter and Return its confirming button, or the button of
// the panel that has the focus, as in a dialog box. Keys that a control of the
// panel takes itself (an open list, an edit's completion) stay with it.

class QAbstractButton;
class QWidget;

namespace zav::ui {

// Lives as long as `panel`; `confirm` or `cancel` may be null (that key then
// does nothing). A hidden or disabled button is not pressed.
void AnswerKeysOn(QWidget* panel, QAbstractButton* confirm, QAbstractButton* cancel);

}  // namespace zav::ui
