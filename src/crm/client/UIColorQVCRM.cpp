/*
 * Turns colour text into a gfx::Color by trying the rgba form, then the rgb form, and reading
 * whatever is left as hexadecimal. Channels are scaled from 0-255 to 0-1, and alpha is 1 except in
 * the rgba form.
 */
#include "crm/client/UIColorQVCRM.h"

#include <re2/re2.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>

namespace {

// The patterns allow a channel with no digits, which counts as zero: "rgb(,,255)" is pure blue.
double component(const std::string& digits) {
    return digits.empty() ? 0.0 : std::strtod(digits.c_str(), nullptr);
}

// Reads hexadecimal digits from the start: blanks and "0x" skipped, stops at the first other
// character; a value beyond 32 bits keeps its low 32 bits.
std::uint32_t leadingHex(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) i += 2;
    std::uint32_t value = 0;
    for (; i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])); ++i) {
        const char c = text[i];
        const unsigned digit =
            std::isdigit(static_cast<unsigned char>(c))
                ? unsigned(c - '0')
                : unsigned(std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
        // The shift pushes the oldest digit out of the 32 bits once more than eight have been
        // read.
        value = (value << 4) | digit;
    }
    return value;
}

}  // namespace

std::optional<gfx::Color> UIColorQVCRM::colorWithString(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    static const RE2 rgba(R"(rgba\((\d{0,3}),(\d{0,3}),(\d{0,3}),(\d\.\d+)\))");
    static const RE2 rgb(R"(rgb\((\d{0,3}),(\d{0,3}),(\d{0,3})\))");
    static const RE2 hash(R"(#([\d,A-F,a-f]{6}))");
    std::string r, g, b, a;
    // FullMatch needs the whole text to fit, so "rgb(1, 2, 3)" with its blanks matches neither
    // form. It falls through to leadingHex, which stops at the "r" and gives black.
    if (RE2::FullMatch(*text, rgba, &r, &g, &b, &a))
        return gfx::Color(component(r) / 255.0, component(g) / 255.0, component(b) / 255.0,
                          component(a));
    if (RE2::FullMatch(*text, rgb, &r, &g, &b))
        return gfx::Color(component(r) / 255.0, component(g) / 255.0, component(b) / 255.0, 1.0);
    std::string hex = *text;
    std::string digits;
    if (RE2::FullMatch(*text, hash, &digits)) hex = digits;
    const std::uint32_t value = leadingHex(hex);
    // "#FF8000" gives 0xFF8000, so red is 255, green 128 and blue 0. Bits above the low 24 are
    // masked off.
    return gfx::Color(((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0,
                      (value & 0xFF) / 255.0, 1.0);
}
