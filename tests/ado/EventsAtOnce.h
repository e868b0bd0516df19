#pragma once
// Events run at once in a wait of the data layer, as they do once a wait has lasted a moment.

#include "LongOperation.h"

struct EventsAtOnce
{
    EventsAtOnce() { ado::LongOperation::quietMilliseconds = 0; }
    ~EventsAtOnce() { ado::LongOperation::quietMilliseconds = 50; }
    EventsAtOnce(const EventsAtOnce &) = delete;
    EventsAtOnce &operator=(const EventsAtOnce &) = delete;
};
