/*
 * Reads one connection property as text, checking the array's own bounds first so a short array
 * gives empty text.
 */
#include "ConnProps.h"

#include "Conversions.h"

namespace ConnFile {

QString item(const Variant &props, Item item)
{
    if (!props.isArray())
        return {};
    const SafeArray &a = props.arrayValue();
    if (item < a.lbound() || item > a.ubound())
        return {};
    const Variant v = a.at(item);
    return v.isEmpty() || v.isNull() ? QString() : CStr(v);
}

} // namespace ConnFile
