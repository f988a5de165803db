#pragma once

#include <optional>
#include <string>

#include "platform/gfx/Color.h"

// Colours written as text by the CRM settings: "rgba(r,g,b,a)", "rgb(r,g,b)", "#RRGGBB" or bare
// hexadecimal digits.
struct UIColorQVCRM {
    // None only for no text; a text that is no colour at all reads as a hexadecimal number
    // (nothing readable is opaque black).
    static std::optional<gfx::Color> colorWithString(const std::optional<std::string>& text);
};
