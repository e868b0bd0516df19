#pragma once
// The typed value of a text field apart from its window: the value held in the field's variant type,
// reading a typed text back into it, showing it as text, and where a refused text went wrong.

#include "Variant.h"

#include <QString>

#include <cstdint>
#include <functional>

class StdDataFormat;

// Value types that decide how a field edits.
constexpr int32_t varTypeCurrency = 6;
constexpr int32_t varTypeDate = 7;
constexpr int32_t varTypeString = 8;
constexpr int32_t varTypeBinary = 8209; // an array of bytes

class FieldValue
{
public:
    // What was last stored with a change; decides what an empty text reads as.
    enum Kind : int32_t { KindEmpty = 0, KindValue = 1, KindNull = 2 };

    Variant varValue;
    // The value of the current record the field was given; a Null may be stored while this is Null.
    Variant varOriginal;
    int32_t lngValueKind = KindEmpty;
    bool fNullAllowed = true;
    int32_t lngVarType = varTypeString;
    // A value was stored while the field had the focus and has not been committed.
    bool fValueChanged = false;

    // Stores `v` converted to the value type (a value that does not convert becomes Null). Error 13
    // for a Null while nulls are not allowed and the original value is not Null; the value stays.
    void SetValue(const Variant &v, bool hasFocus);
    // The typed text as a value of the value type. An empty text gives Empty, Null or the type's empty
    // value by what was last stored; a text the format cannot read raises error 4 whose description
    // ends with "Input: " and the text, "»" before the faulty character. Error 91 without a format.
    Variant ParseText(const QString &text, const StdDataFormat *format) const;
};

// The value an editor is given, as FieldEditor::SetValue stores it: `v` converted to `varType` (a value
// that does not convert becomes Null). Error 13 for a Null while nulls are not allowed and `original`
// is not Null.
Variant GivenValue(const Variant &v, int32_t varType, bool nullAllowed, const Variant &original);

// The text that shows `v`: through the format's pattern, the locale's currency for a Currency field
// and the general date for a Date field without a format of their own, else the plain text. A Null
// without a pattern keeps the text the field holds when that text itself reads as Null.
QString DisplayText(const Variant &v, int32_t varType, const StdDataFormat *format,
                    const QString &currentText, const std::function<bool()> &currentTextReadsNull);

// A value as a text that reads back to the same value, for copies of values that leave the grid: a
// Double or Single in as few digits as read back to it, a moment with its fraction of a second (only
// when it has one), a time of day as a time, bytes as "\x" and their hex digits. Null and Empty give an
// empty text. Raises what the run time raises for a value without a text form (an object).
QString ExactText(const Variant &v);

// Where a text the field refused went wrong: the character behind "»" after the "Input: " line of the
// error's description, counted from 0; negative when the description has no such marks.
int32_t FaultPosition(const QString &description);
// The question after repeated refusals: the error, then whether to go back to the text last shown.
QString RevertPrompt(const QString &description, const QString &previousText);

// What a refusal of the text `typed` says, in the user's language: what a field of this value type and
// format expects (a whole number and its range, a number, a date in the format's form, a choice of its
// list, a value where it may not be empty), else `why`'s first line; with `escRestores`, that Esc puts
// the value back.
QString RefusalText(const QString &typed, const QString &why, int32_t varType, const StdDataFormat &format,
                    bool escRestores);
// An owner's own words for a refusal, with the same closing line.
QString RefusalInOwnersWords(const QString &words, bool escRestores);
// The refusal of `typed`, read as the exact number `v`, for a column that holds numbers of `precision`
// digits, `scale` of them after the decimal point, in the user's language and naming those limits; empty
// when the number fits (its zeros before the first digit and after the last one count for nothing) or
// `v` is no number.
QString BeyondPrecisionText(const QString &typed, const Variant &v, int precision, int scale);
