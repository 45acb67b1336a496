// The colours that carry a meaning, and that every text drawn in them reads
// on its ground: a contrast of at least 4.5 : 1 as WCAG 2 computes it.
#include "core/screencolours.h"

#include <QList>
#include <gtest/gtest.h>

#include <cmath>

namespace zav::core {
namespace {

// WCAG 2: the relative luminance of an sRGB colour.
double luminance(const QColor& colour)
{
    auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.red()) + 0.7152 * linear(colour.green()) + 0.0722 * linear(colour.blue());
}

double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

constexpr double kReadable = 4.5;
// What the report grids draw on and in where a state gives no colour.
const QColor kGridGround(255, 255, 255);
const QColor kGridText(0, 0, 0);
// Beyond the 22 states: a number the table may hold all the same.
constexpr int kStatesTried = 40;

TEST(ScreenColours, TheContrastIsWcags)
{
    const struct {
        QColor text, ground;
        double ratio;
    } cases[] = {
        {QColor(0, 0, 0), QColor(255, 255, 255), 21.0},
        {QColor(0, 255, 0), QColor(255, 255, 255), 1.37},
        {QColor(0, 128, 0), QColor(255, 255, 255), 5.14},
        {QColor(255, 255, 255), QColor(48, 140, 198), 3.69},
        {QColor(0, 0, 255), QColor(0, 255, 0), 6.26},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(contrast(c.text, c.ground), c.ratio, 0.01) << c.text.name().toStdString();
        EXPECT_DOUBLE_EQ(contrast(c.text, c.ground), contrast(c.ground, c.text));
    }
}

TEST(ScreenColours, RowsAndLabelAsTheStatusSays)
{
    struct Case {
        int status;
        std::optional<QColor> row;
        std::optional<QColor> label;
    };
    const Case cases[] = {
        {0, {}, {}},
        {4, {}, {}},
        {5, QColor(0, 0, 0), QColor(255, 255, 0)},
        {6, {}, QColor(255, 255, 255)},
        {9, {}, QColor(255, 255, 255)},
        {10, QColor(0, 128, 0), QColor(0, 192, 0)},
        {11, QColor(0, 128, 0), QColor(0, 192, 0)},
        {12, {}, QColor(255, 255, 255)},
        {21, {}, QColor(255, 255, 255)},
    };
    for (const Case& c : cases) {
        const StatusColours colours = ReportStatusColours(c.status);
        EXPECT_EQ(colours.rowText, c.row) << c.status;
        EXPECT_EQ(colours.label, c.label) << c.status;
    }
    EXPECT_EQ(kStatusLabelStartColour, QColor(0, 255, 0));
}

TEST(ScreenColours, EveryStatesRowAndLabelReadsOnItsGroundAndInTheSelection)
{
    // A state without a label colour leaves the one the label had: its start
    // colour or that of any state before.
    QList<QColor> labelColours{kStatusLabelStartColour};
    for (int status = 0; status < kStatesTried; ++status) {
        const StatusColours colours = ReportStatusColours(status);
        const QColor row = colours.rowText.value_or(kGridText);
        EXPECT_GE(contrast(row, kGridGround), kReadable) << status << " " << row.name().toStdString();
        if (colours.label)
            labelColours << *colours.label;
    }
    for (const QColor& label : labelColours)
        EXPECT_GE(contrast(label, kStatusLabelBackground), kReadable) << label.name().toStdString();
    // A selected row, whatever its state, shows the selection's text.
    EXPECT_GE(contrast(kSelectionText, kSelectionBackground), kReadable);
    EXPECT_GE(contrast(kGridText, kGridGround), kReadable);
}

TEST(ScreenColours, TheChoosersTextReadsOnItsLime)
{
    EXPECT_EQ(kChooserText, QColor(0, 0, 255));
    EXPECT_EQ(kChooserFilled, QColor(0, 255, 0));
    EXPECT_GE(contrast(kChooserText, kChooserFilled), kReadable);
}

}  // namespace
}  // namespace zav::core
