// Clocks from clock_gettime: CLOCK_MONOTONIC for ticks, CLOCK_REALTIME for UTC.
#include "platform/clock.h"

#include <cstdio>
#include <ctime>

// Whole seconds are widened to 64 bits before the multiplication, and the final cast keeps the low
// 32 bits, so 4294967.296 s reads as 0. Unsigned subtraction of two readings still gives the right
// interval across one wrap: 5 - 4294967290 is 11.
uint32_t platform_ticks_ms() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u +
                                 static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

double platform_ticks_seconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double platform_wall_seconds() {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

UtcTime platform_utc_now() {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    tm parts;
    gmtime_r(&ts.tv_sec, &parts);
    UtcTime t;
    // struct tm counts years from 1900 and months from 0, so 124 and 0 become January 2024.
    t.year = parts.tm_year + 1900;
    t.month = parts.tm_mon + 1;
    t.day = parts.tm_mday;
    t.hour = parts.tm_hour;
    t.minute = parts.tm_min;
    t.second = parts.tm_sec;
    // Division truncates, so 999999999 ns gives 999 and never 1000.
    t.millisecond = static_cast<int>(ts.tv_nsec / 1000000);
    return t;
}

void platform_print_timestamp() {
    UtcTime t = platform_utc_now();
    printf("%04d-%02d-%02d %2d:%02d:%02d:%03d ", t.year, t.month, t.day, t.hour, t.minute,
           t.second, t.millisecond);
}
