#pragma once
// The table control's column definitions in its host's property bag: ten arrays, one per column
// property, each kept as the byte form of a saved variant array with one element per column.

#include <QString>

class Columns;
class PropertyBag;

namespace ColumnArrays {

// The kinds and their keys: 0 "Fields" (FieldName), 1 "ListFields" (DisplayFieldName), 2 "Captions",
// 3 "Widths", 4 "ForeignForms", 5 "ForeignGrids", 6 "ForeignBoundColumns", 7 "ForeignListFields",
// 8 "Options" (the option bits), 9 "DataFormats" (seven values: FalseValue, FirstDayOfWeek,
// FirstWeekOfYear, Format, NullValue, TrueValue, Type).
constexpr int kindCount = 10;
QString keyOf(int kind);

// Element i goes to the column at position i + 1, which is appended when missing ("Fields" keys it by
// the element's text). A missing key, or a value that is no saved array, changes nothing; an element
// that does not fit its property is skipped.
void ReadColumnArray(Columns &columns, const PropertyBag &bag, int kind, const QString &key);
// One element per column in collection order, or Null without columns.
void WriteColumnArray(Columns &columns, PropertyBag &bag, const QString &key, int kind);

} // namespace ColumnArrays
