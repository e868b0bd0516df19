#pragma once
// A vertical scroll bar over the whole Long range. The bar the user drags holds only 16-bit
// positions, so the Long range is mapped onto it with a scale factor: arrow and page clicks move
// the Long value by exact amounts, thumb drags set it to the scaled position.

#include <QWidget>

#include <cstdint>

class PropertyBag;
class QScrollBar;

class vsc : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int Value READ Value WRITE setValue)
    Q_PROPERTY(int Min READ Min WRITE setMin)
    Q_PROPERTY(int Max READ Max WRITE setMax)
    Q_PROPERTY(int SmallChange READ SmallChange WRITE setSmallChange)
    Q_PROPERTY(int LargeChange READ LargeChange WRITE setLargeChange)
public:
    explicit vsc(QWidget *parent = nullptr);

    int32_t Value() const { return m_value; }
    void setValue(int32_t v);
    int32_t Min() const { return m_min; }
    void setMin(int32_t v);
    int32_t Max() const { return m_max; }
    void setMax(int32_t v);
    int16_t SmallChange() const { return m_smallChange; }
    void setSmallChange(int16_t v);
    int16_t LargeChange() const;
    void setLargeChange(int16_t v);

    double ScaleFactor() const { return m_scale; }
    void ApplyRange(double scale);

    void ReadProperties(const PropertyBag &bag);
    void WriteProperties(PropertyBag &bag) const;

    QScrollBar *VScroll1 = nullptr;

signals:
    void Change();
    void Scroll();
    // The host learns that a saved property changed.
    void PropertyChanged(const QString &name);

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    void barChanged();
    void barScrolled();
    // Moves the bar without moving the Long value; a position outside the bar's range is refused
    // with error 380.
    void setBarValue(int v);
    void setBarRange(int min, int max);
    int32_t scaledBarPosition(int barPosition) const;
    void clampValue();

    int32_t m_min = 0;
    int32_t m_max = 0;
    int32_t m_value = 0;
    double m_scale = 0;
    int16_t m_smallChange = 1;
    bool m_repositioning = false;
    int16_t m_lastBarPosition = 0;
};
