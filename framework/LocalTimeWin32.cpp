#include "LocalTime.h"

#include <windows.h>

#include <cstdint>

namespace {

// 100-nanosecond intervals since 1601, as FILETIME counts them.
std::int64_t Ticks(const SYSTEMTIME& time)
{
    FILETIME file{};
    if (!::SystemTimeToFileTime(&time, &file))
        return 0;
    return static_cast<std::int64_t>((std::uint64_t{file.dwHighDateTime} << 32) |
                                     file.dwLowDateTime);
}

}  // namespace

LocalTime LocalTimeNow()
{
    SYSTEMTIME utc{};
    ::GetSystemTime(&utc);
    SYSTEMTIME local = utc;
    // The zone's rule for this very moment, summer time included; where the system has
    // no zone to give, the time stays UTC and the offset 0.
    if (!::SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
        local = utc;
    constexpr std::int64_t kTicksPerMinute = 600000000;
    const std::int64_t offset = (Ticks(local) - Ticks(utc)) / kTicksPerMinute;
    return LocalTime{local.wYear,   local.wMonth,  local.wDay,          local.wHour,
                     local.wMinute, local.wSecond, local.wMilliseconds, static_cast<int>(offset)};
}
