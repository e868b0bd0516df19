#pragma once
// What the property pages share: placing their controls in twips, the tool-tip colours of their
// explanations, and the library's title on their messages.

#include "Screen.h" // placeTwips

#include <QPalette>

#include <QSize>
#include <QString>
#include <functional>
#include <optional>

class FlexGrid;
class QWidget;

QSize twipsSize(double width, double height);
QPalette toolTipPalette(QPalette palette);
// A message box of the pages, titled with the control library's title.
int pageMessage(const QString &prompt, int style);

#include <memory>

namespace ado {
class Connection;
}

// A step of a page procedure whose failure the developer decides on: the library's error dialog asks
// Abort, Retry or Ignore. Retry runs the step again; false on Abort, when the procedure leaves.
bool askedStep(const std::shared_ptr<ado::Connection> &connection, const QString &source,
               const std::function<void()> &step);

// A write of a value the user set on a page (its Apply): a refusal is shown in the library's error
// dialog and the page goes on with its other values. False when the step failed.
bool shownStep(const std::shared_ptr<ado::Connection> &connection, const QString &source,
               const std::function<void()> &step);

// The cell a key pressed in a grid's cell editor moves to: Tab and Right one column on, Shift+Tab and
// Left one back, Up and Down a row except in a combo box, which keeps them for its list. A move that
// would leave the editable cells (from row and column 1) is dropped in that direction. Nullopt for a
// key that moves nothing.
struct GridCell
{
    int row, col;
};
std::optional<GridCell> editorMoveTarget(const FlexGrid &grid, int key, bool inCombo);
// Whether the focus that left a cell editor went to a widget outside it (a combo box's own parts
// count as the editor).
bool focusLeftEditor(const QWidget *editor);
