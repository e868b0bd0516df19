/*
 * Checks the value logic behind a field without a form: text typed by a person is read into a
 * typed value, a value is turned into the text shown, and a refusal is worded. The tests set a
 * FieldValue's type, kind and null permission directly, then call ParseText or SetValue and look
 * at the result and the state left behind. ParseText raises an error whose description marks the
 * faulty place, and the free functions build on that description or on the parsed value. Reading,
 * showing and wording depend on the user locale, which is therefore set before each of these
 * calls.
 */
#include "FieldValue.h"
#include "ComError.h"
#include "Conversions.h"
#include "Locale.h"
#include "OleDates.h"
#include "Runtime.h"
#include "StdDataFormat.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// The caller owns the format. The case tables below keep plain pointers to it, so the owner has to
// be declared before the table and live through the loop.
std::unique_ptr<StdDataFormat> customFormat(const QString &pattern)
{
    auto f = std::make_unique<StdDataFormat>();
    f->setType(StdDataFormat::fmtCustom);
    f->setFormat(pattern);
    return f;
}

} // namespace

// The stored kind decides first: Empty and Null return as they are, Null even where nulls are not
// allowed. Only after a real value do the permission and the type count.
TEST(FieldValue, AnEmptyTextReadsByWhatWasStoredLast)
{
    ScopedUserLocale scope(enUS);
    StdDataFormat general;
    const struct
    {
        const char *name;
        int32_t varType;
        int32_t kind;
        bool nullAllowed;
        // With nulls not allowed a string field can hold the empty text, but no number stands for
        // it, so a Long still reads as Null. Refusing that Null is the work of SetValue, not of
        // ParseText.
        Variant expected;
    } cases[] = {
        {"Empty stays Empty", varTypeString, FieldValue::KindEmpty, true, Variant()},
        {"Null stays Null", varTypeString, FieldValue::KindNull, false, Variant::null()},
        {"a value, nulls allowed", varTypeString, FieldValue::KindValue, true, Variant::null()},
        {"a text, nulls not allowed", varTypeString, FieldValue::KindValue, false, Variant(QString())},
        {"a number, nulls not allowed", vbLong, FieldValue::KindValue, false, Variant::null()},
    };
    for (const auto &c : cases) {
        FieldValue field;
        field.lngVarType = c.varType;
        field.lngValueKind = c.kind;
        field.fNullAllowed = c.nullAllowed;
        EXPECT_EQ(field.ParseText(QString(), &general), c.expected) << c.name;
    }
}

// Covers three influences on reading: the locale's separators, the target type and the field's
// pattern. "1.234,5" is 1234.5 in German, and "03.02.2020" is 3 February under the dotted pattern
// even in an English locale.
TEST(FieldValue, TypedTextReadsIntoTheValueType)
{
    StdDataFormat general;
    const auto twoPlaces = customFormat(QStringLiteral("0.00"));
    const auto dotted = customFormat(QStringLiteral("dd.mm.yyyy"));
    const struct
    {
        QLocale locale;
        const char *text;
        int32_t varType;
        const StdDataFormat *format;
        // Compared as a Variant, so a Decimal row fails if the number went through a Double: the
        // twenty digits of 12345678901234567890 would not survive. For "-1,5e40", too large for a
        // Decimal, the kept text has its decimal comma turned into a point.
        Variant expected;
    } cases[] = {
        {enUS, "42", vbLong, &general, Variant(int32_t(42))},
        {enUS, "1,234.5", vbDouble, &general, Variant(1234.5)},
        {deDE, "1.234,5", vbDouble, &general, Variant(1234.5)},
        {enUS, "3.10", vbDouble, twoPlaces.get(), Variant(3.1)},
        {enUS, "some text", varTypeString, &general, Variant("some text")},
        // An exact number takes every digit typed, never a Double's fifteen; one no Decimal holds
        // stays the number's plain text, for the engine to read.
        {enUS, "12345678901234567890", vbDecimal, &general,
         Variant(*parseLocaleDecimal("12345678901234567890", QLocale::c()))},
        {deDE, "1.234,5", vbDecimal, &general, Variant(*parseLocaleDecimal("1234.5", QLocale::c()))},
        {enUS, "1e3", vbDecimal, twoPlaces.get(), Variant(*parseLocaleDecimal("1000", QLocale::c()))},
        {enUS, "1e39", vbDecimal, &general, Variant("1e39")},
        {deDE, "-1,5e40", vbDecimal, &general, Variant("-1.5e40")},
        {enUS, "03.02.2020", varTypeDate, dotted.get(), Variant::date(at(2020, 2, 3))},
        {enUS, "2/3/2020 1:04:05 PM", varTypeDate, &general, Variant::date(at(2020, 2, 3, 13, 4, 5))},
        {deDE, "03.02.2020 13:04:05", varTypeDate, &general, Variant::date(at(2020, 2, 3, 13, 4, 5))},
    };
    for (const auto &c : cases) {
        ScopedUserLocale scope(c.locale);
        // A fresh field for each row, so no value or kind is carried over from the row before.
        FieldValue field;
        field.lngVarType = c.varType;
        // Marks the field as having held a value, so the rules for a stored Empty or Null stay out
        // of these rows.
        field.lngValueKind = FieldValue::KindValue;
        const Variant v = field.ParseText(c.text, c.format);
        EXPECT_EQ(v, c.expected) << c.text << ": " << v.debugText().toStdString();
    }
}

// ParseText must throw for each text here, and FaultPosition must then recover a zero-based index
// from the description alone.
TEST(FieldValue, ARefusedTextPointsAtItsFaultyCharacter)
{
    ScopedUserLocale scope(enUS);
    const auto dotted = customFormat(QStringLiteral("dd.mm.yyyy"));
    const auto twoPlaces = customFormat(QStringLiteral("0.00"));
    StdDataFormat general;
    const struct
    {
        const char *text;
        int32_t varType;
        const StdDataFormat *format;
        // For a date this is the start of the part that failed, not the exact letter: in
        // "12.0x.2024" the month begins at 3 although the x is at 4. 31 February has no single bad
        // part and gives 0. In numbers it is the character itself, such as the comma at 2 in
        // "12,34".
        int32_t fault;
    } cases[] = {
        // A letter in place of the month's second digit.
        {"12.0x.2024", varTypeDate, dotted.get(), 3},
        {"abc", vbLong, &general, 0},
        // An exact number's text is read as every other number's: its group marks in their places.
        {"1,2,3", vbDecimal, &general, 1},
        {"12,34", vbDecimal, twoPlaces.get(), 2},
        {"7x", vbDecimal, twoPlaces.get(), 1},
        {"31.02.2020", varTypeDate, dotted.get(), 0},
    };
    for (const auto &c : cases) {
        FieldValue field;
        field.lngVarType = c.varType;
        // Declared outside the try block because the position is checked after the exception is
        // gone.
        QString description;
        try {
            field.ParseText(c.text, c.format);
            // Reached only if the text was accepted. The failure is not fatal, so the remaining
            // rows still run.
            ADD_FAILURE() << c.text << " was read";
        } catch (const ComError &e) {
            EXPECT_EQ(e.number(), 4) << c.text;
            description = e.description();
        }
        EXPECT_EQ(FaultPosition(description), c.fault) << description.toStdString();
    }
    // The type mismatch of a refused Null carries no marks: the caret stays where it is.
    EXPECT_LT(FaultPosition(ComError::standardDescription(vbErr::TypeMismatch)), 0);
    // A mark with nothing typed around it is still a position, the first one, and must not be
    // mistaken for the negative result that means no mark.
    EXPECT_EQ(FaultPosition(QStringLiteral("Illegal input\nInput: »")), 0);
}

// Follows the value, its kind and the changed flag through one SetValue call. A refused Null
// leaves the old value in place, but the kind and the flag have already taken the new state.
TEST(FieldValue, SetValueConvertsAndRefusesANullItMustNotTake)
{
    ScopedUserLocale scope(enUS);
    const struct
    {
        const char *name;
        int32_t varType;
        // Not the whole rule: a field whose original value is Null takes Null back even where this
        // is false.
        bool nullAllowed;
        // The original value, the value held before the call and the value given.
        Variant original, before, in;
        // Decides only whether a change is noted. Without the focus the text "5" is still
        // converted and stored as 5, but the flag stays false.
        bool hasFocus;
        // 0 stands for a call that raised nothing.
        int error;
        Variant after;
        // Describes the value given, not the result of converting it: "x" for a Long is stored as
        // Null, yet its kind is KindValue. Giving the same value again leaves the kind as it was,
        // here the KindEmpty of a new field.
        int32_t kind;
        bool changed;
    } cases[] = {
        {"a text to a number", vbLong, true, Variant(), Variant(int32_t(1)), Variant("5"), true, 0,
         Variant(int32_t(5)), FieldValue::KindValue, true},
        {"without the focus no change is noted", vbLong, true, Variant(), Variant(int32_t(1)), Variant("5"),
         false, 0, Variant(int32_t(5)), FieldValue::KindValue, false},
        {"the same value again", vbLong, true, Variant(), Variant(int32_t(5)), Variant(int32_t(5)), true, 0,
         Variant(int32_t(5)), FieldValue::KindEmpty, false},
        {"a text that is no number becomes Null", vbLong, true, Variant(), Variant(int32_t(1)), Variant("x"),
         true, 0, Variant::null(), FieldValue::KindValue, true},
        {"Empty stays Empty", vbLong, true, Variant(), Variant(int32_t(1)), Variant(), true, 0, Variant(),
         FieldValue::KindEmpty, true},
        {"Null where nulls are not allowed", vbLong, false, Variant(int32_t(7)), Variant(int32_t(1)),
         Variant::null(), true, vbErr::TypeMismatch, Variant(int32_t(1)), FieldValue::KindNull, true},
        {"Null back to a Null original", vbLong, false, Variant::null(), Variant(int32_t(1)), Variant::null(),
         true, 0, Variant::null(), FieldValue::KindNull, true},
        {"a date from its text", varTypeDate, true, Variant(), Variant(), Variant("2/3/2020"), true, 0,
         Variant::date(at(2020, 2, 3)), FieldValue::KindValue, true},
    };
    for (const auto &c : cases) {
        FieldValue field;
        field.lngVarType = c.varType;
        field.fNullAllowed = c.nullAllowed;
        field.varOriginal = c.original;
        // Assigned directly rather than through SetValue, so the starting value leaves no kind or
        // changed flag behind.
        field.varValue = c.before;
        EXPECT_EQ(errorOf([&] { field.SetValue(c.in, c.hasFocus); }), c.error) << c.name;
        // Checked after errors too, which is how the refused Null proves that the old value 1 is
        // kept.
        EXPECT_EQ(field.varValue, c.after) << c.name << ": " << field.varValue.debugText().toStdString();
        EXPECT_EQ(field.lngValueKind, c.kind) << c.name;
        EXPECT_EQ(field.fValueChanged, c.changed) << c.name;
    }
}

// Each row fixes a locale, a type and a format, and compares the finished text. Without a pattern
// the type decides the form: currency gets the locale's symbol and grouping, and a date at
// midnight loses its time.
TEST(FieldValue, DisplayTextByTypeAndFormat)
{
    StdDataFormat general;
    const auto twoPlaces = customFormat(QStringLiteral("0.00"));
    const auto dotted = customFormat(QStringLiteral("dd.mm.yyyy"));
    auto readsNull = [] { return true; };
    auto readsValue = [] { return false; };
    const struct
    {
        QLocale locale;
        const char *name;
        Variant value;
        int32_t varType;
        // May be null: the value is then shown plainly, as 7 becomes "7".
        const StdDataFormat *format;
        // Matters for a Null value. Without a pattern, a text such as "n/a" that itself reads as
        // Null is left standing, while "abc" is replaced by an empty text. Under a pattern the
        // result is empty even for a text that reads as Null.
        QString currentText;
        bool textReadsNull;
        QString expected;
    } cases[] = {
        {enUS, "currency", Variant(1234.5), varTypeCurrency, &general, {}, false, "$1,234.50"},
        {deDE,
         "currency",
         Variant(1234.5),
         varTypeCurrency,
         &general,
         {},
         false,
         QStringLiteral("1.234,50\u00A0€")},
        {enUS,
         "general date",
         Variant::date(at(2024, 3, 5, 13, 45)),
         varTypeDate,
         &general,
         {},
         false,
         "3/5/2024 1:45:00 PM"},
        {deDE,
         "general date",
         Variant::date(at(2024, 3, 5, 13, 45)),
         varTypeDate,
         &general,
         {},
         false,
         "05.03.2024 13:45:00"},
        {enUS, "date only", Variant::date(at(2024, 3, 5)), varTypeDate, &general, {}, false, "3/5/2024"},
        {enUS,
         "custom date",
         Variant::date(at(2024, 3, 5)),
         varTypeDate,
         dotted.get(),
         {},
         false,
         "05.03.2024"},
        {enUS, "plain text", Variant("abc"), varTypeString, &general, {}, false, "abc"},
        {enUS, "plain number", Variant(1.5), vbDouble, &general, {}, false, "1.5"},
        {deDE, "plain number", Variant(1.5), vbDouble, &general, {}, false, "1,5"},
        {enUS, "two places", Variant(int32_t(3)), vbLong, twoPlaces.get(), {}, false, "3.00"},
        {enUS, "Null under a pattern", Variant::null(), vbLong, twoPlaces.get(), "x", true, ""},
        {enUS, "Empty", Variant(), varTypeString, &general, {}, false, ""},
        {enUS, "Null with an empty box", Variant::null(), varTypeString, &general, {}, true, ""},
        {enUS, "Null keeps a text that reads as Null", Variant::null(), varTypeString, &general, "n/a", true,
         "n/a"},
        {enUS, "Null replaces a text that is a value", Variant::null(), varTypeString, &general, "abc", false,
         ""},
        {enUS, "no format at all", Variant(int32_t(7)), vbLong, nullptr, {}, false, "7"},
    };
    for (const auto &c : cases) {
        ScopedUserLocale scope(c.locale);
        // The locale is part of the failure message because several rows share a name across
        // locales.
        EXPECT_EQ(DisplayText(c.value, c.varType, c.format, c.currentText,
                              c.textReadsNull ? std::function<bool()>(readsNull) : readsValue),
                  c.expected)
            << c.name << " in " << c.locale.name().toStdString();
    }
}

// Guards against loss on the way through the text box: a value that is shown and then read again
// unedited must not lose digits or microseconds.
TEST(FieldValue, TheTextAValueShowsReadsBackToThatValue)
{
    StdDataFormat general;
    // Adds the fraction to a whole count of microseconds and builds the date from that. A Double
    // counting days near 45,000 moves in steps of about 0.6 microseconds, too coarse to carry a
    // single microsecond exactly.
    const auto micros = [](int y, int m, int d, int h, int n, int s, int64_t us) {
        return Variant::exactDate(*Variant::date(at(y, m, d, h, n, s)).dateMicros() + us);
    };
    const struct
    {
        QLocale locale;
        const char *name;
        Variant value;
        int32_t varType;
        // Only the digits needed appear: 0.1 stays short, 500,000 microseconds become ",5" in
        // German, and a whole second has no fraction. Day zero at midnight shows as a time, since
        // a date alone would say nothing of it.
        QString expected; // the text shown
    } cases[] = {
        {enUS, "a double's 16th digit", Variant(3.141592653589793), vbDouble, "3.141592653589793"},
        {deDE, "a double's 17th digit", Variant(0.30000000000000004), vbDouble, "0,30000000000000004"},
        {enUS, "a short double", Variant(0.1), vbDouble, "0.1"},
        {enUS, "a single's 8th digit", Variant(1.0000001f), vbSingle, "1.0000001"},
        {enUS, "a moment's microseconds", micros(2024, 2, 29, 13, 45, 30, 123456), varTypeDate,
         "2/29/2024 1:45:30.123456 PM"},
        {deDE, "a moment's tenth", micros(2024, 2, 29, 13, 45, 30, 500000), varTypeDate,
         "29.02.2024 13:45:30,5"},
        {enUS, "a time's microseconds", micros(1899, 12, 30, 13, 45, 30, 1), varTypeDate,
         "1:45:30.000001 PM"},
        {enUS, "a whole second", micros(2024, 2, 29, 13, 45, 30, 0), varTypeDate, "2/29/2024 1:45:30 PM"},
        {enUS, "midnight is a time", Variant::date(0), varTypeDate, "12:00:00 AM"},
        {deDE, "midnight is a time", Variant::date(0), varTypeDate, "00:00:00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " in " + c.locale.name().toStdString());
        ScopedUserLocale scope(c.locale);
        // No row is Null, so the current text and the check for a Null text can both be left
        // empty.
        const QString shown = DisplayText(c.value, c.varType, &general, {}, {});
        EXPECT_EQ(shown, c.expected);
        // Read back by a field holding another value, so that only the text decides.
        FieldValue field;
        field.lngVarType = c.varType;
        field.lngValueKind = FieldValue::KindValue;
        field.varValue = Variant(int32_t(42));
        const Variant read = field.ParseText(shown, &general);
        // The type is compared on its own first, so a number read back as text is reported as
        // such.
        EXPECT_EQ(read.vt(), c.value.vt());
        if (c.varType == varTypeDate) {
            // Dates are compared by their microseconds, which is the precision this test is about.
            EXPECT_EQ(read.dateMicros(), c.value.dateMicros());
        } else {
            EXPECT_TRUE(read == c.value) << read.debugText().toStdString();
        }
        // Left as shown, the field's own value is read whole.
        field.varValue = c.value;
        // The other way to read: here the field already holds the value whose text is unchanged,
        // and it must come back undiminished.
        EXPECT_TRUE(field.ParseText(shown, &general) == c.value) << shown.toStdString();
    }
}

TEST(FieldValue, RevertPromptQuotesThePreviousText)
{
    // The refusal is kept whole, with its line break and fault mark, and the question follows
    // after a blank line with the previous text in quotes.
    EXPECT_EQ(RevertPrompt(QStringLiteral("Illegal input: x\nInput: »x"), QStringLiteral("12")),
              QStringLiteral("Illegal input: x\nInput: »x\n\nDo you want to set the input back to \"12\"?"));
}

// A refusal speaks the person's language: the library's text in it, the typed text and the field's
// form filled in, the range's numbers written as the locale writes them. The language is a thread's
// choice, so each locale reads its texts on a thread of its own.
TEST(FieldValue, ARefusalIsWordedInThePersonsLanguage)
{
    // Returns the wording for one locale. The result is written by the worker and read only after
    // join, so the reference to the local string stays valid and needs no lock.
    const auto refusal = [](const QLocale &locale, int32_t varType, const char *pattern, const char *typed,
                            bool escRestores) {
        QString said;
        std::thread worker([&] {
            // Set inside the worker; on the calling thread it would not choose the worker's
            // language.
            ScopedUserLocale scope(locale);
            StdDataFormat format;
            // An empty pattern leaves the format at its default, which gives the wording without a
            // required form.
            if (*pattern) {
                format.setType(StdDataFormat::fmtCustom);
                format.setFormat(QString::fromLatin1(pattern));
            }
            // The same technical description goes in for each row. It surfaces only in the string
            // row, where the type offers no better explanation, and there only its first line is
            // quoted.
            said = RefusalText(QString::fromLatin1(typed), QStringLiteral("Type mismatch\nInput: x"), varType,
                               format, escRestores);
        });
        worker.join();
        return said;
    };
    // The type picks the sentence, and the text picks between not a number and out of range: "abc"
    // is no whole number, whereas 99999999999 is one that a Long cannot hold. A blank text counts
    // as a missing value.
    const struct
    {
        int32_t varType;
        const char *pattern;
        const char *typed;
        // Adds the paragraph about the Esc key, for a field that can put its previous value back.
        bool escRestores;
        const char *english;
        const char *german;
    } cases[] = {
        {vbLong, "", "abc", false, "\"abc\" is not a whole number.", "\"abc\" ist keine ganze Zahl."},
        {vbLong, "", "99999999999", false,
         "\"99999999999\" is out of range: a whole number from -2,147,483,648 to 2,147,483,647 is expected.",
         "\"99999999999\" liegt außerhalb des Bereichs: erwartet wird eine ganze Zahl von -2.147.483.648 bis "
         "2.147.483.647."},
        {vbCurrency, "", "1e99", false,
         "\"1e99\" is out of range: a number from -922,337,203,685,477.5808 to 922,337,203,685,477.5807 is "
         "expected.",
         "\"1e99\" liegt außerhalb des Bereichs: erwartet wird eine Zahl von -922.337.203.685.477,5808 bis "
         "922.337.203.685.477,5807."},
        {varTypeDate, "dd.mm.yyyy", "31.02.2024", false,
         "\"31.02.2024\" is not a date in the form dd.mm.yyyy.",
         "\"31.02.2024\" ist kein Datum in der Form dd.mm.yyyy."},
        {vbBoolean, "", "maybe", false, "\"maybe\" is neither True nor False.",
         "\"maybe\" ist weder Wahr noch Falsch."},
        {varTypeString, "", "x", false, "\"x\" cannot be taken here: Type mismatch",
         "\"x\" kann hier nicht übernommen werden: Type mismatch"},
        {vbLong, "", " ", true,
         "This field needs a value: it cannot be left empty.\n\nCorrect it, or press Esc to put back the "
         "value "
         "it had.",
         "Dieses Feld braucht einen Wert: es darf nicht leer bleiben.\n\nKorrigieren Sie die Eingabe, oder "
         "drücken Sie Esc, um den vorigen Wert wiederherzustellen."},
        // What the person typed is theirs, also where it reads like a part of the text.
        {vbLong, "", "{1}", false, "\"{1}\" is not a whole number.", "\"{1}\" ist keine ganze Zahl."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.english);
        // Both languages are checked for the same row, so a sentence or a number format changed in
        // only one of them is noticed.
        EXPECT_EQ(refusal(enUS, c.varType, c.pattern, c.typed, c.escRestores), QString::fromUtf8(c.english));
        EXPECT_EQ(refusal(deDE, c.varType, c.pattern, c.typed, c.escRestores), QString::fromUtf8(c.german));
    }
}

// An exact number typed for a column of so many digits, so many of them after the point: what has more
// digits before or after the point than the column holds is refused with its limits, whatever zeros,
// group marks, sign or exponent it is written with; the person's language words it.
TEST(FieldValue, ANumberBeyondTheColumnsDigitsIsRefusedWithItsLimits)
{
    // Returns an empty text when the number fits, otherwise the refusal. It runs on its own thread
    // for the same reason as the wording test above.
    const auto refusal = [](const QLocale &locale, const char *typed, int precision, int scale) {
        QString said;
        std::thread worker([&] {
            ScopedUserLocale scope(locale);
            FieldValue field;
            field.lngVarType = vbDecimal;
            StdDataFormat general;
            const QString text = QString::fromUtf8(typed);
            // The check gets the typed text as well as the parsed value. The text is what the
            // message quotes, and a number too large for a Decimal comes out of ParseText as text.
            said = BeyondPrecisionText(text, field.ParseText(text, &general), precision, scale);
        });
        worker.join();
        return said;
    };
    const QString tenTwo = QStringLiteral("at most 10 digits, 2 of them after the decimal point.");
    const struct
    {
        const char *typed;
        // Digits allowed before the point are precision minus scale. With 10 and 2 that is 8, so
        // 1e7, with eight digits, fits, while 1e8 and 123456789, with nine, do not, although nine
        // is below ten. With 5 and 5 none are allowed: 0.12345 fits because its lone zero does not
        // count, and 1.2345 is refused.
        int precision, scale;
        bool refused;
    } cases[] = {
        {"12.34", 10, 2, false},
        {"-12345678.99", 10, 2, false},
        {"00012345678.9900", 10, 2, false},
        {"12,345,678.5", 10, 2, false},
        {"1e7", 10, 2, false},
        {"0", 10, 2, false},
        {"1.999", 10, 2, true},
        {"0.001", 10, 2, true},
        {"123456789", 10, 2, true},
        {"1e8", 10, 2, true},
        {"1234567890123456789012345678901234567890", 10, 2, true},
        {"99999", 5, 0, false},
        {"1.5", 5, 0, true},
        {"0.12345", 5, 5, false},
        {"1.2345", 5, 5, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        const QString said = refusal(enUS, c.typed, c.precision, c.scale);
        // An empty message is the only sign of acceptance, so both outcomes are checked through
        // it.
        EXPECT_EQ(!said.isEmpty(), c.refused) << said.toStdString();
        if (c.refused) {
            // The number is quoted as it was typed, with its exponent or its forty digits, not in
            // a normalized form.
            EXPECT_TRUE(said.startsWith(QStringLiteral("\"%1\" does not fit this column").arg(c.typed)))
                << said.toStdString();
        }
    }
    // The limits close the sentence, so the end is checked apart from the beginning tested in the
    // loop.
    EXPECT_TRUE(refusal(enUS, "1.999", 10, 2).endsWith(tenTwo));
    // The comma is the decimal sign here, so the typed text must be read in German before its
    // three decimal places can be counted against the two allowed.
    EXPECT_EQ(
        refusal(deDE, "1,999", 10, 2),
        QStringLiteral("\"1,999\" passt nicht in diese Spalte: sie nimmt Zahlen mit höchstens 10 Stellen "
                       "auf, davon 2 nach dem Dezimalzeichen."));
}
