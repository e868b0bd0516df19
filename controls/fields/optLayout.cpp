/*
 * Computes the option group's geometry from plain numbers, without a window or stored state.
 * arrange first settles the label and the list area, then tries buttons, list box and combo box in
 * that order and fills in only the rectangles of the first that fits the height. markerShapes
 * stands apart and cuts the space around a framed rectangle into bands.
 */
#include "optLayout.h"

namespace OptionLayout {

namespace {

constexpr int32_t labelGap = 3;
constexpr int32_t framedButtonTop = 16;
constexpr int32_t framedButtonLeft = 8;
constexpr int32_t buttonSlack = 4;
constexpr int32_t minimumListHeight = 30;

// Half a pixel goes to the even neighbour, as the platform rounds.
int32_t halfEven(int32_t twice)
{
    // Meant for zero or more, which the caller sees to: 3 halves to 1, which is odd and becomes 2,
    // while 5 halves to 2 and stays.
    int32_t q = twice / 2;
    if (twice % 2 != 0 && q % 2 != 0)
        ++q;
    return q;
}

} // namespace

int32_t BorderThickness(int32_t borderStyle, int32_t appearance)
{
    if (borderStyle != 1)
        return 0;
    return appearance == 1 ? 2 : 1;
}

Placement arrange(const Input &in)
{
    Placement p;
    const int32_t sw = in.width;
    const int32_t sh = in.height;
    bool vis = in.labelWanted;
    if (in.labelAlign == 1) {
        p.labelWidth = sw;
        p.area = {0, vis ? in.labelHeight : 0, sw, 0};
        p.area.height = sh - p.area.top;
    } else {
        int32_t w = sw;
        p.labelWidth = -1;
        if (vis) {
            p.labelWidth = in.labelWidth;
            // With a width of 100, a label of 60 and the gap of 3, the list gets 37; if the
            // minimum is 40, the label goes and the list takes all 100.
            w = sw - in.labelWidth - labelGap;
            if (w < in.minimumListWidth) {
                vis = false;
                w = sw;
            }
        }
        p.area = {vis ? in.labelWidth + labelGap : 0, 0, w, sh};
    }
    p.firstButtonTop = (in.borderStyle == 1 || (vis && in.labelAlign == 1)) ? framedButtonTop : 0;

    const bool fits = !in.freeEditable;
    // Three choices of 17 pixels under a frame need 3 * 17 + 16 + 4 = 71, so a control 70 high
    // falls through to the list or combo box.
    p.neededHeight = fits ? in.listCount * in.buttonHeight + p.firstButtonTop + buttonSlack : -1;
    const Rect a = p.area;
    if (fits && sh >= p.neededHeight) {
        p.mode = ButtonMode;
        p.standardHeight = p.neededHeight;
        p.frame = {0, 0, sw, in.standardSize ? p.neededHeight : sh};
        p.buttonLeft = in.borderStyle == 0 ? a.left : framedButtonLeft;
        p.buttonWidth = p.frame.width - 2 * p.buttonLeft;
        if (in.borderStyle == 1) {
            p.frameVisible = true;
            vis = false; // the frame's caption shows the text
        }
    } else if (a.top + minimumListHeight <= sh) {
        p.mode = ListMode;
        int32_t b = 0;
        if (in.borderStyle == 0) {
            // The list box grows by its own border on each side, so that its inside fills the
            // area; the covers then hide the border where it shows.
            b = in.appearance == 1 ? 2 : 1;
            p.coversVisible = true;
        }
        p.list = {a.left - b, a.top - b, a.width + 2 * b, a.height + 2 * b};
        p.standardHeight = p.list.height + a.top;
        p.coverLeft = {0, 0, a.left + b, sh};
        p.coverBottom = {0, a.top + p.list.height - 2 * b, sw + 1, sh};
    } else {
        p.mode = ComboMode;
        const int32_t b = 2 - BorderThickness(in.borderStyle, in.appearance);
        // What the combo box is too tall for the area is shared above and below: 21 high with b =
        // 2 over an area of 14 leaves 3, so it moves up by 2 more.
        const int32_t over = in.comboHeight - 2 * b - a.height;
        const int32_t o = over < 0 ? 0 : halfEven(over);
        p.combo = {a.left - b, a.top - b - o, a.width + 2 * b, in.comboHeight};
        if (b > 0 && (vis || !in.standardSize)) {
            p.markerVisible = true;
            p.marker = {a.left - 2, a.top - 2, a.width + 2, a.height + 2};
            p.markerBox = {a.left, a.top, a.width, in.comboHeight - 2 * b};
        }
        p.standardHeight = in.comboHeight - 2 * b + a.top;
    }
    p.labelVisible = vis;
    return p;
}

MarkerShapes markerShapes(int32_t left, int32_t top, int32_t width, int32_t height, int32_t markerWidth,
                          int32_t markerHeight)
{
    MarkerShapes s;
    s.left = {0, 0, left + 1, markerHeight};
    // The right and bottom bands take the marker's full size and so reach past its edges; whoever
    // uses them has to clip.
    s.top = {0, 0, markerWidth, top};
    s.right = {left + width, 0, markerWidth, markerHeight};
    s.bottom = {0, top + height, markerWidth, markerHeight};
    s.border = {left, top, width, height};
    return s;
}

} // namespace OptionLayout
