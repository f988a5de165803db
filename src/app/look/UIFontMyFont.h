#pragma once

#include <optional>

#include "platform/gfx/Font.h"

// The typefaces the screens use, by name; sizes are the caller's. A name the device lacks gives
// none, passed on without a fallback.
class UIFontMyFont {
  public:
    using Font = std::optional<gfx::Font>;

    static Font iconsFont(double size);  // "Dorvex-Regular": each letter is an icon
    static Font HelveticaNeue(double size);
    static Font HelveticaNeueBold(double size);
    static Font HelveticaNeueBoldItalic(double size);
    static Font HelveticaNeueCondensedBlack(double size);
    static Font HelveticaNeueCondensedBold(double size);
    static Font HelveticaNeueItalic(double size);
    static Font HelveticaNeueLight(double size);
    static Font HelveticaNeueLightItalic(double size);
    static Font HelveticaNeueMedium(double size);
    static Font HelveticaNeueUltraLight(double size);
    static Font HelveticaNeueUltraLightItalic(double size);
    static Font AlertButton();  // CenturyGothic-Bold 13
    static Font AlertText();    // CenturyGothic-Bold 14
    static Font ItalicSize(double size);
    static Font BoldSize(double size);
    static Font Size(double size);
};
