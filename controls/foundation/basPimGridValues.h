#pragma once
// Comparing and inspecting values: the helpers that the table control, its columns, the field
// controls and the dialogs share.

#include "Variant.h"

#include <QString>

#include <cstdint>

namespace basPimGrid {

// Equality by the type of `a`: Empty and Null equal only their own kind, dates within 1E-06 of a day,
// objects by identity, arrays element by element with equal bounds, anything else by the ordinary
// comparison. Never raises; a comparison that fails is False and leaves Err clear.
bool VariantEquals(const Variant &a, const Variant &b);
// VariantEquals, but a date equals only a date of the same microsecond: whether a value written over another
// changes it, where a typed change of a fraction of a second must count.
bool SameValue(const Variant &a, const Variant &b);
bool IsEmptyOrNull(const Variant &v);
// A key code (low) and the shift state (high) packed into one number.
int32_t MakeLong(int16_t low, int16_t high);
// Elements of the first dimension; 0 for anything that is not an array.
int32_t ArrayCount(const Variant &v);
// A Boolean, or a value that converts to one without being a number (the text "True").
bool IsBooleanLike(const Variant &v);
// The bytes from `start` on, at most `count` of them, with the source's lower bound; Empty when the
// source is no byte array. Error 9 when `start` lies below the source's lower bound.
Variant CopyByteArray(const Variant &source, int32_t start, int32_t count);
// Receives the field controls' design-time notices; they go nowhere.
void TraceMessage(const QString &text);
// Grows an array by one element at its top, or makes a one-element array numbered from 1.
void ArrayAppend(Variant &array, const Variant &value);

// The run time's "a = b" for two values: a number and a text are never equal, Null is equal to
// nothing, Empty reads as 0 or as the empty text. Error 13 for arrays, objects and error values.
bool ordinaryEquals(const Variant &a, const Variant &b);

} // namespace basPimGrid
