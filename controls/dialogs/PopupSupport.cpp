#include "PopupSupport.h"

#include "FlexGrid.h"
#include "Screen.h"
#include "tbv.h"

namespace popupSupport {

namespace {
FlexGrid &gridOf(tbv *table)
{
    FlexGrid *grid = table ? table->GridControl() : nullptr;
    if (!grid)
        raiseError(vbErr::ObjectVariableNotSet);
    return *grid;
}
} // namespace

QRect currentCell(tbv *table)
{
    FlexGrid &grid = gridOf(table);
    const QPoint origin = grid.mapTo(table, QPoint(0, 0));
    return {origin.x() + twipsToPixelsX(grid.CellLeft()), origin.y() + twipsToPixelsY(grid.CellTop()),
            twipsToPixelsX(grid.CellWidth()), twipsToPixelsY(grid.CellHeight())};
}

QPoint belowCurrentCell(tbv *table)
{
    const QRect cell = currentCell(table);
    return table->mapToGlobal(cell.bottomLeft() + QPoint(0, 1));
}

} // namespace popupSupport
