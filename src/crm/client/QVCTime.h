#pragma once

#include <cmath>
#include <cstdint>

// Seconds since 1970 as the unsigned milliseconds of the CRM messages: the fraction of a
// millisecond cut off, a time before 1970 (or not a number) as 0, a time beyond the range as
// its largest value.
inline std::uint64_t qvcMilliseconds(double seconds) {
    double ms = seconds * 1000.0;
    if (!(ms > 0)) return 0;
    if (ms >= 18446744073709549568.0) return UINT64_MAX;
    return std::uint64_t(ms);
}

// Milliseconds of a CRM message as seconds since 1970.
inline double qvcSeconds(std::uint64_t milliseconds) {
    return double(milliseconds) / 1000.0;
}
