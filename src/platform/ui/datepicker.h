#pragma once

// The date pickers of the filter rows: a date edit that takes typed digits the
// way a click suggests, and one that stays on today while it shows today.

#include <QDateTime>
#include <QString>

#include <functional>

class QDateEdit;
class QWidget;

namespace zav::ui {

// A date edit named `name` showing "dd.MM.yyyy", with its calendar. Typed
// digits are read as a whole date the German way ("5.3.26", "05.03.26",
// "5.3.2026", "05.03.2026" or without dots "050326", a two-digit year at most
// 20 years after the day of `now`, else in the century before), starting at
// the day, month or year the user clicked (the day after Tab); the parts
// before that stay as they are, and so do the parts after a last dot with
// nothing after it ("20.11." is 20 November of the year shown). The date
// changes (and `dateChanged` comes) once typing is done, by Enter or leaving
// the edit, and at once by the calendar and the arrow keys: a filter never
// runs on half a date. Half a date, or one the calendar does not have, brings
// back the date the edit had, without `dateChanged`. Pasted text (the paste
// keys, the context menu, a drop) is read as if typed from the day and ended
// at once.
QDateEdit* MakeDatePicker(const QString& name, const QDate& date, std::function<QDateTime()> now, QWidget* parent);

// Keeps `picker` on today while it shows today: when `now` has reached a new
// day (looked at each midnight and whenever the picker is shown), a picker
// still on the day before moves to the new day, without `dateChanged`, so the
// next filter made with it reaches the new day. A picker set to any other
// date stays there.
void FollowTheDay(QDateEdit* picker, std::function<QDateTime()> now);

}  // namespace zav::ui
