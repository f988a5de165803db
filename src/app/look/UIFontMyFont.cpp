/*
 * Maps method names to typeface names and looks the font up again on each call, handing back an
 * optional that callers must check before use. The alert fonts and the three general-purpose sizes
 * use the CenturyGothic family; the others name their own face.
 */
#include "app/look/UIFontMyFont.h"

using Font = UIFontMyFont::Font;

Font UIFontMyFont::iconsFont(double size) {
    // The string is the lookup key, so a misspelt name still compiles and shows up only at run
    // time, as an empty result.
    return gfx::Font::named("Dorvex-Regular", size);
}
Font UIFontMyFont::HelveticaNeue(double size) {
    return gfx::Font::named("HelveticaNeue", size);
}
Font UIFontMyFont::HelveticaNeueBold(double size) {
    return gfx::Font::named("HelveticaNeue-Bold", size);
}
Font UIFontMyFont::HelveticaNeueBoldItalic(double size) {
    return gfx::Font::named("HelveticaNeue-BoldItalic", size);
}
Font UIFontMyFont::HelveticaNeueCondensedBlack(double size) {
    return gfx::Font::named("HelveticaNeue-CondensedBlack", size);
}
Font UIFontMyFont::HelveticaNeueCondensedBold(double size) {
    return gfx::Font::named("HelveticaNeue-CondensedBold", size);
}
Font UIFontMyFont::HelveticaNeueItalic(double size) {
    return gfx::Font::named("HelveticaNeue-Italic", size);
}
Font UIFontMyFont::HelveticaNeueLight(double size) {
    return gfx::Font::named("HelveticaNeue-Light", size);
}
Font UIFontMyFont::HelveticaNeueLightItalic(double size) {
    return gfx::Font::named("HelveticaNeue-LightItalic", size);
}
Font UIFontMyFont::HelveticaNeueMedium(double size) {
    return gfx::Font::named("HelveticaNeue-Medium", size);
}
Font UIFontMyFont::HelveticaNeueUltraLight(double size) {
    return gfx::Font::named("HelveticaNeue-UltraLight", size);
}
Font UIFontMyFont::HelveticaNeueUltraLightItalic(double size) {
    return gfx::Font::named("HelveticaNeue-UltraLightItalic", size);
}
Font UIFontMyFont::AlertButton() {
    // Goes through BoldSize, so changing the bold face there changes both alert fonts too, while
    // their sizes stay fixed here.
    return BoldSize(13);
}
Font UIFontMyFont::AlertText() {
    return BoldSize(14);
}
Font UIFontMyFont::ItalicSize(double size) {
    return gfx::Font::named("CenturyGothic-Italic", size);
}
Font UIFontMyFont::BoldSize(double size) {
    return gfx::Font::named("CenturyGothic-Bold", size);
}
Font UIFontMyFont::Size(double size) {
    return gfx::Font::named("CenturyGothic", size);
}
