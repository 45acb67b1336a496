/*
 * Names the reminder date columns and picks the next reminder level from their three dates.
 */
#include "core/reminderdates.h"

namespace zav::core {

QString ReminderDateColumn(int level)
{
    return QStringLiteral("Mahndatum%1").arg(level);
}

int NextReminderLevel(const std::array<QVariant, 3>& dates)
{
    // Stops at the first empty date: dates {set, empty, set} give level 2.
    for (int level = 1; level <= 3; ++level)
        if (dates[size_t(level - 1)].toString().isEmpty())
            return level;
    return 4;
}

}  // namespace zav::core
