#pragma once

#include <cstdint>

// A training zone and its level; a value shape of the plan screens.
struct ZoneLevel {
    std::int64_t zoneId = 0;
    double zoneLevel = 0;
};
