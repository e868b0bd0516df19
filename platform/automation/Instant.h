#pragma once
// Dates and times to the microsecond over every year the engines keep. An OLE date is a Double of days,
// which holds a microsecond only within a few centuries of 1899; a value read from an engine is kept as
// the microseconds since 1899-12-30 00:00 as well, so that it goes to another engine digit for digit.

#include <cstdint>
#include <optional>

constexpr int64_t kMicrosPerDay = int64_t(86400) * 1000000;

// A day of the proleptic Gregorian calendar and the microseconds into it. Years are astronomical, as
// the engines count them inside: 0 is 1 BC, -1 is 2 BC.
struct CivilInstant
{
    int64_t year = 1899;
    int month = 12;
    int day = 30;
    int64_t micros = 0;
};

CivilInstant civilOfMicros(int64_t micros);
// Microseconds since 1899-12-30 00:00 of a day and the time into it; nullopt for a day that does not
// exist, a time outside the day, or an instant too far away to count in microseconds.
std::optional<int64_t> microsOfCivil(int64_t year, int month, int day, int64_t microsOfDay);
// The OLE date nearest to an instant: whole days, and the time of day as a fraction without sign.
double oleDateOfMicros(int64_t micros);
// The instant of an OLE date, rounded to the microsecond; nullopt for a Double that is no date.
std::optional<int64_t> microsOfOleDate(double oleDate);
