// Any text a user types into a property page goes through the Basic-literal reader.
#include "ComError.h"
#include "Convert.h"
#include "Locale.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool once = [] {
        setUserLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        return true;
    }();
    (void)once;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    Convert &convert = Convert::instance();
    try {
        const Variant v = convert.varCstrBasic(text);
        // What was read must write back without failing.
        convert.strBasicCvar(v);
        convert.strSqlCvar(v);
    } catch (const ComError &) {
    }
    return 0;
}
