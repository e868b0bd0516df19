/*
 * Computes label and input geometry from plain numbers, without touching a widget or keeping
 * state. labelWidthAfterResize adapts the label width to moved edges, and place turns a width and
 * a frame into positions, falling back to the default width when the label leaves no room.
 */
#include "FieldFrameLayout.h"

#include <cmath>

namespace FieldFrameLayout {

// At 15 twips per pixel, 265 becomes 17 whole pixels, or 255 twips. A scale of zero or less
// returns the value unchanged and avoids the division.
double floorToPixels(double twips, double twipsPerPixel)
{
    if (twipsPerPixel <= 0)
        return twips;
    // A value a hair below a whole pixel through the division's rounding is still that pixel.
    return std::floor(twips / twipsPerPixel + 1e-9) * twipsPerPixel;
}

float labelWidthAfterResize(float labelWidth, double lastLeft, double lastRight, double newLeft,
                            double newRight)
{
    // With the right edge fixed, moving the left edge from 500 to 700 shrinks a label of 1000 to
    // 800. A hidden label stays hidden.
    if (labelWidth > 0 && newLeft != lastLeft && newRight == lastRight && std::nearbyint(labelWidth) >= 1 &&
        lastLeft != 0)
        return float(labelWidth - newLeft + lastLeft + newRight - lastRight);
    return labelWidth;
}

Placement place(const Frame &frame, double twipsPerPixel)
{
    Placement p;
    p.newLabelWidth = frame.labelWidth;
    p.controlHeight = frame.height;
    auto labelExtent = [&](float labelWidth, double &h, double &x) {
        if (labelWidth > 0) {
            h = frame.labelHeight;
            x = std::nearbyint(labelWidth + labelGap);
        } else {
            h = 0;
            x = 0;
        }
    };
    double h = 0, x = 0;
    labelExtent(p.newLabelWidth, h, x);
    const bool standard = frame.singleLine && frame.standardSize;

    if (frame.labelAlign == labelAbove) {
        if (standard) {
            // A label of 210 makes the control 210 + 315 = 525 high, whatever height it had.
            p.controlHeight = h + standardInputHeight;
            p.inputHeight = standardInputHeight;
        } else {
            p.inputHeight = frame.height - h;
        }
        p.labelWidth = frame.width;
        p.inputLeft = 0;
        p.inputWidth = frame.width;
        p.inputTop = floorToPixels(h, twipsPerPixel);
    } else {
        // An input refuses a negative width; the label then goes back to its default width once.
        double inputWidth = frame.width - x;
        // With a width of 3000, a label of 2990 leaves -40, so the default gives 3000 - 1050 =
        // 1950. A width of 900 still fails and keeps the previous input width.
        if (inputWidth < 0) {
            p.labelWidthReset = true;
            p.newLabelWidth = defaultLabelWidth;
            labelExtent(p.newLabelWidth, h, x);
            inputWidth = frame.width - x;
            if (inputWidth < 0)
                inputWidth = frame.previousInputWidth;
        }
        p.inputWidth = inputWidth;
        p.labelWidth = p.newLabelWidth;
        p.inputLeft = floorToPixels(x, twipsPerPixel);
        p.inputTop = 0;
        p.inputHeight = standard ? standardInputHeight : frame.height;
    }
    p.labelVisible = p.newLabelWidth > 0;
    return p;
}

} // namespace FieldFrameLayout
