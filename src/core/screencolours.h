#pragma once

// The colours that carry a meaning on the pages, in one place: a report's
// settlement state in the report grids and in the status label above them,
// the selection, and the branch and year chooser's lists. Every text colour
// here reads on the background it is drawn on with a contrast of at least
// 4.5 : 1.

#include <QColor>

#include <optional>

namespace zav::core {

// How a report's state shows: the text colour of its row in the report grids
// (drawn on the grid's white; a selected row shows the selection's own text
// colour) and the colour of the status label's text; nullopt keeps the colour
// it has.
struct StatusColours {
    std::optional<QColor> rowText;
    std::optional<QColor> label;
};
StatusColours ReportStatusColours(int status);

// The status label: its text starts lime, on a dark ground that lime, white,
// yellow and the paid state's green all read on.
inline const QColor kStatusLabelStartColour(0, 255, 0);
inline const QColor kStatusLabelBackground(32, 32, 32);

// The selection in the window's lists and grids: white text on a blue dark
// enough for it (the style's lighter blue reads 3.7 : 1 only).
inline const QColor kSelectionBackground(38, 112, 158);
inline const QColor kSelectionText(255, 255, 255);

// The chooser's lists: blue text, on lime once they hold entries.
inline const QColor kChooserText(0, 0, 255);
inline const QColor kChooserFilled(0, 255, 0);

}  // namespace zav::core
