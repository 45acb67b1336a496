#include "core/screencolours.h"

namespace zav::core {

StatusColours ReportStatusColours(int status)
{
    if (status == 5)
        return {QColor(0, 0, 0), QColor(255, 255, 0)};  // black rows, a yellow label
    // Paid: green rows and label, each as light as its ground lets it be read.
    if (status == 10 || status == 11)
        return {QColor(0, 128, 0), QColor(0, 192, 0)};
    if (status >= 6)
        return {std::nullopt, QColor(255, 255, 255)};
    return {};
}

}  // namespace zav::core
