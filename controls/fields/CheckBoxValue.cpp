/*
 * Maps field values to box states and back by plain functions that keep no state of their own.
 */
#include "CheckBoxValue.h"

#include "Conversions.h"
#include "Runtime.h"
#include "basPimGridValues.h"

namespace CheckBoxValue {

int32_t StateOf(const Variant &v, const Variant &falseValue, const Variant &trueValue)
{
    // The false value is compared first, so it wins when both values are equal.
    if (basPimGrid::ordinaryEquals(v, falseValue))
        return Unchecked;
    if (basPimGrid::ordinaryEquals(v, trueValue))
        return Checked;
    return Grey;
}

Variant ValueOf(int32_t state, const Variant &falseValue, const Variant &trueValue, const Variant &nullValue)
{
    switch (state) {
    case Unchecked:
        return falseValue;
    case Checked:
        return trueValue;
    // Grey and any unknown state give the null value.
    default:
        return nullValue;
    }
}

int32_t Clicked(int32_t state)
{
    return state == Checked ? Unchecked : Checked;
}

int32_t CycleCorrection(int32_t lastState)
{
    switch (lastState) {
    case Checked:
        return Grey;
    case Grey:
        return Unchecked;
    default:
        return -1;
    }
}

Variant Normalised(const Variant &v)
{
    // Boolean-like values are tested first, so that they do not turn into numbers.
    if (basPimGrid::IsBooleanLike(v))
        return Variant(CBool(v));
    if (IsNumeric(v))
        return Variant(Val(CStr(v)));
    return v;
}

} // namespace CheckBoxValue
