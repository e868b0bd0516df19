// What a user types into a field and the display pattern stored with the field both come from
// outside: the first byte chooses kind, locale and the empty-input rule, then the pattern, a line
// feed and the typed text follow. The same pattern also shows the text through Format.
#include "ComError.h"
#include "Format.h"
#include "Locale.h"
#include "basPimGridTypedInput.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static const QLocale locales[] = {QLocale(QLocale::English, QLocale::UnitedStates),
                                      QLocale(QLocale::German, QLocale::Germany)};
    const uint8_t control = data[0];
    ScopedUserLocale scope(locales[(control >> 4) & 1]);
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const qsizetype split = input.indexOf(u'\n');
    const QString pattern = split < 0 ? QString() : input.left(split);
    const QString text = split < 0 ? input : input.mid(split + 1);
    try {
        basPimGrid::ParseByFormat(text, pattern, control % 5, (control & 8) != 0);
    } catch (const ComError &e) {
        // Every failure is the parser's own error with its message.
        if (e.number() != 4 || !e.description().contains(QStringLiteral("\nInput: ")))
            __builtin_trap();
    }
    try {
        Format(Variant(text), pattern);
        Format(Variant(text.size() * 1000.25), pattern);
        Format(Variant::date(text.size() * 367.5), pattern);
    } catch (const ComError &) {
    }
    return 0;
}
