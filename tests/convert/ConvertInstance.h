#pragma once
// The conversion object the cases work on.

#include "Convert.h"

inline Convert &cv()
{
    return Convert::instance();
}
