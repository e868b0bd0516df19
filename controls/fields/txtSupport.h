#pragma once
// Helpers the field controls' sources share.

#include "ComError.h"

// Runs a step whose failure the caller goes past: the step's own state stays as the failure left it.
template<typename F> void ignoreErrors(F &&step)
{
    try {
        step();
    } catch (const ComError &) {
    }
}
