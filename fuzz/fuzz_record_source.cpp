// A table control's record source comes from a host or a saved form: any text. Splitting it either
// refuses it with error 5 or gives parts without a second statement that compose into a statement
// that splits again.
#include "ComError.h"
#include "RecordSource.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    RecordSource::Parts parts;
    try {
        parts = RecordSource::Split(text);
    } catch (const ComError &e) {
        if (e.number() != 5)
            __builtin_trap();
        return 0;
    }
    // Nothing of a second statement survives, and no control character.
    for (const QString *part : {&parts.select, &parts.from, &parts.where, &parts.orderBy})
        for (const QChar c : *part)
            if (c == u';' || c.unicode() < 32)
                __builtin_trap();
    if (!parts.select.isEmpty() || !parts.from.isEmpty()) {
        // A composed statement always splits, and after one round composing and splitting change
        // nothing more (a part ending in a keyword may move once: the line break after it makes it one).
        const auto same = [](const QString &a, const QString &b) {
            const auto cut = [](QString t) { return t.endsWith(u' ') ? t.chopped(1) : t; };
            return cut(a) == cut(b);
        };
        const RecordSource::Parts once = RecordSource::Split(RecordSource::Compose(parts, {}, {}));
        const RecordSource::Parts twice = RecordSource::Split(RecordSource::Compose(once, {}, {}));
        if (!same(once.select, twice.select) || !same(once.from, twice.from) ||
            !same(once.where, twice.where) || !same(once.orderBy, twice.orderBy))
            __builtin_trap();
    }
    return 0;
}
