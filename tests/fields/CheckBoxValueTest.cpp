// The check-box field's values without a window: the state a value shows, the value a state stands
// for, and the false and true values as they are stored.
#include "CheckBoxValue.h"

#include "ComError.h"
#include "Locale.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace checkBoxValueCases {
using namespace CheckBoxValue;

// The false value wins when both match: with both values Empty, 0 equals either one and the state
// is still Unchecked. A value that matches neither, such as 7 against 0.0 and 1.0, gives Grey, and
// so does Null even when the false value is Null too.
TEST(CheckBoxValue, StateOfAValue)
{
    const struct
    {
        const char *what;
        Variant v;
        Variant falseValue;
        Variant trueValue;
        int32_t state;
    } cases[] = {
        {"false", Variant(false), Variant(false), Variant(true), Unchecked},
        {"true", Variant(true), Variant(false), Variant(true), Checked},
        {"Null equals nothing", Variant::null(), Variant::null(), Variant(true), Grey},
        {"a number equals its Double", Variant(int16_t(1)), Variant(0.0), Variant(1.0), Checked},
        {"neither", Variant(int32_t(7)), Variant(0.0), Variant(1.0), Grey},
        {"texts", Variant(QStringLiteral("N")), Variant(QStringLiteral("N")), Variant(QStringLiteral("Y")),
         Unchecked},
        // A new control's values are Empty, which reads as 0.
        {"0 against Empty", Variant(int16_t(0)), Variant(), Variant(), Unchecked},
        {"a number against a text", Variant(int16_t(1)), Variant(QStringLiteral("0")),
         Variant(QStringLiteral("1")), Grey},
    };
    for (const auto &c : cases)
        EXPECT_EQ(StateOf(c.v, c.falseValue, c.trueValue), c.state) << c.what;
    // An array cannot be compared with the two values, so it raises an error instead of falling
    // through to Grey.
    EXPECT_EQ(errorOf([] { StateOf(Variant(SafeArray::fromList({1})), Variant(0.0), Variant(1.0)); }),
              vbErr::TypeMismatch);

    // Three different texts, so that each result shows which of the values was picked.
    const Variant f(QStringLiteral("no")), t(QStringLiteral("yes")), n(QStringLiteral("unknown"));
    EXPECT_EQ(ValueOf(Unchecked, f, t, n), f);
    EXPECT_EQ(ValueOf(Checked, f, t, n), t);
    EXPECT_EQ(ValueOf(Grey, f, t, n), n);
    // 5 is none of the three states; it takes the null value just as Grey does.
    EXPECT_EQ(ValueOf(5, f, t, n), n);
}

TEST(CheckBoxValue, AClickAndTheCycleOfANullableBox)
{
    // The box's own step, then the correction a nullable box makes: unchecked -> checked -> grey.
    const struct
    {
        int32_t before;
        int32_t clicked;
        // The state to set after the box's own step, or -1 where that step already landed right.
        // From Checked the box goes to Unchecked and is then moved on to Grey.
        int32_t corrected;
    } cases[] = {
        {Unchecked, Checked, -1},
        {Checked, Unchecked, Grey},
        {Grey, Checked, Unchecked},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Clicked(c.before), c.clicked) << c.before;
        // Like Clicked, this takes the state before the click, not the one the box has stepped to.
        EXPECT_EQ(CycleCorrection(c.before), c.corrected) << c.before;
    }
}

// Numbers and numeric texts become Doubles, and the texts True and false become Booleans. Other
// texts, Booleans and Null keep their type and value.
TEST(CheckBoxValue, FalseAndTrueValuesAreNormalised)
{
    // Fixes the decimal separator as a point, which the text 2.5 needs to be read as a number.
    ScopedUserLocale locale(QLocale(QLocale::English, QLocale::UnitedStates));
    const struct
    {
        const char *what;
        Variant v;
        Variant stored;
    } cases[] = {
        {"the text 1", Variant(QStringLiteral("1")), Variant(1.0)},
        {"the text Yes", Variant(QStringLiteral("Yes")), Variant(QStringLiteral("Yes"))},
        {"the text True", Variant(QStringLiteral("True")), Variant(true)},
        {"the text false", Variant(QStringLiteral("false")), Variant(false)},
        {"a Boolean", Variant(true), Variant(true)},
        {"an Integer", Variant(int16_t(-1)), Variant(-1.0)},
        {"a numeric text with a fraction", Variant(QStringLiteral("2.5")), Variant(2.5)},
        {"Null", Variant::null(), Variant::null()},
    };
    for (const auto &c : cases) {
        const Variant stored = Normalised(c.v);
        // The type is checked apart from the value: the Integer -1 has to come back as the Double
        // -1.0, not merely as something equal to it.
        EXPECT_EQ(stored.vt(), c.stored.vt()) << c.what;
        EXPECT_EQ(stored, c.stored) << c.what;
    }
}

} // namespace checkBoxValueCases
