/*
 * Checks the layout arithmetic of a control made of a label and an input, using plain numbers and
 * no widgets. One table drives the label width that follows from a resize, another drives the
 * placement of label and input, and a last test covers a label too wide for its control. Lengths
 * are in twips, and positions depend on the twips per pixel passed in.
 */
#include "FieldFrameLayout.h"

#include <gtest/gtest.h>

namespace frameLayoutCases {
using namespace FieldFrameLayout;

// The label absorbs the movement of the left edge when the right edge stays put: from 600 to 900
// it shrinks from 1000 to 700. A previous left edge of 0 leaves the width alone, as does a label
// under half a twip. The result isn't clamped, so 200 becomes -100.
TEST(FrameLayout, LabelWidthFollowsOnlyALeftEdgeDrag)
{
    const struct
    {
        const char *name;
        float labelWidth;
        double lastLeft, lastRight, newLeft, newRight;
        float expected;
    } cases[] = {
        {"right edge widened", 1000, 600, 3600, 600, 4200, 1000},
        {"left edge 300 to the right", 1000, 600, 3600, 900, 3600, 700},
        {"left edge 300 to the left", 1000, 600, 3600, 300, 3600, 1300},
        {"moved whole", 1000, 600, 3600, 900, 3900, 1000},
        {"first resize of a new control", 1000, 0, 0, 600, 3600, 1000},
        {"remembered left edge at the border", 1000, 0, 3000, 300, 3000, 1000},
        {"no label", 0, 600, 3600, 900, 3600, 0},
        {"label narrower than half a twip", 0.4f, 600, 3600, 900, 3600, 0.4f},
        {"label pushed below zero", 200, 600, 3600, 900, 3600, -100},
    };
    for (const auto &c : cases)
        EXPECT_FLOAT_EQ(labelWidthAfterResize(c.labelWidth, c.lastLeft, c.lastRight, c.newLeft, c.newRight),
                        c.expected)
            << c.name;
}

TEST(FrameLayout, PlacesLabelAndInput)
{
    struct Expected
    {
        // Filled by position, so the order here must match the rows below.
        double inputLeft, inputTop, inputWidth, inputHeight, controlHeight, labelWidth;
        bool labelVisible;
    };
    const struct
    {
        const char *name;
        // Rows that stop after four values rely on the defaults of Frame, among them the 210 that
        // becomes the input's top under a label above.
        Frame frame;
        // Positions round down to whole pixels, sizes don't: 1000 plus a gap of 50 gives 1050,
        // which at 12 becomes 87 * 12 = 1044, while the width stays 3000 - 1050 = 1950.
        double twipsPerPixel;
        Expected expected;
    } cases[] = {
        {"left, standard size", {labelLeft, 1000, 3000, 600}, 15, {1050, 0, 1950, 315, 600, 1000, true}},
        {"left, position rounded down to pixels",
         {labelLeft, 1000, 3000, 600},
         12,
         {1044, 0, 1950, 315, 600, 1000, true}},
        {"left, multi-line",
         {labelLeft, 1000, 3000, 900, 210, false},
         15,
         {1050, 0, 1950, 900, 900, 1000, true}},
        {"left, not standard size",
         {labelLeft, 1000, 3000, 600, 210, true, false},
         15,
         {1050, 0, 1950, 600, 600, 1000, true}},
        {"left, label width 0", {labelLeft, 0, 3000, 360}, 15, {0, 0, 3000, 315, 360, 0, false}},
        {"left, label width rounds with the gap",
         {labelLeft, 999.6f, 3000, 360},
         15,
         {1050, 0, 1950, 315, 360, 999.6, true}},
        {"above, standard size sets the height",
         {labelAbove, 1000, 3000, 900},
         15,
         {0, 210, 3000, 315, 525, 3000, true}},
        {"above, top rounded down to pixels",
         {labelAbove, 1000, 3000, 900},
         12,
         {0, 204, 3000, 315, 525, 3000, true}},
        {"above, multi-line takes the rest",
         {labelAbove, 1000, 3000, 900, 210, false},
         15,
         {0, 210, 3000, 690, 900, 3000, true}},
        {"above, label width 0",
         {labelAbove, 0, 3000, 900, 210, false},
         15,
         {0, 0, 3000, 900, 900, 3000, false}},
    };
    for (const auto &c : cases) {
        const Placement p = place(c.frame, c.twipsPerPixel);
        EXPECT_DOUBLE_EQ(p.inputLeft, c.expected.inputLeft) << c.name;
        EXPECT_DOUBLE_EQ(p.inputTop, c.expected.inputTop) << c.name;
        EXPECT_DOUBLE_EQ(p.inputWidth, c.expected.inputWidth) << c.name;
        EXPECT_DOUBLE_EQ(p.inputHeight, c.expected.inputHeight) << c.name;
        EXPECT_DOUBLE_EQ(p.controlHeight, c.expected.controlHeight) << c.name;
        // 999.6 passes through a float, so an exact comparison with the double would fail.
        EXPECT_NEAR(p.labelWidth, c.expected.labelWidth, 1e-3) << c.name;
        EXPECT_EQ(p.labelVisible, c.expected.labelVisible) << c.name;
        EXPECT_FALSE(p.labelWidthReset) << c.name;
    }
}

TEST(FrameLayout, ALabelWiderThanTheControlGoesBackToItsDefault)
{
    // Room once the label is back at 1000 twips.
    Frame wide{labelLeft, 2000, 1500, 360};
    Placement p = place(wide, 15);
    EXPECT_TRUE(p.labelWidthReset);
    EXPECT_FLOAT_EQ(p.newLabelWidth, 1000);
    EXPECT_DOUBLE_EQ(p.inputLeft, 1050);
    EXPECT_DOUBLE_EQ(p.inputWidth, 450);

    // No room even then: the input keeps the width it had.
    Frame narrow{labelLeft, 1000, 800, 360};
    // 800 - 1050 leaves a negative width, so this earlier one is used instead.
    narrow.previousInputWidth = 1200;
    p = place(narrow, 15);
    EXPECT_TRUE(p.labelWidthReset);
    EXPECT_FLOAT_EQ(p.newLabelWidth, 1000);
    EXPECT_DOUBLE_EQ(p.inputWidth, 1200);

    // A label above never runs out of room.
    EXPECT_FALSE(place(Frame{labelAbove, 5000, 800, 360}, 15).labelWidthReset);
}

} // namespace frameLayoutCases
