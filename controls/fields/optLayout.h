#pragma once
// Where the option group puts its label and its choices, apart from its window: which of the three
// presentations the available height allows (option buttons, a list box, a drop-down combo box), and
// the places of the label, the buttons, the list box with the rectangles that cover its border, and
// the combo box with the marker frame laid over it. Also the bands that marker frame paints. All in
// pixels.

#include <cstdint>

namespace OptionLayout {

enum Mode : int32_t { NotArranged = 0, ButtonMode = 1, ListMode = 2, ComboMode = 3 };

struct Rect
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const Rect &) const = default;
};

struct Input
{
    int32_t width = 0;  // the control's inner width
    int32_t height = 0; // and height
    int32_t labelAlign = 1;
    bool labelWanted = true;      // LabelWidth > 0
    int32_t labelWidth = 0;       // LabelWidth in pixels
    int32_t labelHeight = 0;      // the label's own height
    int32_t minimumListWidth = 0; // 100 twips in pixels: less room than that hides a label beside the list
    int32_t borderStyle = 0;      // 0 none, 1 fixed single
    int32_t appearance = 1;       // 0 flat, 1 three-dimensional
    bool standardSize = true;
    bool freeEditable = false;
    int32_t listCount = 0;
    int32_t buttonHeight = 17;
    int32_t comboHeight = 21;
};

struct Placement
{
    Mode mode = NotArranged;
    bool labelVisible = false;
    int32_t labelWidth = 0; // where the label's width is set; -1 leaves it
    Rect area;              // the list area
    int32_t firstButtonTop = 0;
    // The height the option buttons need; -1 with free editing, which never shows buttons.
    int32_t neededHeight = 0;
    // The height a design surface gives the control when StandardSize is set.
    int32_t standardHeight = 0;

    // Option-button mode.
    Rect frame;
    bool frameVisible = false;
    int32_t buttonLeft = 0;
    int32_t buttonWidth = 0;
    // List mode.
    Rect list;
    bool coversVisible = false;
    Rect coverLeft;
    Rect coverBottom;
    // Combo mode.
    Rect combo; // its height is the combo box's own
    int32_t comboSelectionLength = 0;
    bool markerVisible = false;
    Rect marker;    // the marker frame's place
    Rect markerBox; // the rectangle it frames, in the option group's coordinates
};

// 0 without a border; 2 for a three-dimensional one, else 1.
int32_t BorderThickness(int32_t borderStyle, int32_t appearance);
Placement arrange(const Input &in);
// Top of option button i.
inline int32_t buttonTop(const Placement &p, int32_t buttonHeight, int32_t i)
{
    return i * buttonHeight + p.firstButtonTop;
}

// The marker frame's shapes for the framed rectangle (left, top, width, height, already in the
// marker's own coordinates) on a marker `width` by `height`: the four bands around it and the outline
// on its edge.
struct MarkerShapes
{
    Rect left;
    Rect top;
    Rect right;
    Rect bottom;
    Rect border;
};
MarkerShapes markerShapes(int32_t left, int32_t top, int32_t width, int32_t height, int32_t markerWidth,
                          int32_t markerHeight);

} // namespace OptionLayout
