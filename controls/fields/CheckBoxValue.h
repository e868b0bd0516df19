#pragma once
// The check-box field's values apart from its window: which state a value shows, which value a state
// stands for, and how a click steps a box whose field may be Null through unchecked, checked and grey.

#include "Variant.h"

#include <cstdint>

namespace CheckBoxValue {

enum State : int32_t { Unchecked = 0, Checked = 1, Grey = 2 };

// Unchecked for a value equal to `falseValue`, else checked for one equal to `trueValue`, else grey
// (a Null equals nothing). Error 13 when a value cannot be compared, such as an array.
int32_t StateOf(const Variant &v, const Variant &falseValue, const Variant &trueValue);
Variant ValueOf(int32_t state, const Variant &falseValue, const Variant &trueValue, const Variant &nullValue);
// The state a user's click gives a box by itself: checked becomes unchecked, anything else checked.
int32_t Clicked(int32_t state);
// The state a nullable box is set to after a click, given its state before the click: checked goes on
// to grey, grey to unchecked; -1 where the click's own state stays.
int32_t CycleCorrection(int32_t lastState);
// A false or true value as it is stored: Boolean-like texts as Booleans, numbers and numeric texts as
// Doubles, anything else unchanged.
Variant Normalised(const Variant &v);

} // namespace CheckBoxValue
