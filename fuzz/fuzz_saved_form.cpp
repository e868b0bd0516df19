// Saved forms come from property bags and tag texts written by other programs and older versions.
#include "Ansi.h"
#include "ComError.h"
#include "Convert.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    Convert &convert = Convert::instance();
    // The first byte picks where the form starts inside the Byte array and the array's lower bound.
    const int32_t lower = int32_t(data[0] % 3) - 1;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const Variant carrier = Variant::byteArray(bytes, lower);
    try {
        const Variant v = convert.varCabytSav(carrier);
        // A form that reads must write again and read back to the same value.
        if (v.isArray() && v.arrayValue().isAllocated()) {
            const Variant again = convert.varCstrSav(convert.strSavCvar(v));
            if (!(again == v) && again.debugText() != v.debugText()) // NaN payloads compare unequal
                __builtin_trap();
        }
    } catch (const ComError &) {
    }
    try {
        int32_t idx = lower + int32_t(data[0] % 7);
        convert.varCabytSav2(carrier, idx);
    } catch (const ComError &) {
    }
    try {
        convert.varCstrSav(fromAnsi(bytes));
    } catch (const ComError &) {
    }
    try {
        // Text forms may also hold characters outside the code page.
        convert.varCstrSav(
            QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2));
    } catch (const ComError &) {
    }
    return 0;
}
