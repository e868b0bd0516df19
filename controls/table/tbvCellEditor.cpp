// The cell editor's state as the rest of the control sees it. The editor itself (a field control
// over the grid's current cell) comes with the editing; until then a cell edit is only a state that
// the navigation closes before it moves and opens again afterwards.
#include "tbv.h"

void tbv::SetCellEditorActive(bool active)
{
    if (active == m_fCellEditing)
        return;
    // No cell edit while the shown data is stale, in form view or without a current row.
    if (active && (m_fDataStale || IsGridViewShown() == FormView || m_intActiveRow < 0 || !isVisible()))
        return;
    m_fCellEditing = active;
}
