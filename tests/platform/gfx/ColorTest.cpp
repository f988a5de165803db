/*
 * Checks how colours are parsed from hex text and names, written back as hex, compared, and
 * clamped to eight bits when read. Parsers answer with an optional, so malformed text and unknown
 * names give no colour rather than a default. The last test covers colours that carry a pattern
 * image and report its mean as their channels.
 */
#include <gtest/gtest.h>

#include "platform/gfx/Color.h"
#include "platform/gfx/Image.h"

using gfx::Color;

TEST(Color, HexParsesTheWrittenForms) {
    // Short forms double each digit, so the 8 in "#f008" becomes 88 in hex, which is 136. Six or
    // three digits leave the colour opaque.
    struct Case {
        const char* text;
        int r, g, b, a;
    } cases[] = {
        {"#FD7166", 253, 113, 102, 255}, {"#fd7166", 253, 113, 102, 255},
        {"00aef6", 0, 174, 246, 255},    {"#fff", 255, 255, 255, 255},
        {"#f008", 255, 0, 0, 136},       {"#ff000080", 255, 0, 0, 128},
        {"#000000", 0, 0, 0, 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto color = Color::fromHex(c.text);
        ASSERT_TRUE(color);
        EXPECT_EQ(color->red8(), c.r);
        EXPECT_EQ(color->green8(), c.g);
        EXPECT_EQ(color->blue8(), c.b);
        EXPECT_EQ(color->alpha8(), c.a);
    }
}

TEST(Color, HexRefusesMalformedText) {
    // These cover wrong digit counts, characters that are not hex, a space and a second hash sign.
    for (const char* bad :
         {"", "#", "#12zz56", "#12345", "#1234567", "red", "# fff", "#ff00000g", "##fff"}) {
        SCOPED_TRACE(bad);
        // The quotes make the empty string visible in a failure.
        EXPECT_FALSE(Color::fromHex(bad)) << '"' << bad << '"';
    }
}

TEST(Color, HexStringRoundTrips) {
    for (const char* text : {"#fd7166", "#000000", "#ffffff", "#ff000080"}) {
        SCOPED_TRACE(text);
        // Alpha is written only when the colour is not opaque, so six digits come back as six.
        EXPECT_EQ(Color::fromHex(text)->hexString(), text);
    }
    // Half of 255 is 127.5, which rounds up to 128, or 80 in hex.
    EXPECT_EQ(Color::red().withAlpha(0.5).hexString(), "#ff000080");
}

TEST(Color, EightBitChannelsAreDividedBy255) {
    Color c = Color::from8Bit(65, 217, 235, 0.5);
    EXPECT_DOUBLE_EQ(c.r(), 65 / 255.0);
    EXPECT_DOUBLE_EQ(c.a(), 0.5);
    // 41, d9 and eb in hex are 65, 217 and 235, so both routes must give equal channels.
    EXPECT_EQ(c, Color::fromHex("#41d9eb")->withAlpha(0.5));
}

TEST(Color, NamedColours) {
    // Lookup ignores case, accepts an ending "Color" and treats both spellings of grey alike.
    EXPECT_EQ(Color::named("red"), Color::red());
    EXPECT_EQ(Color::named("lightGrayColor"), Color::lightGray());
    EXPECT_EQ(Color::named("LIGHTGREY"), Color::lightGray());
    EXPECT_EQ(Color::named("grey"), Color::named("gray"));
    EXPECT_EQ(Color::named("clearColor"), Color::clear());
    EXPECT_EQ(Color::named("systemGray6"), Color::from8Bit(242, 242, 247));
    // The ending by itself names no colour.
    EXPECT_FALSE(Color::named("color"));
    EXPECT_FALSE(Color::named("nosuchcolour"));
    EXPECT_FALSE(Color::named(""));
    // The greys go from dark to light.
    EXPECT_LT(Color::darkGray().r(), Color::gray().r());
    EXPECT_LT(Color::gray().r(), Color::lightGray().r());
    EXPECT_LT(Color::systemGray().r(), Color::systemGray6().r());
}

TEST(Color, OutOfRangeChannelsClampWhenRead) {
    // The constructor accepts these values; reading 1.5 gives 255, and -0.5 gives 0.
    Color c(1.5, -0.5, 0.5, 2);
    EXPECT_EQ(c.red8(), 255);
    EXPECT_EQ(c.green8(), 0);
    EXPECT_EQ(c.alpha8(), 255);
}

TEST(Color, APatternColourKeepsItsImageAndReadsAsItsMean) {
    const std::vector<std::uint8_t> rgba = {255, 0, 0, 255, 0, 0, 255, 255};
    auto tile = gfx::Image::fromRgba(2, 1, rgba);
    auto pattern = gfx::Color::withPatternImage(tile);
    ASSERT_TRUE(pattern);
    EXPECT_TRUE(pattern->isPattern());
    EXPECT_EQ(pattern->patternImage(), tile);
    // Red and blue average to 127.5 in both channels, which rounds to 80 in hex.
    EXPECT_EQ(pattern->hexString(), "#800080");
    EXPECT_FALSE(pattern->isClear());
    EXPECT_EQ(pattern, gfx::Color::withPatternImage(tile)) << "one image, one colour";
    // Equality looks at the image too, so a plain colour with the same channels differs.
    EXPECT_NE(*pattern, gfx::Color::rgba(pattern->r(), pattern->g(), pattern->b()));
    EXPECT_TRUE(pattern->withAlpha(0.3).isPattern());
    EXPECT_EQ(pattern->withAlpha(0.3).patternImage(), tile);
    EXPECT_FALSE(gfx::Color::red().isPattern());
    EXPECT_EQ(gfx::Color::red().patternImage(), nullptr);
    EXPECT_FALSE(gfx::Color::withPatternImage(nullptr));
}
