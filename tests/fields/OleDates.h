#pragma once
// Dates as the cases write them: an OLE date from its parts.

#include "Runtime.h"

inline double at(int y, int m, int d, int h = 0, int n = 0, int s = 0)
{
    return DateSerial(y, m, d).dateValue() + TimeSerial(h, n, s).dateValue();
}
