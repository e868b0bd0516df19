#pragma once
// Data formats: what a user typed or picked becomes the value to store, option lists map values to
// their display texts and back, and binary values get a short display text.

#include "Variant.h"

#include <QString>

#include <cstdint>

class StdDataFormat;

namespace basPimGrid {

// `kind` 0 takes the kind from `varType`; `nullOnEmpty` goes to the typed-input parser, whose error 4
// reaches the caller. Error 91 without a data format.
Variant ConvertByDataFormat(const Variant &value, const StdDataFormat *format, int16_t kind, bool nullOnEmpty,
                            int32_t varType);

// Reads the option list of `formatText` ("Options(" text, value, ... ")") or of the data format
// (the same text in its Format, or the saved form in its TrueValue when Format is "Options" without
// "("), into two arrays numbered from 0. `stripMnemonics` non-zero removes the "&" marks of the texts.
bool ParseOptions(const QString &formatText, const StdDataFormat *format, Variant &texts, Variant &values,
                  int16_t stripMnemonics);
// The index of the first element that matches: exactly first, then as numbers (2 matches "2.0"); -1.
int32_t OptionsLookup(const Variant &value, const Variant &array);
// The display text paired with the value, or the value itself.
Variant OptionsLookupValue(const Variant &value, const QString &formatText, const StdDataFormat *format);
// The value paired with the display text, or the text itself.
Variant OptionsValueOfText(const Variant &text, const QString &formatText, const StdDataFormat *format);

// "(bin)" for a byte array, or the object's name in parentheses for a stored OLE object; the empty
// text for a value that is not an array.
QString BytesDisplayText(const Variant &value);
inline QString BinaryDisplayText(const Variant &value)
{
    return BytesDisplayText(value);
}

} // namespace basPimGrid
