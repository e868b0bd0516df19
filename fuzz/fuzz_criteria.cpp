// The criteria of Find and Filter come from outside: a user's filter box, a saved form, a caller of
// the data layer. The first byte chooses Find (one comparison) or Filter; whatever the rest, parsing
// gives criteria or raises the data layer's own "cannot be read" error, and parsed criteria name
// their fields and can be evaluated against any record without failing.

#include "AdoEnums.h"
#include "ComError.h"
#include "Criteria.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const bool single = (data[0] & 1) != 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    ado::Criteria criteria;
    try {
        criteria = ado::Criteria::parse(text, single);
    } catch (const ComError &e) {
        check(e.number() == ado::err::InvalidArgument);
        return 0;
    }
    const QStringList fields = criteria.fieldNames();
    check(!fields.isEmpty());
    if (single)
        check(fields.size() == 1);

    // Every kind of value a field can hold, the same in each field the criteria name.
    const Variant values[] = {Variant::null(), Variant(),       Variant(int32_t(7)), Variant(-2.5),
                              Variant(true),   Variant("Oslo"), Variant(""),         Variant::date(36526.5),
                              Variant(text),   Variant("0042")};
    for (const Variant &v : values)
        criteria.matches([&](const QString &field) {
            check(fields.contains(field, Qt::CaseInsensitive));
            return v;
        });
    return 0;
}
