#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace gfx {

class Image;

// An RGBA colour, components 0...1 (not clamped on creation; drawing clamps). A pattern colour
// fills with an image tiled instead (see `withPatternImage`).
class Color {
  public:
    constexpr Color() = default;  // clear
    constexpr Color(double red, double green, double blue, double alpha = 1)
        : r_(red), g_(green), b_(blue), a_(alpha) {}

    static constexpr Color rgba(double r, double g, double b, double a = 1) { return {r, g, b, a}; }
    static constexpr Color whiteLevel(double white, double alpha = 1) {
        return {white, white, white, alpha};
    }
    // Channels 0...255 divided by 255.0, alpha 0...1.
    static constexpr Color from8Bit(int r, int g, int b, double alpha = 1) {
        return {r / 255.0, g / 255.0, b / 255.0, alpha};
    }
    // "#rgb", "#rgba", "#rrggbb" or "#rrggbbaa" (the "#" may be left out); none otherwise.
    static std::optional<Color> fromHex(std::string_view text);
    // A named colour ("red", "lightGray", "systemGray3", "clearColor"...), case-insensitive,
    // with or without the "Color" suffix; none for an unknown name.
    static std::optional<Color> named(std::string_view name);
    // A colour that fills with `image` tiled at its scale from the origin of the space drawn in
    // (a view's top left); alpha 1 (`withAlpha` makes the whole pattern translucent). Its
    // channels are the image's mean colour, for whatever reads a plain colour. The image is kept
    // for the life of the process, like a named image. None without an image.
    static std::optional<Color> withPatternImage(const std::shared_ptr<const Image>& image);

    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color blue() { return {0, 0, 1, 1}; }
    static constexpr Color cyan() { return {0, 1, 1, 1}; }
    static constexpr Color yellow() { return {1, 1, 0, 1}; }
    static constexpr Color magenta() { return {1, 0, 1, 1}; }
    static constexpr Color orange() { return {1, 0.5, 0, 1}; }
    static constexpr Color purple() { return {0.5, 0, 0.5, 1}; }
    static constexpr Color brown() { return {0.6, 0.4, 0.2, 1}; }
    static constexpr Color gray() { return {0.5, 0.5, 0.5, 1}; }
    static constexpr Color lightGray() { return {2 / 3.0, 2 / 3.0, 2 / 3.0, 1}; }
    static constexpr Color darkGray() { return {1 / 3.0, 1 / 3.0, 1 / 3.0, 1}; }
    static constexpr Color lightText() { return {1, 1, 1, 0.6}; }
    static constexpr Color darkText() { return {0, 0, 0, 1}; }
    // The system greys, from the darkest (systemGray) to the lightest (systemGray6).
    static constexpr Color systemGray() { return from8Bit(142, 142, 147); }
    static constexpr Color systemGray2() { return from8Bit(174, 174, 178); }
    static constexpr Color systemGray3() { return from8Bit(199, 199, 204); }
    static constexpr Color systemGray4() { return from8Bit(209, 209, 214); }
    static constexpr Color systemGray5() { return from8Bit(229, 229, 234); }
    static constexpr Color systemGray6() { return from8Bit(242, 242, 247); }
    static constexpr Color groupTableViewBackground() { return from8Bit(239, 239, 244); }
    // The system's tint: links, selections and controls with no tint of their own.
    static constexpr Color systemBlue() { return from8Bit(0, 122, 255); }

    constexpr double r() const { return r_; }
    constexpr double g() const { return g_; }
    constexpr double b() const { return b_; }
    constexpr double a() const { return a_; }
    constexpr Color withAlpha(double alpha) const {
        Color c = *this;
        c.a_ = alpha;
        return c;
    }
    constexpr bool isClear() const { return a_ <= 0; }
    constexpr bool isPattern() const { return pattern_ != 0; }
    // The tiled image of a pattern colour; null for a plain one.
    std::shared_ptr<const Image> patternImage() const;

    // Channels rounded to 0...255 after clamping.
    int red8() const;
    int green8() const;
    int blue8() const;
    int alpha8() const;

    // "#rrggbb", or "#rrggbbaa" when not opaque; lower case.
    std::string hexString() const;
    // True when every channel differs by at most `tolerance`.
    bool isClose(const Color& other, double tolerance = 1.0 / 255) const;

    constexpr bool operator==(const Color&) const = default;

  private:
    double r_ = 0, g_ = 0, b_ = 0, a_ = 0;
    std::uint32_t pattern_ = 0;  // 1 + the index of its image among the patterns made
};

}  // namespace gfx
