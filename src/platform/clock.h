// Clocks: a monotonic millisecond tick count and the UTC wall clock.
#pragma once

#include <cstdint>

// Milliseconds since an arbitrary start, monotonic (wraps after ~49 days).
uint32_t platform_ticks_ms();

// Monotonic time in seconds with sub-millisecond resolution.
double platform_ticks_seconds();

// The UTC wall clock in seconds since 1970 with microsecond resolution: the
// clock other programs' timestamps (a sound recording's, say) can be set
// against.
double platform_wall_seconds();

struct UtcTime {
    int year, month, day;  // month 1..12, day 1..31
    int hour, minute, second, millisecond;
};

UtcTime platform_utc_now();

// Prints the report timestamp "%04d-%02d-%02d %2d:%02d:%02d:%03d " of the
// current UTC time to standard output.
void platform_print_timestamp();
