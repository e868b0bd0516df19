#pragma once
#include "ComError.h"

#include <functional>

// The error number a step raises, 0 when it succeeds.
inline int errorOf(const std::function<void()> &step)
{
    try {
        step();
    } catch (const ComError &e) {
        return e.number();
    }
    return 0;
}
