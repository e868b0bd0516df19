#include "PopupSupport.h"

#include "FlexGrid.h"
#include "KeyCodes.h"
#include "Screen.h"
#include "WindowApi.h"
#include "basSubclassing.h"
#include "tbv.h"

#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QMouseEvent>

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

PopupForm::PopupForm(QWidget *parent)
    : Form(parent)
{
}

PopupForm::~PopupForm()
{
    if (isVisible())
        basSubclassing::UnhookPopup();
}

tbv *PopupForm::OwnerTbv() const
{
    return m_owner;
}

void PopupForm::Done()
{
    m_fClosing = false;
    hide();
    basSubclassing::UnhookPopup();
    m_owner = nullptr;
}

void PopupForm::watchInner(QAbstractScrollArea *inner, bool f4Closes)
{
    new EventHook(inner, [this, f4Closes](QEvent *e) {
        if (e->type() != QEvent::KeyPress)
            return false;
        auto *k = static_cast<QKeyEvent *>(e);
        const int keyCode = vkFromKeyEvent(k);
        const int shift = shiftFromModifiers(k->modifiers());
        if (keyCode == basSubclassing::popupFocusLostKey) {
            FocusLost();
            return true;
        }
        if (shift == 0 && (keyCode == vk::Escape || (f4Closes && keyCode == vk::F4))) {
            Done();
            return true;
        }
        return false;
    });
    QWidget *area = inner->viewport();
    new EventHook(area, [this, area](QEvent *e) {
        if (e->type() != QEvent::MouseButtonPress)
            return false;
        const QPoint p = area->mapTo(this, static_cast<QMouseEvent *>(e)->position().toPoint());
        if (p.x() >= 0 && p.y() >= 0 && p.x() <= width() && p.y() <= height())
            return false;
        Done();
        return true;
    });
}

void PopupForm::showOwned(QWidget *focus)
{
    resumeNext([&] {
        Show(vbModeless, m_owner ? m_owner->window() : nullptr);
        ShowWindow(hWnd(), SW_SHOW);
        activateWindow();
        focus->setFocus(Qt::PopupFocusReason);
    });
}

void PopupForm::Form_KeyDown(int &keyCode, int shift)
{
    if (keyCode == vk::Escape || keyCode == vk::F4) {
        keyCode = 0;
        Done();
    }
}

void PopupForm::FocusLost()
{
    if (m_owner)
        m_owner->PopupClosed();
    m_owner = nullptr;
    DoEvents();
    if (m_fClosing)
        m_fClosing = false;
    else
        Done();
}

} // namespace popupSupport
