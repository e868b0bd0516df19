// Sizes: keeping a distance to the host form's right and bottom edges, the host form's design size,
// and where the inner controls sit.
#include "tbv.h"

#include "ComError.h"
#include "Conversions.h"
#include "Extender.h"
#include "FlexGrid.h"
#include "Form.h"
#include "Screen.h"
#include "Toolbar.h"
#include "tbt.h"
#include "vsc.h"

// Holds distances to the host form's right and bottom edges, keeps a size for that form, and
// reports where the current grid cell sits. The distances and the form size live in m_layout, and
// the Right and Bottom getters answer from there before they measure. Their setters store the
// distance first, then resize through the extender, announce the properties and lay out the inner
// controls again. The cell getters go through cellGeometry, which puts the grid's horizontal
// scroll back after reading.
void tbv::setAllowCellResizing(int value)
{
    m_lngAllowCellResizing = value;
    if (userMode())
        fgd1->setAllowUserResizing(value);
}

void tbv::setAutoResize(int axes)
{
    m_layout.setAutoResize(axes);
    announce(QStringLiteral("AutoResize"));
}

// A kept distance wins over a measured one, so the answer stays what was set even when the host
// refused the width. With nothing kept and no extender or form to measure against, the result is
// 0.
double tbv::Right()
{
    if (m_layout.KeepsRight())
        return m_layout.KeptRight();
    const Extender *e = UserControl::extenderOf(this);
    const Form *form = UserControl::Parent(this);
    return e && form ? ControlLayout::Distance(form->ScaleWidth(), e->Left(), e->Width()) : 0;
}

void tbv::setRight(double twips)
{
    m_layout.setKeptRight(twips);
    Extender *e = UserControl::extenderOf(this);
    const Form *form = UserControl::Parent(this);
    if (e && form)
        goPastAndClear(
            "a host that refuses the width keeps the control's; the distance is kept for the next resize",
            [&] { e->setWidth(ControlLayout::ExtentFor(form->ScaleWidth(), e->Left(), twips)); });
    announce(QStringLiteral("Width"));
    announce(QStringLiteral("Right"));
    // The size grip depends on the distance even when the size stays.
    layoutInner();
}

double tbv::Bottom()
{
    if (m_layout.KeepsBottom())
        return m_layout.KeptBottom();
    const Extender *e = UserControl::extenderOf(this);
    const Form *form = UserControl::Parent(this);
    return e && form ? ControlLayout::Distance(form->ScaleHeight(), e->Top(), e->Height()) : 0;
}

void tbv::setBottom(double twips)
{
    m_layout.setKeptBottom(twips);
    Extender *e = UserControl::extenderOf(this);
    const Form *form = UserControl::Parent(this);
    if (e && form)
        goPastAndClear(
            "a host that refuses the height keeps the control's; the distance is kept for the next resize",
            [&] { e->setHeight(ControlLayout::ExtentFor(form->ScaleHeight(), e->Top(), twips)); });
    announce(QStringLiteral("Height"));
    announce(QStringLiteral("Bottom"));
    layoutInner();
}

// Returns the kept axes in either case; with fSizeNow false it is a plain query that leaves the
// form alone.
int tbv::SizeParent(bool fSizeNow)
{
    const int axes = m_layout.KeptParentAxes();
    if (fSizeNow) {
        if (Form *form = UserControl::Parent(this)) {
            goPastAndClear(
                "a form that cannot be moved or sized keeps its size; the control lays itself out in it",
                [&] {
                    const Variant &width = m_layout.ParentWidth(), &height = m_layout.ParentHeight();
                    // An axis with no kept size takes the form's present extent, so Move changes
                    // only the kept one. With a kept width of 6000 and an empty height on a form
                    // 4000 high, Move gets 6000 and 4000.
                    const double w = width.isEmpty() ? form->Width() : CDbl(width);
                    const double h = height.isEmpty() ? form->Height() : CDbl(height);
                    if (axes)
                        form->Move(form->Left(), form->Top(), w, h);
                });
        }
    }
    return axes;
}

void tbv::setSizeParent(int axes)
{
    const Form *form = UserControl::Parent(this);
    // Without a host form there is no size to keep.
    if (form)
        m_layout.KeepParentSize(axes, form->Width(), form->Height());
    else
        m_layout.KeepParentSize(0, 0, 0);
    announce(QStringLiteral("SizeParent"));
}

double tbv::cellGeometry(const std::function<double()> &read)
{
    // Reading a cell's place scrolls the grid to it; the user's view stays as it was.
    double value = 0;
    const int savedLeftCol = fgd1->LeftCol();
    m_fGridEventsOff = true;
    // A read that fails must not leave this method early, or the scroll position and the event
    // flag would stay changed.
    goPastAndClear("a cell without a place (no current cell) is at 0, as the property reads then",
                   [&] { value = read(); });
    fgd1->setLeftCol(savedLeftCol);
    m_fGridEventsOff = false;
    return value;
}

double tbv::CellLeft()
{
    return cellGeometry([&] {
        // The grid's offset inside the control is converted from pixels to twips and added after
        // the DPI factor, which scales only the cell's part.
        return (pixelsToTwipsX(2) + fgd1->CellLeft()) * m_layout.DpiFactorX() +
               pixelsToTwipsX(fgd1->mapTo(this, QPoint(0, 0)).x());
    });
}

double tbv::CellTop()
{
    return cellGeometry([&] {
        return fgd1->CellTop() * m_layout.DpiFactorY() + pixelsToTwipsY(fgd1->mapTo(this, QPoint(0, 0)).y());
    });
}

double tbv::CellWidth()
{
    return cellGeometry([&] { return fgd1->CellWidth(); });
}

double tbv::CellHeight()
{
    return cellGeometry([&] { return fgd1->CellHeight(); });
}
