// Binary field values come from any database: the stored OLE object reader and the grid's display
// text of a binary value read whatever bytes they hold.
#include "StoredOleObject.h"
#include "Variant.h"
#include "basPimGridDataFormat.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const Variant value = Variant::byteArray(bytes);
    if (const auto parts = StoredOleObject::Parse(value)) {
        // What was read composes into a value that reads back the same.
        const QByteArray again =
            StoredOleObject::Compose(1, parts->typeName, parts->className, parts->stream);
        const auto reread = StoredOleObject::Parse(again);
        if (!reread || reread->stream != parts->stream)
            __builtin_trap();
    }
    basPimGrid::BinaryDisplayText(value);
    return 0;
}
