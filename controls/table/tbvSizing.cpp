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

void tbv::setAllowCellResizing(int value)
{
    m_lngAllowCellResizing = value;
    if (userMode())
        fgd1->setAllowUserResizing(value);
}

void tbv::setAutoResize(int axes)
{
    m_lngAutoResize = axes;
    announce(QStringLiteral("AutoResize"));
}

double tbv::Right()
{
    if (m_lngAutoResize & Horizontal)
        return m_sngRight;
    const Extender *e = UserControl::extenderOf(this);
    const Form *form = UserControl::Parent(this);
    return e && form ? form->ScaleWidth() - (e->Left() + e->Width()) : 0;
}

void tbv::setRight(double twips)
{
    m_sngRight = twips;
    Extender *e = UserControl::extenderOf(this);
    const Form *form = UserControl::Parent(this);
    if (e && form)
        resumeNext([&] { e->setWidth(std::max(0.0, form->ScaleWidth() - e->Left() - twips)); });
    Err().Clear();
    announce(QStringLiteral("Width"));
    announce(QStringLiteral("Right"));
    // The size grip depends on the distance even when the size stays.
    layoutInner();
}

double tbv::Bottom()
{
    if (m_lngAutoResize & Vertical)
        return m_sngBottom;
    const Extender *e = UserControl::extenderOf(this);
    const Form *form = UserControl::Parent(this);
    return e && form ? form->ScaleHeight() - (e->Top() + e->Height()) : 0;
}

void tbv::setBottom(double twips)
{
    m_sngBottom = twips;
    Extender *e = UserControl::extenderOf(this);
    const Form *form = UserControl::Parent(this);
    if (e && form)
        resumeNext([&] { e->setHeight(std::max(0.0, form->ScaleHeight() - e->Top() - twips)); });
    Err().Clear();
    announce(QStringLiteral("Height"));
    announce(QStringLiteral("Bottom"));
    layoutInner();
}

int tbv::SizeParent(bool fSizeNow)
{
    const int axes =
        (m_varParentWidth.isEmpty() ? 0 : Horizontal) | (m_varParentHeight.isEmpty() ? 0 : Vertical);
    if (fSizeNow) {
        if (Form *form = UserControl::Parent(this)) {
            resumeNext([&] {
                const double w = m_varParentWidth.isEmpty() ? form->Width() : CDbl(m_varParentWidth);
                const double h = m_varParentHeight.isEmpty() ? form->Height() : CDbl(m_varParentHeight);
                if (axes)
                    form->Move(form->Left(), form->Top(), w, h);
            });
            Err().Clear();
        }
    }
    return axes;
}

void tbv::setSizeParent(int axes)
{
    const Form *form = UserControl::Parent(this);
    m_varParentWidth = (axes & Horizontal) && form ? Variant(float(form->Width())) : Variant();
    m_varParentHeight = (axes & Vertical) && form ? Variant(float(form->Height())) : Variant();
    announce(QStringLiteral("SizeParent"));
}

double tbv::cellGeometry(const std::function<double()> &read)
{
    // Reading a cell's place scrolls the grid to it; the user's view stays as it was.
    double value = 0;
    m_intSavedCellLeftCol = fgd1->LeftCol();
    m_fGridEventsOff = true;
    resumeNext([&] { value = read(); });
    fgd1->setLeftCol(m_intSavedCellLeftCol);
    m_fGridEventsOff = false;
    Err().Clear();
    return value;
}

double tbv::CellLeft()
{
    return cellGeometry([&] {
        return (pixelsToTwipsX(2) + fgd1->CellLeft()) * m_sngDpiFactorX +
               pixelsToTwipsX(fgd1->mapTo(this, QPoint(0, 0)).x());
    });
}

double tbv::CellTop()
{
    return cellGeometry([&] {
        return fgd1->CellTop() * m_sngDpiFactorY + pixelsToTwipsY(fgd1->mapTo(this, QPoint(0, 0)).y());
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
