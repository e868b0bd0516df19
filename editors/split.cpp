/*
 * Lets the user drag a horizontal bar and keeps its place as a fraction of the parent's height.
 * Mouse events pass through `SplitModel`, which does the arithmetic and applies the limits, and
 * `moveTo` puts the result on screen. The fraction is stored on release, not during the drag.
 */
#include "split.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

double SplitModel::clamp(double top) const
{
    if (Min && top < *Min)
        return *Min;
    if (Max && top > *Max)
        return *Max;
    return top;
}

double SplitModel::topFor(double parentHeight) const
{
    return clamp(fraction * parentHeight);
}

void SplitModel::store(double top, double parentHeight)
{
    if (parentHeight > 0)
        fraction = top / parentHeight;
}

double SplitModel::dragTop(double top, double y, double barHeight) const
{
    // With the top at 100, a bar 6 high and the pointer at 10 within it, the new top is 107, so
    // the bar's middle lands on the pointer at 110, unless a limit stops it.
    return clamp(top + y - barHeight / 2);
}

split::split(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(6);
    setCursor(Qt::SplitVCursor);
}

void split::setBorder(int border)
{
    m_border = border;
    m_framed = m_border == 1 || m_dragging;
    update();
}

double split::parentHeight() const
{
    return parentWidget() ? parentWidget()->height() : 0;
}

double split::Position() const
{
    const double h = parentHeight();
    return h > 0 ? y() / h : m_model.fraction;
}

void split::setPosition(double position)
{
    // Stored without applying the limits, which act only when the bar is moved.
    m_model.fraction = position;
    RefreshPosition();
}

void split::RefreshPosition()
{
    moveTo(m_model.topFor(parentHeight()));
}

void split::moveTo(double top)
{
    move(x(), int(std::lround(m_model.clamp(top))));
}

void split::paintEvent(QPaintEvent *)
{
    if (!m_framed)
        return;
    QPainter p(this);
    const int r = width() - 1;
    const int b = height() - 1;
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(0, 0, r, 0);
    p.drawLine(0, 0, 0, b);
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(0, b, r, b);
    p.drawLine(r, 0, r, b);
}

void split::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    m_framed = true;
    update();
}

void split::mouseMoveEvent(QMouseEvent *e)
{
    if (!m_dragging || !(e->buttons() & Qt::LeftButton))
        return;
    moveTo(m_model.dragTop(y(), e->position().y(), height()));
}

void split::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton || !m_dragging)
        return;
    m_dragging = false;
    // Stored before `NewPosition` goes out, so a listener that calls `RefreshPosition` keeps the
    // bar where it was dropped.
    m_model.store(y(), parentHeight());
    m_framed = m_border == 1;
    update();
    emit NewPosition();
}
