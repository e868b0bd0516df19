#pragma once
// A connection's properties: the array a connection node keeps and a connection file (.conn) is written
// from, one item per property, read by name.

#include "Variant.h"

#include <QString>

namespace ConnFile {
// Items of the connection properties array.
enum Item {
    FileName = 0,
    Title = 1,
    Connection = 2,
    LoginPrompt = 3,
    Cursor = 4,
    Professional = 5,
    Script = 6
};
// An item of a connection properties array as text: empty for an item the array lacks, Empty or Null.
QString item(const Variant &props, Item item);
} // namespace ConnFile
