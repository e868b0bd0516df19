/*
 * Paints the marker's bands and outline, and cuts the widget's mask from the same m_shapes, so
 * that what is painted and what takes the mouse agree. Box, setBorderStyle and a resize therefore
 * rebuild the mask, while a change of colour only repaints.
 */
#include "ppt.h"

#include "OleColor.h"
#include "Screen.h"

#include <QPainter>
#include <QRegion>
#include <QResizeEvent>

#include <cmath>

namespace {

QRect qrect(const OptionLayout::Rect &r)
{
    // A negative size becomes an empty rectangle, which adds nothing to the mask or the painting.
    return QRect(r.left, r.top, std::max(r.width, 0), std::max(r.height, 0));
}

} // namespace

ppt::ppt(QWidget *parent)
    : QWidget(parent)
    , lngCoverColor(vbButtonFace)
{
    setObjectName(QStringLiteral("ppt"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
    // The shapes where they were designed, on a marker of its designed size.
    resize(twipsFloorToPixelsX(900), twipsFloorToPixelsY(450));
    m_shapes.top = {0, 0, twipsFloorToPixelsX(900), twipsFloorToPixelsY(75)};
    m_shapes.right = {twipsFloorToPixelsX(825), 0, twipsFloorToPixelsX(75), twipsFloorToPixelsY(450)};
    m_shapes.border = {twipsFloorToPixelsX(75), twipsFloorToPixelsY(75), twipsFloorToPixelsX(750),
                       twipsFloorToPixelsY(300)};
    m_shapes.bottom = {0, twipsFloorToPixelsY(375), twipsFloorToPixelsX(900), twipsFloorToPixelsY(75)};
    m_shapes.left = {0, 0, twipsFloorToPixelsX(75), twipsFloorToPixelsY(375)};
    applyMask();
}

void ppt::Box(float Left, float Top, float Width, float Height)
{
    // The marker's own position is taken off here, so it must be moved to its place and sized
    // before Box is called; a later move does not shift the shapes.
    const int32_t px = int32_t(std::floor(Left)) - x();
    const int32_t py = int32_t(std::floor(Top)) - y();
    m_shapes = OptionLayout::markerShapes(px, py, int32_t(std::floor(Width)), int32_t(std::floor(Height)),
                                          width(), height());
    applyMask();
    update();
}

void ppt::setBorderStyle(int32_t style)
{
    fBorder = style == 1;
    applyMask();
    update();
}

void ppt::setBackColor(int32_t color)
{
    lngCoverColor = color;
    update();
}

void ppt::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // Only these two sizes follow the widget; the other bands and the outline keep their places
    // until the next Box.
    m_shapes.left.height = e->size().height();
    m_shapes.bottom.width = e->size().width();
    applyMask();
}

void ppt::applyMask()
{
    QRegion region;
    for (const OptionLayout::Rect *r : {&m_shapes.left, &m_shapes.top, &m_shapes.right, &m_shapes.bottom})
        region += qrect(*r);
    if (fBorder) {
        const QRect outline = qrect(m_shapes.border);
        // Only the one-pixel edge joins the mask, so the inside lets the mouse through. A
        // rectangle two pixels wide or high has no inside and joins whole.
        if (outline.width() > 2 && outline.height() > 2)
            region += QRegion(outline).subtracted(QRegion(outline.adjusted(1, 1, -1, -1)));
        else
            region += outline;
    }
    region &= QRegion(rect());
    // An empty mask is no mask at all: a marker with nothing to paint keeps one pixel outside itself.
    setMask(region.isEmpty() ? QRegion(-1, -1, 1, 1) : region);
}

void ppt::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QColor cover = colorFromOle(lngCoverColor);
    for (const OptionLayout::Rect *r : {&m_shapes.left, &m_shapes.top, &m_shapes.right, &m_shapes.bottom})
        p.fillRect(qrect(*r), cover);
    if (fBorder && m_shapes.border.width > 0 && m_shapes.border.height > 0) {
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::NoBrush);
        // A one-pixel pen draws one pixel beyond the rectangle's width and height, so one is taken
        // off to stay within the mask.
        p.drawRect(qrect(m_shapes.border).adjusted(0, 0, -1, -1));
    }
}
