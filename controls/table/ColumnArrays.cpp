/*
 * Moves column settings between a column collection and a property bag as parallel arrays, matched
 * to the columns by position alone. Reading turns the stored bytes back into an array and passes
 * each element to store; writing collects the values through element and saves them as one list.
 * Both switch on the same kind number, so a change to one case needs the same change in the other.
 * Only kind 0 supplies a key for the columns it appends, so it has to be read before the other
 * kinds.
 */
#include "ColumnArrays.h"

#include "Column.h"
#include "Columns.h"
#include "ComError.h"
#include "Conversions.h"
#include "Convert.h"
#include "PropertyBag.h"
#include "StdDataFormat.h"

namespace ColumnArrays {

QString keyOf(int kind)
{
    // The place in this list is the kind number, so reordering it would load existing bags into
    // the wrong properties.
    static const char *keys[kindCount] = {
        "Fields",       "ListFields",          "Captions",          "Widths",  "ForeignForms",
        "ForeignGrids", "ForeignBoundColumns", "ForeignListFields", "Options", "DataFormats"};
    return kind >= 0 && kind < kindCount ? QString::fromLatin1(keys[kind]) : QString();
}

namespace {

// For kinds 0 to 8 the conversion runs before the setter, so an element that cannot be converted
// leaves the property as it was.
void store(Column &c, int kind, const Variant &element)
{
    switch (kind) {
    case 0:
        c.setFieldName(CStr(element));
        break;
    case 1:
        c.setDisplayFieldName(CStr(element));
        break;
    case 2:
        c.setCaption(CStr(element));
        break;
    case 3:
        c.setWidth(CLng(element));
        break;
    case 4:
        // The setters of kinds 4 to 7 each call UpdateLookupControl, which does nothing until all
        // four names are filled, so these arrays can be read in any order.
        c.setForeignFormName(CStr(element));
        break;
    case 5:
        c.setForeignTbvName(CStr(element));
        break;
    case 6:
        c.setForeignFieldName(CStr(element));
        break;
    case 7:
        c.setForeignDisplayFieldName(CStr(element));
        break;
    case 8:
        c.setOptionBits(CInt(element));
        break;
    case 9: {
        // Checked before the format is touched; elements after the seventh are ignored.
        if (!element.isArray() || element.arrayValue().count() < 7)
            raiseError(vbErr::TypeMismatch);
        const SafeArray &a = element.arrayValue();
        // Offsets count from the array's own lower bound: an array from 1 to 7 has its type at 7,
        // one from 0 to 6 at 6.
        const int32_t lower = a.lbound();
        StdDataFormat &format = *c.DataFormat();
        format.setFalseValue(a.at(lower));
        format.setFirstDayOfWeek(CLng(a.at(lower + 1)));
        format.setFirstWeekOfYear(CLng(a.at(lower + 2)));
        format.setFormat(CStr(a.at(lower + 3)));
        format.setNullValue(a.at(lower + 4));
        format.setTrueValue(a.at(lower + 5));
        format.setType(CLng(a.at(lower + 6)));
        break;
    }
    default:
        raiseError(vbErr::InvalidProcedureCall);
    }
}

Variant element(Column &c, int kind)
{
    switch (kind) {
    case 0:
        return Variant(c.FieldName());
    case 1:
        return Variant(c.DisplayFieldName());
    case 2:
        // A column without a caption of its own stores the one it shows, its field name's.
        return Variant(c.Caption());
    case 3:
        return Variant(c.Width());
    case 4:
        return Variant(c.ForeignFormName());
    case 5:
        return Variant(c.ForeignTbvName());
    case 6:
        return Variant(c.ForeignFieldName());
    case 7:
        return Variant(c.ForeignDisplayFieldName());
    case 8:
        return Variant(c.OptionBits());
    case 9: {
        const StdDataFormat &f = *c.DataFormat();
        // The order must match the offsets in store, from FalseValue at 0 to Type at 6.
        return Variant(
            SafeArray::fromList({f.FalseValue(), Variant(f.FirstDayOfWeek()), Variant(f.FirstWeekOfYear()),
                                 Variant(f.Format()), f.NullValue(), f.TrueValue(), Variant(f.Type())}));
    }
    default:
        raiseError(vbErr::InvalidProcedureCall);
    }
}

} // namespace

void ReadColumnArray(Columns &columns, const PropertyBag &bag, int kind, const QString &key)
{
    Variant array;
    if (!goPastAndClear(
            "settings stored in a form this version cannot read leave the columns as they are",
            [&] { array = Convert::instance().varCabytSav(bag.ReadProperty(key, Variant::null())); }))
        return;
    if (!array.isArray() || array.arrayValue().dims() != 1)
        return;
    const SafeArray &a = array.arrayValue();
    for (int32_t i = a.lbound(); i <= a.ubound(); ++i) {
        // Bounds 0 to 2 and bounds 1 to 3 both give positions 1, 2 and 3.
        const int32_t position = i - a.lbound() + 1;
        goPastAndClear(
            "a stored setting a column refuses leaves it at its default; the other columns are read", [&] {
                const Variant value = a.at(i);
                Column *c = nullptr;
                if (position <= columns.Count()) {
                    c = columns.Item(Variant(position));
                } else {
                    auto created = std::make_shared<Column>();
                    c = columns.Add(created, Variant::missing(), kind == 0 ? CStr(value) : QString());
                }
                // An appended column is already in the collection here, so a refused element still
                // leaves a column in its place and later elements keep their positions.
                store(*c, kind, value);
            });
    }
}

void WriteColumnArray(Columns &columns, PropertyBag &bag, const QString &key, int kind)
{
    if (columns.Count() == 0) {
        // Null is also the default that ReadColumnArray passes, so an empty collection reads back
        // like an absent key.
        bag.WriteProperty(key, Variant::null(), Variant::null());
        return;
    }
    // By position: a host that removed a middle column leaves a gap in the indexes, and every column
    // that remains is still saved, in its place.
    std::vector<Variant> values;
    values.reserve(size_t(columns.Count()));
    for (const std::shared_ptr<Column> &c : columns.items())
        values.push_back(element(*c, kind));
    // No error is caught here: a column whose value cannot be read stops the save before this key
    // is written.
    bag.WriteProperty(key, Convert::instance().varAbytSavCvar(Variant(SafeArray::fromList(values))),
                      Variant::null());
}

} // namespace ColumnArrays
