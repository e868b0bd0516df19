/*
 * Checks a scroll control that holds a 32-bit value on top of an inner bar, VScroll1, limited to
 * 16-bit positions. The value divided by ScaleFactor and rounded gives the bar position, and a
 * drag multiplies back, so drags are coarse on large ranges. The tests act on the inner bar as a
 * user would and then read the outer Value and the Change and Scroll signals. Arrow and page
 * clicks are told apart from drags by how far the bar moved, which lets them change the value
 * exactly even when one bar position stands for thousands.
 */
#include "vsc.h"
#include "PropertyBag.h"

#include <QScrollBar>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A control with its signals counted. The bar is declared before the spies because they attach to
// it while the members are being built.
struct Scroller
{
    vsc bar;
    QSignalSpy changes{&bar, &vsc::Change};
    QSignalSpy scrolls{&bar, &vsc::Scroll};

    // Both step sizes and the range are set after the spies are attached, so tests that count
    // signals call clearSpies first.
    Scroller(int32_t min, int32_t max, int16_t smallChange, int16_t largeChange)
    {
        bar.setSmallChange(smallChange);
        bar.setLargeChange(largeChange);
        bar.setMax(max);
        bar.setMin(min);
    }
    int barValue() const { return bar.VScroll1->value(); }
    // A thumb drag: scrolling while the thumb is held, the change when it is let go.
    void drag(int to)
    {
        bar.VScroll1->setSliderDown(true);
        bar.VScroll1->setSliderPosition(to);
        bar.VScroll1->setSliderDown(false);
    }
    // Called after the starting value is set, so that the counts cover just the action under test.
    void clearSpies()
    {
        changes.clear();
        scrolls.clear();
    }
};

} // namespace

TEST(vsc, RangeAndScale)
{
    const struct
    {
        int32_t min, max;
        double scale;
        int barMin, barMax;
    } cases[] = {
        {0, 100, 1.0, 0, 100},
        {1, 32767, 1.0, 1, 32767},
        {0, 32768, 32768.0 / 32766, 0, 32767},
        {1, 2147483647, 2147483647.0 / 32766, 0, 32767},
        {-2147483647 - 1, 2147483647, 2147483647.0 / 32766, -32766, 32767},
    };
    // Up to a Max of 32767 the scale is 1 and the bar carries the value itself. Above that the
    // scale is Max / 32766 while the bar still ends at 32767, one position beyond the quotient for
    // Max. The smallest Long divided by the last scale rounds to -32766, which is the bar's
    // minimum there.
    for (const auto &c : cases) {
        Scroller s(c.min, c.max, 1, 10);
        EXPECT_DOUBLE_EQ(s.bar.ScaleFactor(), c.scale) << c.max;
        EXPECT_EQ(s.bar.VScroll1->minimum(), c.barMin) << c.min;
        EXPECT_EQ(s.bar.VScroll1->maximum(), c.barMax) << c.max;
    }
}

// Every Long value maps onto the 16-bit bar, and a drag to that bar position gives the value back
// to within one bar unit.
TEST(vsc, WholeLongRangeMapsOntoTheBar)
{
    Scroller s(-2147483647 - 1, 2147483647, 1, 10);
    const double scale = s.bar.ScaleFactor();
    const int32_t values[] = {-2147483647 - 1, -1000000000, -65536, -1,      0,       1,
                              32767,           32768,       65533,  1000000, 1 << 30, 2147483000,
                              2147483646,      2147483647};
    for (int32_t v : values) {
        s.bar.setValue(v);
        ASSERT_EQ(s.bar.Value(), v);
        // With a scale of about 65540, the value 1000000 gives 15.26 and so position 15. Dragging
        // back to 15 yields 983100, which is 16900 away and within one bar unit.
        const int expectedBar = int(std::nearbyint(v / scale));
        EXPECT_EQ(s.barValue(), expectedBar) << v;
        // A drag away and back to the same position.
        s.drag(expectedBar > 0 ? s.bar.VScroll1->minimum() : s.bar.VScroll1->maximum());
        s.drag(expectedBar);
        // The conversion to double comes before the subtraction, because the difference of two
        // 32-bit values need not fit in 32 bits.
        EXPECT_LE(std::abs(double(s.bar.Value()) - v), scale) << v;
    }
    s.bar.setValue(0);
    // Position 32767 times the scale would be about 65540 past Max and beyond the 32-bit range, so
    // the value has to stop at Max.
    s.drag(s.bar.VScroll1->maximum());
    EXPECT_EQ(s.bar.Value(), 2147483647) << "dragging to the bottom reaches Max";
}

TEST(vsc, ArrowAndPageClicksMoveExactly)
{
    const struct
    {
        int16_t smallChange, largeChange;
        int32_t max;
        QAbstractSlider::SliderAction action;
        int32_t delta;
    } cases[] = {
        {1, 10, 1000000, QAbstractSlider::SliderSingleStepAdd, 1},
        {1, 10, 1000000, QAbstractSlider::SliderSingleStepSub, -1},
        {2, 10, 1000000, QAbstractSlider::SliderSingleStepAdd, 1},
        {3, 10, 1000000, QAbstractSlider::SliderSingleStepAdd, 3},
        {3, 10, 1000000, QAbstractSlider::SliderSingleStepSub, -3},
        {1, 10, 1000000, QAbstractSlider::SliderPageStepAdd, 10},
        {1, 10, 2147483647, QAbstractSlider::SliderPageStepAdd, 10},
        {1, 10, 2147483647, QAbstractSlider::SliderPageStepSub, -10},
        {1, 10, 20000, QAbstractSlider::SliderPageStepAdd, 10},
        {1, 10, 20000, QAbstractSlider::SliderSingleStepAdd, 1},
    };
    // From 500000 with a Max of 1000000, a page click gives 500010. The scale is about 30.52, and
    // both values round to position 16383, so the bar ends where it began although the value moved
    // by exactly 10. A SmallChange of 2 moves the value by 1, while 3 moves it by 3.
    for (const auto &c : cases) {
        Scroller s(1, c.max, c.smallChange, c.largeChange);
        const int32_t start = c.max / 2;
        s.bar.setValue(start);
        s.clearSpies();
        s.bar.VScroll1->triggerAction(c.action);
        EXPECT_EQ(s.bar.Value(), start + c.delta) << c.smallChange << " " << c.max << " " << c.action;
        EXPECT_EQ(s.barValue(), int(std::nearbyint((start + c.delta) / s.bar.ScaleFactor())));
        // The bar's own move and its correction together count as one Change, and a click raises
        // no Scroll.
        EXPECT_EQ(s.changes.count(), 1);
        EXPECT_EQ(s.scrolls.count(), 0);
    }
}

TEST(vsc, StepLargerThanAPageCountsAsADrag)
{
    // The saved defaults: arrows step 2, page 1.
    vsc bar;
    bar.ReadProperties(PropertyBag());
    bar.setValue(1000000);
    // At the scale for the full range, 1000000 sits at position 15. Two steps lead to 17, and the
    // value becomes 17 * 65540 = 1114180 instead of moving by a small amount.
    const int before = bar.VScroll1->value();
    bar.VScroll1->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(bar.VScroll1->value(), before + 2);
    EXPECT_EQ(bar.Value(), int32_t(std::nearbyint((before + 2) * bar.ScaleFactor())));
}

TEST(vsc, OneBarUnitIsUndoneAwayFromTheEnds)
{
    Scroller s(0, 100, 1, 10);
    s.bar.setValue(50);
    s.clearSpies();
    // A move by one position that comes neither from an arrow nor a drag is put back without a
    // Change.
    s.bar.VScroll1->setValue(51);
    EXPECT_EQ(s.barValue(), 50);
    EXPECT_EQ(s.bar.Value(), 50);
    EXPECT_EQ(s.changes.count(), 0);

    // The same single step is accepted when it lands on Max here, or on Min further down;
    // otherwise the ends could not be reached this way.
    s.bar.setValue(99);
    s.clearSpies();
    s.bar.VScroll1->setValue(100);
    EXPECT_EQ(s.bar.Value(), 100);
    EXPECT_EQ(s.changes.count(), 1);

    s.bar.setValue(1);
    s.clearSpies();
    s.bar.VScroll1->setValue(0);
    EXPECT_EQ(s.bar.Value(), 0);
    EXPECT_EQ(s.changes.count(), 1);
}

TEST(vsc, SettingTheValue)
{
    Scroller s(1, 500, 1, 10);
    s.bar.setValue(100);
    s.clearSpies();
    s.bar.setValue(100);
    EXPECT_EQ(s.changes.count(), 0) << "the same value raises nothing";
    // 900 is cut to Max, and since the value was 100 before, that is still one change.
    s.bar.setValue(900);
    EXPECT_EQ(s.bar.Value(), 500);
    EXPECT_EQ(s.changes.count(), 1);
    // Below Min is kept: only Max is a bound here, as the table control relies on.
    s.bar.setValue(-5);
    EXPECT_EQ(s.bar.Value(), -5);
    EXPECT_EQ(s.barValue(), 500) << "the bar refuses what lies outside its range and stays";
}

TEST(vsc, DragScrollsThenChanges)
{
    Scroller s(1, 2147483647, 1, 10);
    s.bar.VScroll1->setSliderDown(true);
    s.bar.VScroll1->setSliderPosition(16383);
    // The value follows the thumb while it is held, reported by Scroll. Letting go adds the Change
    // but leaves the value as it was.
    EXPECT_EQ(s.scrolls.count(), 1);
    EXPECT_EQ(s.changes.count(), 0);
    EXPECT_EQ(s.bar.Value(), int32_t(std::nearbyint(16383 * s.bar.ScaleFactor())));
    s.bar.VScroll1->setSliderDown(false);
    EXPECT_EQ(s.changes.count(), 1);
    EXPECT_EQ(s.bar.Value(), int32_t(std::nearbyint(16383 * s.bar.ScaleFactor())));
}

TEST(vsc, PropertyBag)
{
    PropertyBag bag;
    bag.WriteProperty(QStringLiteral("Value"), Variant(int32_t(100)));
    bag.WriteProperty(QStringLiteral("Min"), Variant(int32_t(1)));
    vsc bar;
    bar.ReadProperties(bag);
    EXPECT_EQ(bar.Max(), 2147483647) << "no Max entry";
    EXPECT_EQ(bar.Min(), 1);
    // The stored 100 does not survive, because the order of reading applies Value before the upper
    // bound has been raised.
    EXPECT_EQ(bar.Value(), 0) << "Value is read before Max";
    // SmallChange reads as 1 here although the inner bar steps by 2 positions with the same
    // defaults, as StepLargerThanAPageCountsAsADrag shows.
    EXPECT_EQ(bar.SmallChange(), 1);
    EXPECT_EQ(bar.LargeChange(), 1);

    vsc small;
    small.setSmallChange(1);
    small.setMax(32767);
    small.setMin(0);
    small.setLargeChange(5);
    small.setValue(7);
    PropertyBag written;
    small.WriteProperties(written);
    EXPECT_TRUE(written.ReadProperty(QStringLiteral("Max")).isEmpty()) << "32767 is the default";
    EXPECT_TRUE(written.ReadProperty(QStringLiteral("SmallChange")).isEmpty());
    EXPECT_EQ(written.ReadProperty(QStringLiteral("Value")).integerValue(), 7);
    EXPECT_EQ(written.ReadProperty(QStringLiteral("LargeChange")).integerValue(), 5);
    vsc back;
    back.ReadProperties(written);
    // Writing leaves out a Max of 32767, and reading a bag without Max gives 2147483647, so this
    // value does not come back unchanged.
    EXPECT_EQ(back.Max(), 2147483647);
}
