/*
 * Works out the combo field's positions by plain arithmetic on its arguments; only a label on the
 * left can bring in the flat look and its border offsets.
 */
#include "ComboLayout.h"

#include "FieldFrameLayout.h"

namespace ComboLayout {

bool isFlat(int32_t appearance, int32_t labelAlign)
{
    return appearance == appearanceFlat && labelAlign == labelLeft;
}

Placement place(const Input &in)
{
    Placement p;
    const bool flat = isFlat(in.appearance, in.labelAlign);
    p.borderStyle = flat ? 1 : 0;
    p.buttonSpecialBorder = flat ? 0 : 2;
    // The box hides its own frame under the control's border by starting that far outside.
    const double dx = flat ? in.borderPixels * in.twipsPerPixelX : 0;
    const double dy = flat ? in.borderPixels * in.twipsPerPixelY : 0;
    double x = 0;
    if (in.labelAlign == labelAbove) {
        p.height = in.labelHeight + in.boxHeight;
        p.labelWidth = in.scaleWidth;
        p.boxLeft = -dx;
        p.boxTop = in.boxTop;
    } else {
        x = in.labelVisible ? in.labelWidth + FieldFrameLayout::labelGap : 0;
        p.boxLeft = x - dx;
        p.boxTop = -dy;
        // With a 2-pixel border at 15 twips per pixel, a flat box of 315 gives 315 - 60 + 30 =
        // 285: both hidden edges come off, the control's own two border lines are added.
        p.height = in.boxHeight - 2 * dy + 2 * p.borderStyle * in.twipsPerPixelY;
    }
    p.boxWidth = in.scaleWidth + 2 * dx - x - in.buttonRoomPixels * in.twipsPerPixelX;
    p.buttonLeft = in.scaleWidth - in.buttonWidth;
    p.buttonTop = p.boxTop + dy;
    return p;
}

} // namespace ComboLayout
