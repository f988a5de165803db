#pragma once

#include <optional>

#include "platform/gfx/Font.h"

// The look's font, or the system font of that size where the package lacks it.
inline gfx::Font builderFont(const std::optional<gfx::Font>& font, double size) {
    return font ? *font : gfx::Font::systemFont(size);
}
