#pragma once

// A report's reminder dates `Mahndatum1..3`, shared by the postal reminders
// and the reminders sent by mail, so that both count together: a level is
// done when its column's text is not empty.

#include <QString>
#include <QVariant>

#include <array>

namespace zav::core {

// "Mahndatum1" .. "Mahndatum3".
QString ReminderDateColumn(int level);

// The first level (1..3) whose date is empty; 4 when all three are done.
int NextReminderLevel(const std::array<QVariant, 3>& dates);

}  // namespace zav::core
