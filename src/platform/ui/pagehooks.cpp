#include "pagehooks.h"

namespace zav::ui {

void PageHooks::reportSelected() const
{
    for (const auto& refresh : m_reportRefresh)
        refresh();
}

void PageHooks::customerSelected() const
{
    for (const auto& refresh : m_customerRefresh)
        refresh();
}

}  // namespace zav::ui
