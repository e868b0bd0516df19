#pragma once
// The option group's marker frame ("fernquillTb2.ppt"): laid over the option group's combo box, it
// paints a band of one colour around a rectangle, hiding the combo box's own edges, and can draw a thin
// outline on the rectangle's edge. Everything else of it is transparent and lets the mouse through to
// the control beneath. Positions and sizes are in pixels.

#include "optLayout.h"

#include <QWidget>

#include <cstdint>

class ppt : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int BorderStyle READ BorderStyle WRITE setBorderStyle)
    Q_PROPERTY(int BackColor READ BackColor WRITE setBackColor)

public:
    explicit ppt(QWidget *parent = nullptr);

    // Frames the rectangle given in the coordinates of the marker's parent.
    Q_INVOKABLE void Box(float Left, float Top, float Width, float Height);
    // 1 shows the outline; anything else hides it.
    int32_t BorderStyle() const { return fBorder ? 1 : 0; }
    void setBorderStyle(int32_t style);
    // The bands' OLE colour; the outline stays black.
    int32_t BackColor() const { return lngCoverColor; }
    void setBackColor(int32_t color);

    // The shapes as they lie now, in the marker's own pixels.
    const OptionLayout::MarkerShapes &shapes() const { return m_shapes; }

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    // Only the painted shapes take the mouse.
    void applyMask();

    OptionLayout::MarkerShapes m_shapes;
    int32_t lngCoverColor;
    bool fBorder = true;
};
