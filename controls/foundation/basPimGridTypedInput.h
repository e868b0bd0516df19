#pragma once
// Reading what a user typed back into a value, by the display pattern the field shows it with.

#include "Variant.h"

#include <QString>

#include <cstdint>

namespace basPimGrid {

// Kinds of input; the parser may settle an undetermined kind from the pattern.
enum InputKind : int32_t { kindNone = 0, kindDate = 1, kindText = 2, kindNumber = 3, kindCurrency = 4 };

// The typed text as a Date, Double, Currency, String, Boolean, Null or Empty. `pattern` is a Format
// pattern or one of the named date formats; `nullOnEmpty` makes an empty text Null. Raises error 4
// whose description names the problem, the pattern and the kind, and ends with the line "Input: "
// and the text with "»" before the place where reading failed.
Variant ParseByFormat(const QString &text, const QString &pattern, int32_t kind, bool nullOnEmpty);

// Where a number's text has a group mark of the user's locale out of its place (between groups of
// another width than the locale's, at the end of the whole part, in the fraction or the exponent), or -1.
qsizetype MisplacedGroupMark(const QString &text);

} // namespace basPimGrid
