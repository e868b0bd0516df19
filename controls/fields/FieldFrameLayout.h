#pragma once
// The geometry of the labelled field frame, apart from any window: where the label and the input go for
// a label above or to the left, and how the label width follows a drag of the control's left edge. All
// in twips; the screen's twips per pixel is an argument, since some places are rounded down to whole
// pixels.

#include <cstdint>

namespace FieldFrameLayout {

constexpr int32_t labelAbove = 1;
constexpr int32_t labelLeft = 3;
// The gap between a label on the left and the input.
constexpr double labelGap = 50;
// The height of a single-line input of standard size.
constexpr double standardInputHeight = 315;
constexpr float defaultLabelWidth = 1000;

// The twips value, converted to whole pixels by dropping the fraction, and back.
double floorToPixels(double twips, double twipsPerPixel);

// The label width after the control was resized: a drag of the left edge alone moves the label's right
// end with it, so that the input stays where it was. The first resize of a control (no remembered left
// edge) and a control that sat at its container's left border (remembered left edge 0) keep it.
float labelWidthAfterResize(float labelWidth, double lastLeft, double lastRight, double newLeft,
                            double newRight);

struct Frame
{
    int32_t labelAlign = labelLeft;
    float labelWidth = defaultLabelWidth;
    double width = 0;
    double height = 0;
    double labelHeight = 210;
    bool singleLine = true;
    bool standardSize = true;
    // The input's width before this layout: kept when even the default label width leaves no room.
    double previousInputWidth = 0;
};

struct Placement
{
    double labelWidth = 0;
    bool labelVisible = false;
    double inputLeft = 0;
    double inputTop = 0;
    double inputWidth = 0;
    double inputHeight = 0;
    // The control's own height afterwards (a standard-size input under its label sets it).
    double controlHeight = 0;
    // The label was too wide for the control and went back to the default width.
    bool labelWidthReset = false;
    float newLabelWidth = 0;
};

Placement place(const Frame &frame, double twipsPerPixel);

} // namespace FieldFrameLayout
