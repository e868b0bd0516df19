// The combo field's geometry: label above or left, flat or three-dimensional, with and without the
// lookup button's room. 15 twips a pixel.
#include "ComboLayout.h"

#include <gtest/gtest.h>

namespace comboLayoutCases {
using namespace ComboLayout;

TEST(ComboLayout, PlacesLabelBoxAndButtonAndFollowsTheirHeight)
{
    const struct
    {
        const char *what;
        int32_t align;
        int32_t appearance;
        int32_t borderPixels;
        int32_t roomPixels;
        bool labelVisible;
        Placement expected;
    } cases[] = {
        // The box fills the room right of the label; the hidden button still moves to the right edge.
        {"3D, label left, no button",
         labelLeft,
         appearance3D,
         0,
         0,
         true,
         {0, 2, -1, 1050, 0, 2950, 3745, 0, 315}},
        // Three-dimensional: the box reaches under the button's 2-pixel special border.
        {"3D, label left, button",
         labelLeft,
         appearance3D,
         0,
         17,
         true,
         {0, 2, -1, 1050, 0, 2695, 3745, 0, 315}},
        // Flat: 2 pixels beyond the client area on the left and top, 4 pixels wider than the room left of
        // the button; the height loses 4 pixels of box and gains the control's own 2 pixels of border.
        {"flat, label left, button",
         labelLeft,
         appearanceFlat,
         2,
         17,
         true,
         {1, 0, -1, 1020, -30, 2755, 3745, 0, 285}},
        // Flat asks for the label to the left: a label above keeps the three-dimensional look.
        {"flat, label above",
         labelAbove,
         appearanceFlat,
         2,
         0,
         true,
         {0, 2, 4000, 0, 210, 4000, 3745, 210, 525}},
        {"3D, hidden label", labelLeft, appearance3D, 0, 0, false, {0, 2, -1, 0, 0, 4000, 3745, 0, 315}},
    };
    for (const auto &c : cases) {
        Input in;
        in.labelAlign = c.align;
        in.appearance = c.appearance;
        in.scaleWidth = 4000;
        in.labelVisible = c.labelVisible;
        in.labelWidth = 1000;
        in.labelHeight = 210;
        in.boxHeight = 315;
        in.boxTop = c.align == labelAbove ? 210 : 0;
        in.borderPixels = c.borderPixels;
        in.buttonRoomPixels = c.roomPixels;
        in.buttonWidth = 255;
        const Placement p = place(in);
        const Placement &e = c.expected;
        EXPECT_EQ(p.borderStyle, e.borderStyle) << c.what;
        EXPECT_EQ(p.buttonSpecialBorder, e.buttonSpecialBorder) << c.what;
        EXPECT_DOUBLE_EQ(p.labelWidth, e.labelWidth) << c.what;
        EXPECT_DOUBLE_EQ(p.boxLeft, e.boxLeft) << c.what;
        EXPECT_DOUBLE_EQ(p.boxTop, e.boxTop) << c.what;
        EXPECT_DOUBLE_EQ(p.boxWidth, e.boxWidth) << c.what;
        EXPECT_DOUBLE_EQ(p.buttonLeft, e.buttonLeft) << c.what;
        EXPECT_DOUBLE_EQ(p.buttonTop, e.buttonTop) << c.what;
        EXPECT_DOUBLE_EQ(p.height, e.height) << c.what;
    }
}

} // namespace comboLayoutCases
