/*
 * Checks how font names resolve to a drawable family, weight and slant, and that the metrics and
 * the icon font behave as layout expects. A font keeps the name it was asked for apart from the
 * family it is drawn with, since several known names share a substitute. Lookup by name gives an
 * optional, and unknown names give none rather than a default face. The outcome depends on the
 * fonts installed on the machine.
 */
#include <gtest/gtest.h>

#include "platform/gfx/Font.h"
#include "platform/gfx/TextLayout.h"

using gfx::Font;
using W = gfx::Font::Weight;

TEST(Font, KnownNamesMapToStandInFaces) {
    struct Case {
        const char* name;
        const char* renderFamily;
        W weight;
        bool italic;
    } cases[] = {
        {"HelveticaNeue", "Nimbus Sans", W::Regular, false},
        {"HelveticaNeue-Bold", "Nimbus Sans", W::Bold, false},
        {"HelveticaNeue-Light", "Nimbus Sans", W::Light, false},
        {"HelveticaNeue-Medium", "Nimbus Sans", W::Medium, false},
        {"HelveticaNeue-Thin", "Nimbus Sans", W::Thin, false},
        {"HelveticaNeue-UltraLight", "Nimbus Sans", W::UltraLight, false},
        {"HelveticaNeue-Italic", "Nimbus Sans", W::Regular, true},
        {"HelveticaNeue-BoldItalic", "Nimbus Sans", W::Bold, true},
        {"HelveticaNeue-CondensedBold", "Nimbus Sans Narrow", W::Bold, false},
        {"HelveticaNeue-CondensedBlack", "Nimbus Sans Narrow", W::Black, false},
        {"Helvetica", "Nimbus Sans", W::Regular, false},
        {"Arial", "Nimbus Sans", W::Regular, false},
        {"CenturyGothic", "URW Gothic", W::Regular, false},
        {"CenturyGothic-Bold", "URW Gothic", W::Bold, false},
        {"CenturyGothic-Italic", "URW Gothic", W::Regular, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto font = Font::named(c.name, 17);
        ASSERT_TRUE(font);
        // The requested name is kept even though another family does the drawing.
        EXPECT_EQ(font->fontName(), c.name);
        EXPECT_EQ(font->renderFamily(), c.renderFamily);
        EXPECT_EQ(font->weight(), c.weight);
        EXPECT_EQ(font->isItalic(), c.italic);
        EXPECT_FALSE(font->isIconFont());
        EXPECT_EQ(font->pointSize(), 17);
    }
}

TEST(Font, UnknownNamesGiveNone) {
    // Matching is exact: wrong case, an unknown style, a space inside a known name or the icon
    // font's family without its style all fail.
    for (const char* name : {"", "helveticaneue", "HelveticaNeue-Heavyish", "Dorvex",
                             "NoSuchFont-Bold", "Helvetica Neue"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(Font::named(name, 12)) << '"' << name << '"';
    }
}

TEST(Font, InstalledFamiliesAreFoundByTheirOwnName) {
    // A name outside the known table is looked up among the installed families, so this one must
    // be present.
    auto font = Font::named("DejaVu Sans", 10);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->renderFamily(), "DejaVu Sans");
}

TEST(Font, SystemFontsAndSizes) {
    EXPECT_EQ(Font::systemFont(14).weight(), W::Regular);
    EXPECT_EQ(Font::boldSystemFont(14).weight(), W::Bold);
    EXPECT_TRUE(Font::italicSystemFont(14).isItalic());
    EXPECT_EQ(Font::systemFont(14).withSize(20).pointSize(), 20);
    EXPECT_EQ(Font::named("HelveticaNeue", 0)->pointSize(), 12);  // no size: the default
    // Two separate lookups must compare equal, and the size is part of the comparison.
    EXPECT_EQ(*Font::named("CenturyGothic-Bold", 13), *Font::named("CenturyGothic-Bold", 13));
    EXPECT_NE(*Font::named("CenturyGothic-Bold", 13), *Font::named("CenturyGothic-Bold", 14));
}

TEST(Font, MetricsAreSaneAndGrowWithSize) {
    Font small = *Font::named("HelveticaNeue", 10);
    Font big = *Font::named("HelveticaNeue", 20);
    EXPECT_GT(small.ascender(), 0);
    // The descender is negative, so subtracting it below adds the depth under the baseline to the
    // ascender.
    EXPECT_LT(small.descender(), 0);
    EXPECT_NEAR(small.lineHeight(), small.ascender() - small.descender(), 1e-9);
    // Loose bounds of 9 to 16 for a 10 point font, since the exact value depends on the substitute
    // face.
    EXPECT_GT(small.lineHeight(), 10 * 0.9);
    EXPECT_LT(small.lineHeight(), 10 * 1.6);
    // Doubling the size doubles the height, apart from a little rounding.
    EXPECT_NEAR(big.lineHeight(), 2 * small.lineHeight(), 0.2);
    EXPECT_GT(small.capHeight(), 5);
    EXPECT_LE(small.capHeight(), small.ascender() + 0.01);
}

TEST(Font, IconFontHasSquareGlyphsAndNamedSymbols) {
    Font icons = Font::iconFont(30);
    EXPECT_TRUE(icons.isIconFont());
    EXPECT_EQ(icons.fontName(), "Dorvex-Regular");
    // Looking the icon font up by its full name gives the same font as the direct call.
    EXPECT_EQ(Font::named("Dorvex-Regular", 30), icons);
    EXPECT_DOUBLE_EQ(icons.lineHeight(), 30);
    EXPECT_EQ(gfx::measure("A", icons), (gfx::Size{30, 30}));
    // Every glyph is a square of the point size with no extra spacing, so four take 4 times 30, or
    // 120.
    EXPECT_EQ(gfx::measure("GHIJ", icons), (gfx::Size{120, 30}));

    EXPECT_EQ(Font::iconSymbolName(U'A'), "menu");
    EXPECT_EQ(Font::iconSymbolName(U'B'), "back");
    EXPECT_EQ(Font::iconSymbolName(U'O'), "video");
    // An unassigned character gives an empty name, which callers can test for.
    EXPECT_EQ(Font::iconSymbolName(U'#'), "");
}
