#include "Instant.h"

#include <cmath>

namespace {

int64_t floorDiv(int64_t a, int64_t b)
{
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Days from 1970-01-01 of a proleptic Gregorian date, for any year (an era is 400 years).
int64_t daysOfCivil(int64_t y, int m, int d)
{
    y -= m <= 2;
    const int64_t era = floorDiv(y, 400);
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilOfDays(int64_t z, int64_t &y, int &m, int &d)
{
    z += 719468;
    const int64_t era = floorDiv(z, 146097);
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2);
}

const int64_t kDayZero = daysOfCivil(1899, 12, 30);

bool isLeap(int64_t y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

} // namespace

CivilInstant civilOfMicros(int64_t micros)
{
    CivilInstant c;
    const int64_t days = floorDiv(micros, kMicrosPerDay);
    c.micros = micros - days * kMicrosPerDay;
    civilOfDays(days + kDayZero, c.year, c.month, c.day);
    return c;
}

std::optional<int64_t> microsOfCivil(int64_t year, int month, int day, int64_t microsOfDay)
{
    static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1 || microsOfDay < 0 || microsOfDay >= kMicrosPerDay)
        return std::nullopt;
    if (day > (month == 2 && isLeap(year) ? 29 : lengths[month - 1]))
        return std::nullopt;
    // Beyond about 290,000 years from now microseconds no longer fit in 64 bits.
    if (year < -290000 || year > 290000)
        return std::nullopt;
    return (daysOfCivil(year, month, day) - kDayZero) * kMicrosPerDay + microsOfDay;
}

double oleDateOfMicros(int64_t micros)
{
    const int64_t days = floorDiv(micros, kMicrosPerDay);
    const double fraction = double(micros - days * kMicrosPerDay) / double(kMicrosPerDay);
    return days < 0 ? double(days) - fraction : double(days) + fraction;
}

std::optional<int64_t> microsOfOleDate(double oleDate)
{
    // 2^53 days would no longer leave a fraction; far short of that microseconds run out of 64 bits.
    if (!std::isfinite(oleDate) || std::fabs(oleDate) > 1e8)
        return std::nullopt;
    const double days = std::trunc(oleDate);
    // The fraction is the time of day whatever the sign of the days: -1.25 is 06:00 of the day before
    // day zero. A time that rounds to midnight is the next day's start.
    return int64_t(days) * kMicrosPerDay + std::llround(std::fabs(oleDate - days) * double(kMicrosPerDay));
}
