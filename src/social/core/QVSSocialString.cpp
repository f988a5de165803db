/*
 * Turns a timestamp into a short age by measuring it against the current clock and naming the
 * largest unit that fits, rounded down.
 */
#include "social/core/QVSSocialString.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/base/Clock.h"
#include "platform/base/Format.h"
#include "social/core/QVSLocalizer.h"

std::string QVSSocialString::timeElapsedString(const base::Value& secondsSince1970) {
    if (!secondsSince1970.isNumber()) return "";
    double elapsed = base::Clock::current()->now().seconds() - secondsSince1970.doubleValue();
    double wholeMinutes = std::trunc(elapsed / 60);
    // The negated test also catches NaN, which fails every comparison.
    if (!(wholeMinutes >= 1)) return "";
    // Capped first, since converting a double beyond the int32 range is undefined.
    auto minutes =
        std::int32_t(std::min<double>(wholeMinutes, std::numeric_limits<int32_t>::max()));
    struct Unit {
        std::int32_t minutes;
        const char* key;
    };
    static constexpr Unit kUnits[] = {{10080, "_loc:UnitWeekShort"},
                                      {1440, "_loc:UnitDayShort"},
                                      {60, "_loc:UnitHourShort"},
                                      {1, "_loc:UnitMinuteShort"}};
    // Largest unit first, so the first fit wins: 10000 seconds are 166 minutes, and 166 / 60 gives
    // 2 hours.
    for (const auto& unit : kUnits) {
        if (minutes < unit.minutes) continue;
        std::string text = QVSLocalizer::localizer()->localizedStringWithKey(unit.key);
        return base::text::format("%d%@", base::Value(minutes / unit.minutes), base::Value(text));
    }
    return "";
}
