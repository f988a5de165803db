/*
 * Turns colours to and from text and 8-bit channels, and keeps the images behind pattern colours.
 * A pattern colour carries only a number; its image sits in one process-wide list behind a mutex,
 * which withPatternImage adds to and patternImage reads. Parsing by hex digits or by name gives an
 * empty optional for input it does not know. The 8-bit getters and hexString share one rounding
 * helper, so they agree on each channel.
 */
#include "platform/gfx/Color.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/base/Text.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Image.h"

namespace gfx {

namespace {

// Clamps before rounding to the nearest: 0.5 gives 127.5 and so 128, while 1.2 gives 255.
int to8(double v) {
    return int(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

// The images of pattern colours; a colour holds its image's place here, so that it stays a
// plain value. Drawing may read it from any thread.
struct PatternImages {
    std::mutex mutex;
    std::vector<std::shared_ptr<const Image>> images;
};

PatternImages& patternImages() {
    // Built on first use, so a colour made while other statics initialise finds it ready.
    static PatternImages patterns;
    return patterns;
}

// The mean of at most 64 x 64 evenly spread pixels, weighted by their alpha. The bitmap is read
// directly: this runs at start-up for the social screens' background pattern.
Color meanColor(const Image& image) {
    const detail::Bitmap& bitmap = image.bitmap();
    const int w = bitmap.width, h = bitmap.height;
    // At least 1, so that a side under 64 pixels is read in full and the loops always advance.
    const int stepX = std::max(1, w / 64), stepY = std::max(1, h / 64);
    double r = 0, g = 0, b = 0, a = 0;
    for (int y = 0; y < h; y += stepY) {
        const std::uint32_t* row = bitmap.pixels.data() + std::size_t(y) * std::size_t(w);
        for (int x = 0; x < w; x += stepX) {
            std::uint8_t c[4];
            detail::unpremultiply(row[x], c);
            const Color p = Color::from8Bit(c[0], c[1], c[2], c[3] / 255.0);
            // Weighting by alpha keeps see-through pixels from darkening the mean: one opaque red
            // and one clear pixel give pure red.
            r += p.r() * p.a();
            g += p.g() * p.a();
            b += p.b() * p.a();
            a += p.a();
        }
    }
    // Nothing visible was sampled, or the bitmap is empty: opaque black, and no division by zero.
    if (a <= 0) return Color::clear().withAlpha(1);
    return Color(r / a, g / a, b / a, 1);
}

}  // namespace

std::optional<Color> Color::withPatternImage(const std::shared_ptr<const Image>& image) {
    if (!image) return std::nullopt;
    Color color = meanColor(*image);
    auto& patterns = patternImages();
    std::lock_guard lock(patterns.mutex);
    auto& images = patterns.images;
    // Compared by pointer, so the same image gets the same number and its colours compare equal.
    // Entries are never removed, which keeps the numbers handed out earlier valid.
    auto it = std::find(images.begin(), images.end(), image);
    if (it == images.end()) it = images.insert(images.end(), image);
    color.pattern_ = std::uint32_t(it - images.begin()) + 1;
    return color;
}

std::shared_ptr<const Image> Color::patternImage() const {
    // Plain colours leave before the lock, so ordinary drawing does not contend for it.
    if (!pattern_) return nullptr;
    auto& patterns = patternImages();
    std::lock_guard lock(patterns.mutex);
    return pattern_ <= patterns.images.size() ? patterns.images[pattern_ - 1] : nullptr;
}

std::optional<Color> Color::fromHex(std::string_view text) {
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    const std::size_t n = text.size();
    if (n != 3 && n != 4 && n != 6 && n != 8) return std::nullopt;
    std::array<int, 8> d{};
    for (std::size_t i = 0; i < n; ++i) {
        auto digit = base::text::hexDigitValue(text[i]);
        if (!digit) return std::nullopt;
        d[i] = *digit;
    }
    // Alpha starts at 255 so that the forms with 3 or 6 digits come out opaque.
    std::array<int, 4> ch{0, 0, 0, 255};
    if (n <= 4) {
        // Times 17 doubles a digit: 8 becomes 136, which is 0x88.
        for (std::size_t i = 0; i < n; ++i) ch[i] = d[i] * 17;
    } else {
        for (std::size_t i = 0; i < n / 2; ++i) ch[i] = d[2 * i] * 16 + d[2 * i + 1];
    }
    return from8Bit(ch[0], ch[1], ch[2], ch[3] / 255.0);
}

std::optional<Color> Color::named(std::string_view name) {
    static const std::pair<const char*, Color> kNames[] = {
        {"black", black()},
        {"white", white()},
        {"clear", clear()},
        {"red", red()},
        {"green", green()},
        {"blue", blue()},
        {"cyan", cyan()},
        {"yellow", yellow()},
        {"magenta", magenta()},
        {"orange", orange()},
        {"purple", purple()},
        {"brown", brown()},
        {"gray", gray()},
        {"grey", gray()},
        {"lightgray", lightGray()},
        {"lightgrey", lightGray()},
        {"darkgray", darkGray()},
        {"darkgrey", darkGray()},
        {"lighttext", lightText()},
        {"darktext", darkText()},
        {"systemgray", systemGray()},
        {"systemgray2", systemGray2()},
        {"systemgray3", systemGray3()},
        {"systemgray4", systemGray4()},
        {"systemgray5", systemGray5()},
        {"systemgray6", systemGray6()},
        {"grouptableviewbackground", groupTableViewBackground()},
    };
    std::string key = base::text::asciiLowercase(name);
    // "clearColor" is "clearcolor" by now and becomes "clear"; the length test leaves a bare
    // "color" alone rather than emptying it.
    if (key.size() > 5 && key.ends_with("color")) key.resize(key.size() - 5);
    for (const auto& [n, c] : kNames) {
        if (key == n) return c;
    }
    return std::nullopt;
}

int Color::red8() const {
    return to8(r_);
}
int Color::green8() const {
    return to8(g_);
}
int Color::blue8() const {
    return to8(b_);
}
int Color::alpha8() const {
    return to8(a_);
}

std::string Color::hexString() const {
    // Tests the rounded alpha: 0.999 rounds to 255 and is written without alpha digits.
    if (alpha8() == 255) return fmt::format("#{:02x}{:02x}{:02x}", red8(), green8(), blue8());
    return fmt::format("#{:02x}{:02x}{:02x}{:02x}", red8(), green8(), blue8(), alpha8());
}

bool Color::isClose(const Color& o, double tolerance) const {
    return std::abs(r_ - o.r_) <= tolerance && std::abs(g_ - o.g_) <= tolerance &&
           std::abs(b_ - o.b_) <= tolerance && std::abs(a_ - o.a_) <= tolerance;
}

}  // namespace gfx
