// The table control's sizes on their own: the distances it keeps to the host form's edges, the host's
// saved size, the size grip, the screen's scale and how many grid lines fit. No table control, no
// screen.
#include "ControlLayout.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

TEST(ControlLayoutTest, KeptDistancesAnswerOnlyOnTheirAxes)
{
    struct Case
    {
        int autoResize;
        double right, bottom; // as Right and Bottom read, with 100 measured on each axis
    };
    const Case cases[] = {
        {0, 100, 100},
        {ControlLayout::Horizontal, 30, 100},
        {ControlLayout::Vertical, 100, 40},
        {ControlLayout::BothAxes, 30, 40},
    };
    for (const Case &c : cases) {
        ControlLayout layout;
        layout.setAutoResize(c.autoResize);
        layout.setKeptRight(30);
        layout.setKeptBottom(40);
        EXPECT_EQ(layout.Right(100), c.right) << c.autoResize;
        EXPECT_EQ(layout.Bottom(100), c.bottom) << c.autoResize;
    }
}

TEST(ControlLayoutTest, ADistanceAndTheExtentThatKeepsItAgree)
{
    // A form 6000 twips wide, the control at 1000 and 4000 wide: 1000 to the right edge.
    EXPECT_EQ(ControlLayout::Distance(6000, 1000, 4000), 1000);
    EXPECT_EQ(ControlLayout::ExtentFor(6000, 1000, 1000), 4000);
    // Past the edge the distance goes negative; the extent that would keep it never does.
    EXPECT_EQ(ControlLayout::Distance(6000, 1000, 5500), -500);
    EXPECT_EQ(ControlLayout::ExtentFor(6000, 1000, 5500), 0);

    ControlLayout layout;
    layout.KeepDesignDistances(6000, 3000, 1000, 200, 4000, 2000);
    EXPECT_EQ(layout.KeptRight(), 1000);
    EXPECT_EQ(layout.KeptBottom(), 800);
}

TEST(ControlLayoutTest, TheHostsSizeIsKeptPerAxis)
{
    struct Case
    {
        int axes;
        bool width, height;
    };
    const Case cases[] = {{0, false, false}, {1, true, false}, {2, false, true}, {3, true, true}};
    for (const Case &c : cases) {
        ControlLayout layout;
        layout.KeepParentSize(ControlLayout::BothAxes, 1, 2);
        layout.KeepParentSize(c.axes, 7200.5, 4800);
        EXPECT_EQ(layout.KeptParentAxes(), c.axes);
        EXPECT_EQ(!layout.ParentWidth().isEmpty(), c.width) << c.axes;
        EXPECT_EQ(!layout.ParentHeight().isEmpty(), c.height) << c.axes;
        // Saved in the bag's single precision.
        if (c.width) {
            EXPECT_EQ(layout.ParentWidth().vt(), vbSingle);
        }
    }
}

TEST(ControlLayoutTest, TheGripShowsAsAuxSaysOrWhenAnchoredToBothEdges)
{
    struct Case
    {
        int grip, autoResize;
        double right, bottom;
        bool shown;
    };
    const Case cases[] = {
        {ControlLayout::GripByAnchoring, ControlLayout::BothAxes, 0, 0, true},
        {ControlLayout::GripByAnchoring, ControlLayout::BothAxes, -20, 0, true},
        // A gap to either edge leaves the corner to the form.
        {ControlLayout::GripByAnchoring, ControlLayout::BothAxes, 15, 0, false},
        {ControlLayout::GripByAnchoring, ControlLayout::BothAxes, 0, 15, false},
        {ControlLayout::GripByAnchoring, ControlLayout::Horizontal, 0, 0, false},
        {ControlLayout::GripByAnchoring, 0, 0, 0, false},
        {ControlLayout::GripNever, ControlLayout::BothAxes, 0, 0, false},
        {ControlLayout::GripAlways, 0, 500, 500, true},
    };
    for (const Case &c : cases) {
        ControlLayout layout;
        layout.setGrip(c.grip);
        layout.setAutoResize(c.autoResize);
        EXPECT_EQ(layout.GripShown([&] { return c.right; }, [&] { return c.bottom; }), c.shown)
            << c.grip << " " << c.autoResize << " " << c.right << " " << c.bottom;
    }
    // Without both axes kept the distances are not read at all (reading them may fail).
    ControlLayout layout;
    layout.setAutoResize(ControlLayout::Vertical);
    const auto fails = []() -> double { throw std::runtime_error("read"); };
    EXPECT_FALSE(layout.GripShown(fails, fails));
}

TEST(ControlLayoutTest, TheScreensScaleAndTheLinesThatFit)
{
    EXPECT_DOUBLE_EQ(ControlLayout::DpiFactor(15, 96), 1.0);
    EXPECT_DOUBLE_EQ(ControlLayout::DpiFactor(15, 120), 1.25);

    struct Case
    {
        double height, rowHeight;
        std::optional<int> lines;
    };
    const Case cases[] = {
        {2400, 240, 9},
        // Halves round to even.
        {2280, 240, 8},  // 9.5 - 1 = 8.5
        {2520, 240, 10}, // 10.5 - 1 = 9.5
        {120, 240, 0},   // lower than its heading row: -0.5 rounds to 0
        {2400, 0, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ControlLayout::LinesFitting(c.height, c.rowHeight), c.lines)
            << c.height << "/" << c.rowHeight;

    ControlLayout layout;
    EXPECT_TRUE(layout.HeightChanged(300));
    EXPECT_FALSE(layout.HeightChanged(300));
    EXPECT_TRUE(layout.HeightChanged(310));
}
