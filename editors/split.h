#pragma once
// The program's own horizontal splitter bar. It moves only itself, between limits that may be left open,
// and remembers where it stands as a fraction of its parent's height, so a window that grows keeps the
// user's proportion; the window lays its panes out around it when it hears NewPosition.

#include <QWidget>

#include <optional>

// The arithmetic of the bar, without a screen: limits in the parent's pixels, the stored fraction.
struct SplitModel
{
    std::optional<double> Min; // no value: no lower limit
    std::optional<double> Max; // no value: no upper limit
    double fraction = 0;

    // The top the bar may take for a wanted top: below Min it stops at Min, else above Max at Max.
    double clamp(double top) const;
    // The top for the stored fraction of a parent that high, within the limits.
    double topFor(double parentHeight) const;
    // Stores where a bar at `top` stands in a parent that high; a parent without height keeps the old one.
    void store(double top, double parentHeight);
    // The top while dragging: the bar's middle follows the pointer at `y` within the bar.
    double dragTop(double top, double y, double barHeight) const;
};

class split : public QWidget
{
    Q_OBJECT
public:
    explicit split(QWidget *parent = nullptr);

    std::optional<double> Min() const { return m_model.Min; }
    void setMin(std::optional<double> min) { m_model.Min = min; }
    std::optional<double> Max() const { return m_model.Max; }
    void setMax(std::optional<double> max) { m_model.Max = max; }
    // 1 keeps the raised frame at rest; any other value shows it only while the bar is held.
    int Border() const { return m_border; }
    void setBorder(int border);

    // The bar's top as a fraction of the parent's height.
    double Position() const;
    void setPosition(double position);
    // Moves the bar to the stored fraction of the parent's current height.
    void RefreshPosition();
    int Top() const { return y(); }

signals:
    // The user let go of the bar after dragging it.
    void NewPosition();

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    void moveTo(double top);
    double parentHeight() const;

    SplitModel m_model;
    int m_border = 0;
    bool m_framed = false;
    bool m_dragging = false;
};
