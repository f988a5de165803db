/*
 * Keeps points in time apart from durations: shifting a Time by seconds gives a Time, while
 * subtracting two gives plain seconds.
 */
#pragma once

#include <compare>

namespace base {

// A point in time: seconds since 1970-01-01 00:00:00 UTC.
class Time {
  public:
    constexpr Time() = default;
    static constexpr Time fromSeconds(double secondsSince1970) { return Time(secondsSince1970); }

    constexpr double seconds() const { return seconds_; }
    constexpr Time operator+(double s) const { return Time(seconds_ + s); }
    constexpr Time operator-(double s) const { return Time(seconds_ - s); }
    constexpr double operator-(Time other) const { return seconds_ - other.seconds_; }
    constexpr Time& operator+=(double s) {
        seconds_ += s;
        return *this;
    }
    // Also supplies ==. The order is that of the double, so a NaN time equals nothing, itself
    // included.
    constexpr auto operator<=>(const Time&) const = default;

  private:
    constexpr explicit Time(double s) : seconds_(s) {}
    double seconds_ = 0;
};

}  // namespace base
