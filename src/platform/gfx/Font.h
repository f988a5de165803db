#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gfx {

// A font by name and size. Names are the device's PostScript-style names ("HelveticaNeue-Bold");
// each maps to an installed family that stands in for it, with the matching weight and style.
// The icon font draws each letter as a vector symbol of its own instead of a glyph.
class Font {
  public:
    enum class Weight {
        UltraLight = 100,
        Thin = 200,
        Light = 300,
        Regular = 400,
        Medium = 500,
        Semibold = 600,
        Bold = 700,
        Heavy = 800,
        Black = 900,
    };

    static constexpr const char* kIconFontName = "Dorvex-Regular";
    static constexpr const char* kSystemFontName = "Helvetica";
    static constexpr const char* kBoldSystemFontName = "Helvetica-Bold";
    static constexpr const char* kItalicSystemFontName = "Helvetica-Oblique";

    // The font of that name, or none when no such font exists. A size <= 0 gives 12 points.
    static std::optional<Font> named(std::string_view name, double size);
    static Font systemFont(double size);
    static Font boldSystemFont(double size);
    static Font italicSystemFont(double size);
    static Font iconFont(double size);
    // The device names `named` knows (installed families are found by their own names too).
    static std::vector<std::string> knownNames();

    const std::string& fontName() const { return name_; }
    const std::string& familyName() const { return familyName_; }
    // The installed family that draws this font ("Nimbus Sans").
    const std::string& renderFamily() const { return renderFamily_; }
    double pointSize() const { return size_; }
    Weight weight() const { return weight_; }
    bool isItalic() const { return italic_; }
    bool isCondensed() const { return condensed_; }
    bool isIconFont() const { return icon_; }

    Font withSize(double size) const;

    // Metrics in points: ascender above the baseline (positive), descender below it (negative,
    // as the device reports it), line height from the top of one line to the next.
    double ascender() const;
    double descender() const;
    double lineHeight() const;
    double capHeight() const;

    // The symbol an icon-font letter draws ("menu", "back"...), empty when the letter has none
    // (it then draws a box).
    static std::string iconSymbolName(char32_t letter);

    bool operator==(const Font& o) const { return name_ == o.name_ && size_ == o.size_; }
    std::string description() const;  // "HelveticaNeue-Bold 17pt"

  private:
    Font() = default;

    std::string name_;
    std::string familyName_;
    std::string renderFamily_;
    double size_ = 12;
    Weight weight_ = Weight::Regular;
    bool italic_ = false;
    bool condensed_ = false;
    bool icon_ = false;
};

}  // namespace gfx
