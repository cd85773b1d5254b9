#include "LocalTime.h"

#include <ctime>

LocalTime LocalTimeNow()
{
    timespec now{};
    if (::clock_gettime(CLOCK_REALTIME, &now) != 0)
        now = timespec{};
    tm local{};
    if (!::localtime_r(&now.tv_sec, &local))
        ::gmtime_r(&now.tv_sec, &local);  // no time zone to be had: UTC, said as +00:00
    return LocalTime{local.tm_year + 1900,
                     local.tm_mon + 1,
                     local.tm_mday,
                     local.tm_hour,
                     local.tm_min,
                     local.tm_sec,
                     static_cast<int>(now.tv_nsec / 1000000),
                     static_cast<int>(local.tm_gmtoff / 60)};
}
