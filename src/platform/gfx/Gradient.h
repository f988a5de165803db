#pragma once

#include <vector>

#include "platform/gfx/Color.h"

namespace gfx {

// Colour stops of a gradient. Without locations the colours are spread evenly from 0 to 1.
struct Gradient {
    std::vector<Color> colors;
    std::vector<double> locations;

    Gradient() = default;
    Gradient(std::vector<Color> c, std::vector<double> l = {})
        : colors(std::move(c)), locations(std::move(l)) {}

    double locationAt(std::size_t i) const {
        if (i < locations.size()) return locations[i];
        return colors.size() > 1 ? double(i) / double(colors.size() - 1) : 0;
    }
};

}  // namespace gfx
