/*
 * Checks a string whose stretches carry text attributes: setting or adding them over a range
 * splits it into runs, and neighbours that become equal join again. Ranges count UTF-16 units and
 * are clipped to the text. The two helpers fill in one attribute and leave the rest unset, which
 * lets a test tell merging from replacing. The tests change a string and read it back through its
 * runs, its attributes at an index or its measured size.
 */
#include <gtest/gtest.h>

#include "platform/gfx/AttributedString.h"
#include "platform/gfx/TextLayout.h"

using gfx::AttributedString;
using gfx::Color;
using gfx::Font;
using gfx::TextAttributes;
using gfx::TextRange;

namespace {

TextAttributes colour(Color c) {
    TextAttributes a;
    a.foregroundColor = c;
    return a;
}

TextAttributes font(const Font& f) {
    TextAttributes a;
    a.font = f;
    return a;
}

}  // namespace

TEST(AttributedString, SettingARangeSplitsRunsAndCountsUtf16) {
    // "\xC3\xA9" is one unit, the emoji two.
    AttributedString s("caf\xC3\xA9 \xF0\x9F\x92\xAA go", colour(Color::black()));
    // "caf", the accented letter and a space make 5 units, the emoji 2 and " go" 3.
    EXPECT_EQ(s.length(), 10u);
    s.setAttributes(colour(Color::red()), TextRange{5, 2});  // the emoji
    auto runs = s.runs();
    // Cutting 10 units at 5 and 7 gives the runs 0 to 5, 5 to 7 and 7 to 10.
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].text, "caf\xC3\xA9 ");
    EXPECT_EQ(runs[1].text, "\xF0\x9F\x92\xAA");
    EXPECT_EQ(runs[1].range, (TextRange{5, 2}));
    EXPECT_EQ(runs[1].attributes.foregroundColor, Color::red());
    EXPECT_EQ(runs[2].range, (TextRange{7, 3}));
    // Index 6 is the second half of the emoji's surrogate pair and belongs to the same run.
    EXPECT_EQ(s.attributesAt(6).foregroundColor, Color::red());
    EXPECT_EQ(s.attributesAt(99).foregroundColor, Color::black());  // clamped to the end
}

TEST(AttributedString, AddingAttributesKeepsTheOthersAndEqualRunsJoin) {
    Font bold = *Font::named("HelveticaNeue-Bold", 16);
    AttributedString s("Squat", font(bold));
    s.append(" jump", font(bold));
    EXPECT_EQ(s.runs().size(), 1u);  // same attributes: one run

    // The added attributes have no font, so the bold font must survive.
    s.addAttributes(colour(Color::blue()), TextRange{0, 5});
    auto runs = s.runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].attributes.font, bold);
    EXPECT_EQ(runs[0].attributes.foregroundColor, Color::blue());
    EXPECT_FALSE(runs[1].attributes.foregroundColor);

    // Units 5 to 10 are " jump"; once blue as well, it equals its neighbour and the two runs join.
    s.addAttributes(colour(Color::blue()), TextRange{5, 5});
    EXPECT_EQ(s.runs().size(), 1u);
}

TEST(AttributedString, RangesPastTheEndAreClipped) {
    AttributedString s("abc", colour(Color::black()));
    // Only the last of the 3 units lies inside this range, and none lies inside the next, so green
    // appears nowhere.
    s.setAttributes(colour(Color::red()), TextRange{2, 100});
    s.setAttributes(colour(Color::green()), TextRange{50, 2});
    auto runs = s.runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].text, "c");
    EXPECT_EQ(runs[1].attributes.foregroundColor, Color::red());
}

TEST(AttributedString, SubstringKeepsAttributes) {
    AttributedString s("Lunge", colour(Color::red()));
    s.append("Plank", colour(Color::blue()));
    AttributedString sub = s.substring(TextRange{3, 4});
    // Units 3 to 7 straddle the join at 5: "ge" comes from the first part and "Pl" from the
    // second.
    EXPECT_EQ(sub.string(), "gePl");
    ASSERT_EQ(sub.runs().size(), 2u);
    EXPECT_EQ(sub.runs()[1].attributes.foregroundColor, Color::blue());
}

TEST(AttributedString, InvalidUtf8BecomesReplacementCharacters) {
    AttributedString s(std::string("ok\xFF\xFEok", 6));
    // Neither bad byte can start a UTF-8 sequence, so each becomes its own three-byte replacement
    // character.
    EXPECT_EQ(s.string(), "ok\xEF\xBF\xBD\xEF\xBF\xBDok");
    EXPECT_GT(s.size().width, 0);
    // The text engine takes no NUL bytes: they would end its text early.
    EXPECT_EQ(AttributedString(std::string("a\0b", 3)).string(),
              "a\xEF\xBF\xBD"
              "b");
}

TEST(AttributedString, IconGlyphsAndTextMeasureTogether) {
    // A menu row title: a glyph of the icon font followed by text.
    Font text = *Font::named("HelveticaNeue", 16);
    AttributedString s("G", font(Font::iconFont(35)));
    s.append("  Home", font(text));
    // An icon glyph is as wide as its point size, so it adds exactly 35 to the width of the text.
    EXPECT_NEAR(s.size().width, 35 + gfx::measure("  Home", text).width, 0.5);
    EXPECT_GE(s.size().height, 35);
}

TEST(AttributedString, DefaultsAreTwelvePointBlack) {
    TextAttributes none;
    // The fields stay unset; the effective getters supply the defaults.
    EXPECT_EQ(none.effectiveFont().pointSize(), 12);
    EXPECT_EQ(none.effectiveForegroundColor(), Color::black());
}
