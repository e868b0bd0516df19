/*
 * Lets a scroll bar whose positions are kept within 16 bits serve a 32-bit range. Min, Max and
 * Value are held exactly, and m_scale says how many units one bar position stands for. Setters
 * push values out to the bar under a guard, so that its valueChanged signal is not taken for the
 * user's doing. The user's moves come in through barScrolled during a drag and barChanged
 * otherwise; barChanged compares the bar with m_lastBarPosition to tell a step from a jump.
 */
#include "vsc.h"

#include "ComError.h"
#include "Conversions.h"
#include "PropertyBag.h"

#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Rounds to the nearest integer, ties to even, and refuses what the target type cannot hold.
template<typename T> T roundTo(double x)
{
    // Comparisons with NaN are false, so the range test below would let it through.
    if (std::isnan(x))
        raiseError(vbErr::Overflow);
    const double r = std::nearbyint(x);
    // Tested after rounding: for 16 bits 32767.4 becomes 32767 and passes, while 32767.5 becomes
    // 32768 and raises Overflow.
    if (r < double(std::numeric_limits<T>::min()) || r > double(std::numeric_limits<T>::max()))
        raiseError(vbErr::Overflow);
    return T(r);
}

double divide(double a, double b)
{
    if (b == 0)
        raiseError(vbErr::DivisionByZero);
    return a / b;
}

// Sets the flag for a scope and puts back what it found, not plain false. setValue emits Change
// under a guard, so a slot calling setMax nests a second one, whose end must not lift the first.
class Repositioning
{
public:
    explicit Repositioning(bool &flag)
        : m_flag(flag)
        , m_saved(flag)
    {
        m_flag = true;
    }
    ~Repositioning() { m_flag = m_saved; }

private:
    bool &m_flag;
    bool m_saved;
};

} // namespace

vsc::vsc(QWidget *parent)
    : QWidget(parent)
{
    VScroll1 = new QScrollBar(Qt::Vertical, this);
    VScroll1->setObjectName(QStringLiteral("VScroll1"));
    VScroll1->setRange(0, 0);
    // A new bar steps by one Long unit, as one read from a bag without the entry: an arrow's step of
    // one bar unit would be taken for rounding noise and undone (see setSmallChange).
    setSmallChange(1);
    VScroll1->setPageStep(1);
    connect(VScroll1, &QScrollBar::valueChanged, this, [this] {
        // While the thumb is dragged the bar scrolls; its change comes when the drag ends.
        if (VScroll1->isSliderDown())
            barScrolled();
        else
            barChanged();
    });
    // The release itself brings no valueChanged, so the change of a finished drag is raised here.
    // m_lastBarPosition still holds the place from before the drag.
    connect(VScroll1, &QScrollBar::sliderReleased, this, [this] {
        if (VScroll1->value() != m_lastBarPosition)
            barChanged();
    });
}

// Raises an error where QScrollBar would silently pull the position into its range.
void vsc::setBarValue(int v)
{
    if (v < VScroll1->minimum() || v > VScroll1->maximum())
        raiseError(vbErr::InvalidPropertyValue);
    VScroll1->setValue(v);
}

// The ends are put in order because QScrollBar does not take a maximum below its minimum. A
// changed range can move the thumb, so callers hold a Repositioning guard.
void vsc::setBarRange(int min, int max)
{
    // The bar keeps its position where it can; QScrollBar would pull it into the new range.
    VScroll1->setRange(qMin(min, max), qMax(min, max));
}

void vsc::setSmallChange(int16_t v)
{
    m_smallChange = v;
    // A step of one bar unit away from the ends is undone as rounding noise, so the arrows step by
    // two, which counts as one Long unit.
    VScroll1->setSingleStep(v == 1 ? 2 : v);
    emit PropertyChanged(QStringLiteral("SmallChange"));
}

int16_t vsc::LargeChange() const
{
    return int16_t(VScroll1->pageStep());
}

void vsc::setLargeChange(int16_t v)
{
    // Away from the ends barChanged undoes a move of one unit, so a page of 1 would have no effect
    // there.
    VScroll1->setPageStep(v >= 2 ? v : 2);
    emit PropertyChanged(QStringLiteral("LargeChange"));
}

void vsc::setMax(int32_t v)
{
    m_max = v;
    // Above 32767 the scale makes Max fall on bar position 32766, which leaves room for the extra
    // unit ApplyRange adds: 65532 gives scale 2, and 65532 / 2 + 1 = 32767 still fits 16 bits.
    ApplyRange(v <= 32767 ? 1.0 : double(v) / 32766.0);
    emit PropertyChanged(QStringLiteral("Max"));
}

void vsc::setMin(int32_t v)
{
    m_min = v;
    // Uses the scale that Max has set: with scale 2, a Min of -100 puts the bar's lower end at
    // -50.
    const int16_t barMin = roundTo<int16_t>(divide(v, m_scale));
    Repositioning guard(m_repositioning);
    setBarRange(barMin, VScroll1->maximum());
    emit PropertyChanged(QStringLiteral("Min"));
}

// Sets both ends before the position, because setBarValue refuses a position outside the bar's
// range.
void vsc::ApplyRange(double scale)
{
    Repositioning guard(m_repositioning);
    m_scale = scale;
    goPast("a scale the bar cannot show keeps the bar's range; the value stays exact", [&] {
        const int16_t barMax = roundTo<int16_t>(scale > 1 ? divide(m_max, scale) + 1 : divide(m_max, scale));
        setBarRange(VScroll1->minimum(), barMax);
    });
    goPast("a scale the bar cannot show keeps the bar's range; the value stays exact",
           [&] { setBarRange(roundTo<int16_t>(divide(m_min, scale)), VScroll1->maximum()); });
    goPast("a scale the bar cannot show keeps the bar's place; the value stays exact",
           [&] { setBarValue(roundTo<int16_t>(divide(m_value, scale))); });
}

void vsc::setValue(int32_t v)
{
    if (v == m_value)
        return;
    {
        // Moving the bar calls barChanged, which under the guard only notes the new position.
        // Change is emitted under it too, so bar moves made by its slots are not taken for the
        // user's.
        Repositioning guard(m_repositioning);
        if (v >= m_max)
            v = m_max;
        m_value = v;
        goPast(
            "a value the bar cannot show leaves the thumb where it was; Value and Change hold the new value",
            [&] { setBarValue(roundTo<int16_t>(divide(v, m_scale))); });
        emit Change();
    }
    emit PropertyChanged(QStringLiteral("Value"));
}

// With Max 100000 the scale is about 3.05194, so the top position 32767 gives about 100003 and is
// held to 100000.
int32_t vsc::scaledBarPosition(int barPosition) const
{
    // The top bar unit times the scale lies beyond the Long range when Max is near its top: the
    // product is held to [Min, Max] before it is made a Long, so a drag to the bottom reaches Max.
    const double x = std::clamp(double(barPosition) * m_scale, double(qMin(m_min, m_max)), double(m_max));
    return roundTo<int32_t>(x);
}

// Max is tested last, so it wins if Min is greater.
void vsc::clampValue()
{
    if (m_value < m_min)
        m_value = m_min;
    if (m_value > m_max)
        m_value = m_max;
}

void vsc::barChanged()
{
    const int barValue = VScroll1->value();
    if (m_repositioning) {
        m_lastBarPosition = int16_t(barValue);
        return;
    }
    // Negative when the bar moved towards its maximum, which is why d is subtracted from the value
    // below.
    int d = int16_t(m_lastBarPosition - barValue);
    const int a = std::abs(d);
    // A move within one page counts in Long units and is not scaled; a longer one is a jump, and
    // the value is worked out from the position.
    if (a <= VScroll1->pageStep()) {
        if (a <= 1 && barValue != VScroll1->minimum() && barValue != VScroll1->maximum()) {
            Repositioning guard(m_repositioning);
            goPast("a thumb that cannot go back stays where the user put it",
                   [&] { setBarValue(m_lastBarPosition); });
            return;
        }
        if (d == -2)
            d = -1;
        else if (d == 2)
            d = 1;
        goPast("a step past the long range leaves the value as it was",
               [&] { m_value = roundTo<int32_t>(double(m_value) - d); });
        // Puts the thumb where the exact value belongs. With scale 2, LargeChange 10, value 100
        // and the bar at 50, an arrow moves the bar to 52; d goes from -2 to -1, the value becomes
        // 101, and 50.5 rounds to 50, so the thumb returns while the value has advanced.
        goPast("a value the bar cannot show leaves the thumb where it was", [&] {
            const int16_t p = roundTo<int16_t>(divide(m_value, m_scale));
            m_lastBarPosition = p;
            Repositioning guard(m_repositioning);
            setBarValue(p);
        });
    } else {
        m_lastBarPosition = int16_t(barValue);
        goPast("a thumb position outside the scale leaves the value as it was",
               [&] { m_value = scaledBarPosition(m_lastBarPosition); });
    }
    clampValue();
    emit Change();
}

// Leaves m_lastBarPosition alone, so the release handler can tell whether the drag moved the
// thumb.
void vsc::barScrolled()
{
    goPast("a thumb position outside the scale leaves the value as it was",
           [&] { m_value = scaledBarPosition(VScroll1->value()); });
    clampValue();
    emit Scroll();
}

void vsc::ReadProperties(const PropertyBag &bag)
{
    goPast("a stored value that does not read keeps the property's default", [&] {
        setSmallChange(
            changeType(bag.ReadProperty(QStringLiteral("SmallChange"), Variant(int16_t(1))), vbInteger)
                .integerValue());
    });
    goPast("a stored value that does not read keeps the property's default", [&] {
        setValue(
            changeType(bag.ReadProperty(QStringLiteral("Value"), Variant(int32_t(0))), vbLong).longValue());
    });
    goPast("a stored value that does not read keeps the property's default", [&] {
        VScroll1->setPageStep(
            changeType(bag.ReadProperty(QStringLiteral("LargeChange"), Variant(int16_t(1))), vbInteger)
                .integerValue());
    });
    goPast("a stored value that does not read keeps the property's default", [&] {
        // Read before Min, because setMin divides by the scale that setMax chooses.
        setMax(changeType(bag.ReadProperty(QStringLiteral("Max"), Variant(int32_t(2147483647))), vbLong)
                   .longValue());
    });
    goPast("a stored value that does not read keeps the property's default", [&] {
        setMin(changeType(bag.ReadProperty(QStringLiteral("Min"), Variant(int32_t(0))), vbLong).longValue());
    });
}

void vsc::WriteProperties(PropertyBag &bag) const
{
    goPast("a value the bag cannot take keeps its default; the rest is saved", [&] {
        bag.WriteProperty(QStringLiteral("SmallChange"), Variant(m_smallChange), Variant(int16_t(1)));
    });
    goPast("a value the bag cannot take keeps its default; the rest is saved", [&] {
        bag.WriteProperty(QStringLiteral("Value"), Variant(int16_t(VScroll1->value())), Variant(int16_t(0)));
    });
    goPast("a value the bag cannot take keeps its default; the rest is saved", [&] {
        bag.WriteProperty(QStringLiteral("LargeChange"), Variant(int16_t(VScroll1->pageStep())),
                          Variant(int16_t(1)));
    });
    goPast("a value the bag cannot take keeps its default; the rest is saved",
           [&] { bag.WriteProperty(QStringLiteral("Max"), Variant(m_max), Variant(int32_t(32767))); });
    goPast("a value the bag cannot take keeps its default; the rest is saved",
           [&] { bag.WriteProperty(QStringLiteral("Min"), Variant(m_min), Variant(int32_t(0))); });
}

// Draws the two columns at the right edge that resizeEvent keeps free of the bar.
void vsc::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const int w = width();
    const int h = height();
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(w - 1, 0, w - 1, h);
    p.setPen(palette().color(QPalette::Button));
    p.drawLine(w - 2, 0, w - 2, h);
}

void vsc::resizeEvent(QResizeEvent *)
{
    // A control narrower than two pixels would otherwise give the bar a negative width.
    VScroll1->setGeometry(0, 0, qMax(0, width() - 2), height());
}
