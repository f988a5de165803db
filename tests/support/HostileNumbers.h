#pragma once

// JSON numbers whose reading once crashed the application or came out wrong, with their
// neighbours at the edges of a double: each reads to its value, or its text is refused.

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

struct HostileNumber {
    std::string text;
    std::optional<double> value;  // none: the text holding it is refused
};

inline std::vector<HostileNumber> hostileNumbers() {
    constexpr double kMax = std::numeric_limits<double>::max();
    constexpr double kTiniest = std::numeric_limits<double>::denorm_min();
    return {
        {"0.1234567890123456789e-330", 0.0},
        {"0e40", 0.0},
        {"-0e40", -0.0},
        {"0e-23", 0.0},
        {"0.0e99999999999999999999", 0.0},
        {"1e-400", 0.0},
        {"-1e-99999999999999999999", -0.0},
        {"4.9e-324", kTiniest},
        {"2.4703282292062328e-324", kTiniest},
        {"2.4703282292062327e-324", 0.0},
        {"2.2250738585072011e-308", 2.225073858507201e-308},
        {"1.7976931348623157e308", kMax},
        {"1.7976931348623158e308", kMax},
        {"1.7976931348623159e308", std::nullopt},
        {"1e400", std::nullopt},
        {"-1e400", std::nullopt},
        {"9007199254740993.0", 9007199254740992.0},
        {"0.30000000000000004441", 0.30000000000000004},
        {"123456789012345678901234567890.5", 1.2345678901234568e29},
        {"-9223372036854775809", -9223372036854775808.0},
        // 1e-800 written with 800 digits after the point, shifted back by its exponent.
        {"0." + std::string(799, '0') + "1e797", 0.001},
    };
}

}  // namespace testing_support
