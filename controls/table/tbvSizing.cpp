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

#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>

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

void tbv::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutInner();
}

void tbv::layoutInner()
{
    // The toolbar on top, the record-status button and the record scroller beside the data area.
    const int toolbarHeight = 22;
    const int markWidth = 16;
    const int scrollerWidth = 17;
    tbr1->setGeometry(0, 0, std::max(0, width() - (m_gripMode == 1 ? 0 : 18)), toolbarHeight);
    tbtGrip->setGeometry(std::max(0, width() - 18), 0, 18, toolbarHeight);
    tbtGrip->setVisible(m_gripMode != 1);
    const int top = toolbarHeight + 2;
    const int h = std::max(0, height() - top);
    cmdRsMark->setGeometry(0, top, markWidth, std::min(h, 18));
    m_vsc->setGeometry(std::max(0, width() - scrollerWidth), top, scrollerWidth, h);
    const int areaWidth = std::max(0, width() - markWidth - scrollerWidth);
    picMain->setGeometry(markWidth, top, areaWidth, h);
    fgd1->setGeometry(0, 0, areaWidth, h);
    picForm->setGeometry(markWidth, top, areaWidth, h);
    pic1->setGeometry(0, toolbarHeight, width(), 2);
    txtDesignTime->setGeometry(markWidth, top, areaWidth, 20);
    lblTip->setGeometry(markWidth, top, areaWidth, h);
}
