#pragma once
// The geometry of the lookup combo field apart from any window: where its label, box and lookup button
// go for a label above or to the left, in its flat or three-dimensional look, and how tall the control
// is. Twips, except where a name says pixels; the twips per pixel are arguments.

#include <cstdint>

namespace ComboLayout {

constexpr int32_t labelAbove = 1;
constexpr int32_t labelLeft = 3;
// The height of the combo box itself, in twips.
constexpr double boxHeightTwips = 315;
constexpr int32_t appearanceFlat = 0;
constexpr int32_t appearance3D = 1;

// The flat look needs the label to the left as well: a label above keeps the three-dimensional look.
bool isFlat(int32_t appearance, int32_t labelAlign);

struct Input
{
    int32_t labelAlign = labelLeft;
    int32_t appearance = appearance3D;
    // The control's inner width (inside its own border).
    double scaleWidth = 0;
    bool labelVisible = true;
    double labelWidth = 1000;
    double labelHeight = 210;
    double boxHeight = 315;
    // The box's top as the label alignment left it.
    double boxTop = 0;
    // In the flat look, the thickness of the button's special border for the box's height (the box
    // reaches that far beyond the client area); 0 otherwise.
    int32_t borderPixels = 0;
    // The part of the button's width that the box leaves free (0 without the button).
    int32_t buttonRoomPixels = 0;
    double buttonWidth = 255;
    double twipsPerPixelX = 15;
    double twipsPerPixelY = 15;
};

struct Placement
{
    // The control's own border: 1 single line in the flat look, else 0; and the button's special
    // border, 0 in the flat look (the control's border surrounds it), else 2.
    int32_t borderStyle = 0;
    int32_t buttonSpecialBorder = 2;
    // The label's width when it spans the control above the box; unchanged (negative) to the left.
    double labelWidth = -1;
    double boxLeft = 0;
    double boxTop = 0;
    double boxWidth = 0;
    double buttonLeft = 0;
    double buttonTop = 0;
    // The control's outer height: it always follows the label and the box.
    double height = 0;
};

Placement place(const Input &in);

} // namespace ComboLayout
