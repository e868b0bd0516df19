/*
 * Keeps one process-wide locale override behind a mutex; until one is set, readers get QLocale's
 * current default.
 */
#include "Locale.h"

#include <mutex>
#include <optional>

namespace {
std::mutex localeMutex;
std::optional<QLocale> overridden;
} // namespace

QLocale userLocale()
{
    std::lock_guard lock(localeMutex);
    return overridden ? *overridden : QLocale();
}

void setUserLocale(const QLocale &locale)
{
    std::lock_guard lock(localeMutex);
    overridden = locale;
}
