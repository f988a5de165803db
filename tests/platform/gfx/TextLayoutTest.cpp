/*
 * Checks measured text sizes against real layouts: how width and height respond to font size,
 * wrapping width, line and height caps, spacing and alignment, and how a point maps to a character
 * index. Expected values are mostly relative, taken from the font's line height or from measuring
 * a short text in the same font, so the tests compare one measurement with another instead of
 * fixing pixel sizes. The helpers build fonts and attributes, and the tests then compare a direct
 * measurement, a string's bounding size or a full layout. Measuring may reuse earlier work, so one
 * test repeats its cases and demands the same sizes again.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "GfxTestSupport.h"
#include "platform/gfx/AttributedString.h"
#include "platform/gfx/TextLayout.h"

using gfx::AttributedString;
using gfx::Font;
using gfx::LineBreakMode;
using gfx::ParagraphStyle;
using gfx::Size;
using gfx::TextAttributes;
using gfx::TextLayout;

namespace {

const char* kSentence = "Jumping jacks warm the whole body up in thirty seconds";

Font neue(double size) {
    return *Font::named("HelveticaNeue", size);
}

// Sets only the font and the paragraph style; other attributes keep their defaults.
TextAttributes withFont(const Font& f, ParagraphStyle style = {}) {
    TextAttributes a;
    a.font = f;
    a.paragraphStyle = style;
    return a;
}

}  // namespace

TEST(TextMeasure, SingleLineGrowsWithSizeLengthAndWeight) {
    double previous = 0;
    for (double size : {8.0, 12.0, 17.0, 24.0, 40.0}) {
        SCOPED_TRACE(size);
        Size s = gfx::measure("Plank", neue(size));
        // The previous width starts at 0, so the smallest size also has to give a width above
        // zero.
        EXPECT_GT(s.width, previous);
        EXPECT_NEAR(s.height, neue(size).lineHeight(), 0.5);
        previous = s.width;
    }
    EXPECT_GT(gfx::measure("Plank jacks", neue(17)).width, gfx::measure("Plank", neue(17)).width);
    EXPECT_GT(gfx::measure("Plank", *Font::named("HelveticaNeue-Bold", 17)).width,
              gfx::measure("Plank", neue(17)).width);
    // Empty text has no height either, not the height of one blank line.
    EXPECT_EQ(gfx::measure("", neue(17)), (Size{0, 0}));
}

TEST(TextMeasure, LineBreaksDoNotStartLinesInASingleLineMeasure) {
    Font f = neue(17);
    // If the line feed started a second line, the height would be about twice the line height, far
    // outside the tolerance.
    EXPECT_NEAR(gfx::measure("Wall\nsit", f).height, f.lineHeight(), 0.5);
}

TEST(TextMeasure, WrappingToNarrowerWidthsAddsLines) {
    Font f = neue(17);
    // One line's height is the unit for the ratios below.
    const double line = gfx::measure("x", f).height;
    double previousHeight = 0;
    for (double width : {1000.0, 300.0, 150.0, 80.0}) {
        SCOPED_TRACE(width);
        Size s = gfx::boundingSize(kSentence, f, width);
        EXPECT_LE(s.width, width + 0.01);
        // Widths run from wide to narrow, so the height may stay the same but not shrink.
        EXPECT_GE(s.height, previousHeight);
        // With a line of 20, a height of 60 gives 3.0 and passes; a height of 50 gives 2.5, which
        // is 0.5 from the nearest whole number and fails.
        const double lines = s.height / line;
        EXPECT_NEAR(lines, std::round(lines), 0.05);  // whole lines
        previousHeight = s.height;
    }
    EXPECT_NEAR(gfx::boundingSize(kSentence, f, 1000).height, line, 0.5);
    EXPECT_GT(gfx::boundingSize(kSentence, f, 80).height, 4 * line);
}

TEST(TextMeasure, AWordLongerThanTheWidthBreaksBetweenLetters) {
    // The word has no spaces, so it can only stay within 60 by breaking inside itself.
    Size s = gfx::boundingSize("Supercalifragilisticexpialidocious", neue(17), 60);
    EXPECT_LE(s.width, 60.01);
    EXPECT_GT(s.height, 2 * neue(17).lineHeight());
}

TEST(TextMeasure, MaxLinesCapsTheHeightAndTruncates) {
    Font f = neue(17);
    const double line = gfx::measure("x", f).height;
    struct Case {
        LineBreakMode mode;
        int maxLines;
        // The expected count; 0 marks the uncapped case, which goes to the else branch.
        int lines;
    } cases[] = {
        {LineBreakMode::WordWrap, 2, 2},
        {LineBreakMode::TruncateTail, 2, 2},
        {LineBreakMode::TruncateTail, 1, 1},
        {LineBreakMode::TruncateMiddle, 1, 1},
        {LineBreakMode::Clip, 1, 1},
        {LineBreakMode::WordWrap, 0, 0},  // 0: as many as it takes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "mode " << int(c.mode) << ", at most " << c.maxLines << " lines");
        ParagraphStyle style;
        style.lineBreakMode = c.mode;
        // At width 100 the sentence needs more than three lines, as the uncapped case shows, so
        // caps of 1 and 2 really do cut text.
        TextLayout layout(AttributedString(kSentence, withFont(f, style)), 100, c.maxLines);
        if (c.lines > 0) {
            EXPECT_EQ(layout.lineCount(), c.lines);
            EXPECT_NEAR(layout.size().height, c.lines * line, 0.5);
            EXPECT_TRUE(layout.isTruncated());
            EXPECT_LE(layout.size().width, 100.01);
        } else {
            EXPECT_GT(layout.lineCount(), 3);
            EXPECT_FALSE(layout.isTruncated());
        }
    }
}

TEST(TextMeasure, HeightLimitKeepsWholeLinesOnly) {
    Font f = neue(17);
    const double line = gfx::measure("x", f).height;
    // No line cap is set, so only the height limits. Two lines use 2.0 of the 2.5 line heights; a
    // third would need 3.0 and is dropped whole.
    TextLayout layout(AttributedString(kSentence, withFont(f)), 100, 0, line * 2.5);
    EXPECT_EQ(layout.lineCount(), 2);
    EXPECT_TRUE(layout.isTruncated());
}

TEST(TextMeasure, ParagraphAndLineSpacingAddHeight) {
    Font f = neue(14);
    const double plain = AttributedString("Squats\nLunges\nBurpees", withFont(f)).size().height;
    ParagraphStyle spaced;
    spaced.paragraphSpacing = 10;
    // Three paragraphs have two gaps, and 2 * 10 gives the 20.
    EXPECT_NEAR(AttributedString("Squats\nLunges\nBurpees", withFont(f, spaced)).size().height,
                plain + 20, 0.5);  // after each paragraph but the last

    ParagraphStyle lines;
    lines.lineSpacing = 6;
    const double wrapped = AttributedString(kSentence, withFont(f)).boundingSize(120).height;
    const int count = TextLayout(AttributedString(kSentence, withFont(f)), 120).lineCount();
    ASSERT_GT(count, 1);
    // The tolerance is just over one spacing of 6, so a layout may count one gap more or fewer.
    // With 4 lines the expected extra is 18, and 12 or 24 pass too.
    EXPECT_NEAR(AttributedString(kSentence, withFont(f, lines)).boundingSize(120).height,
                wrapped + 6 * (count - 1), 6.5);
}

// Measuring reuses the lines of paragraphs measured before; the sizes stay those of a layout,
// the first time and again, whatever else shares a paragraph.
TEST(TextMeasure, MeasuringGivesTheLayoutsSizeAgainAndAgain) {
    Font f = neue(15);
    ParagraphStyle spaced;
    spaced.paragraphSpacing = 4;
    spaced.paragraphSpacingBefore = 2;
    ParagraphStyle tail;
    tail.lineBreakMode = LineBreakMode::TruncateTail;
    ParagraphStyle clip;
    clip.lineBreakMode = LineBreakMode::Clip;
    // The two line feeds in a row put an empty paragraph in the middle, which must still take part
    // in the height.
    const std::string lines = std::string("Ann Lee nice one\n\n") + kSentence + "\nBo thanks";
    AttributedString mixed(lines, withFont(f));
    // Ranges are start and length. The first covers "Ann Lee"; "Ann Lee nice one" is 16 characters
    // and two line feeds follow, so 18 is where "Jumping" begins.
    mixed.addAttributes(withFont(*Font::named("HelveticaNeue-Bold", 15)), {0, 7});
    mixed.addAttributes(withFont(neue(11)), {18, 7});  // the long paragraph's start
    AttributedString icons("AB plank", withFont(*Font::named("Dorvex-Regular", 20)));
    struct Case {
        AttributedString text;
        double width;
        int maxLines;
        double maxHeight;
    } cases[] = {
        {AttributedString(lines, withFont(f)), 290, 0, TextLayout::kUnlimited},
        {AttributedString(lines, withFont(f)), 120, 0, TextLayout::kUnlimited},
        {AttributedString(lines, withFont(f, spaced)), 120, 0, TextLayout::kUnlimited},
        {AttributedString(lines, withFont(f)), 120, 3, TextLayout::kUnlimited},
        {AttributedString(lines, withFont(f, tail)), 120, 3, TextLayout::kUnlimited},
        {AttributedString(lines, withFont(f, tail)), 120, 0, 40},
        {AttributedString(lines, withFont(f, clip)), 120, 1, TextLayout::kUnlimited},
        {AttributedString(lines, withFont(f)), TextLayout::kUnlimited, 0, TextLayout::kUnlimited},
        {AttributedString(lines, withFont(f)), 120, 0, 30},
        {mixed, 120, 0, TextLayout::kUnlimited},
        {icons, 50, 0, TextLayout::kUnlimited},
        {AttributedString("\n", withFont(f)), 120, 0, TextLayout::kUnlimited},
        {AttributedString(), 120, 0, TextLayout::kUnlimited},
    };
    // The second round measures texts already measured in the first, so reused lines have to give
    // the same answer as fresh ones.
    for (int round = 0; round < 2; ++round) {
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(::testing::Message() << "case " << i << ", round " << round);
            const Case& c = cases[i];
            const Size laid = TextLayout(c.text, c.width, c.maxLines, c.maxHeight).size();
            EXPECT_EQ(gfx::measureText(c.text, c.width, c.maxLines, c.maxHeight), laid);
        }
    }
    // A text that shares a paragraph with a measured one still wraps at its own width.
    AttributedString first(lines, withFont(f));
    // The paragraphs were measured above at other widths such as 290 and 120, so a result carried
    // over from one of those would fail here.
    EXPECT_EQ(first.boundingSize(80), TextLayout(first, 80).size());
    EXPECT_GT(first.boundingSize(80).height, first.boundingSize(290).height);
}

TEST(TextMeasure, CharacterIndexCountsUtf16Units) {
    // The emoji takes two UTF-16 units, so "run" starts at index 3.
    AttributedString text("\xF0\x9F\x8F\x83 run", withFont(neue(20)));
    TextLayout layout(text);
    // Three units past the space lands inside the "r" and not on its edge. Counting UTF-8 bytes
    // would give index 5 and counting code points 2, so 3 tells the schemes apart.
    const double runX = gfx::measure("\xF0\x9F\x8F\x83 ", neue(20)).width + 3;
    auto index = layout.characterIndexAt({runX, 10});
    ASSERT_TRUE(index);
    EXPECT_EQ(*index, 3u);
    // The text is a single line, so a point at y 500 lies below it and yields no index.
    EXPECT_FALSE(layout.characterIndexAt({5, 500}));
}

TEST(TextMeasure, AlignmentPositionsLinesWithinTheWidth) {
    ParagraphStyle centre;
    centre.alignment = gfx::TextAlignment::Center;
    TextLayout layout(AttributedString("Rest", withFont(neue(17), centre)), 200);
    auto lines = layout.lineRects();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NEAR(lines[0].midX(), 100, 1);
}

TEST(TextMeasure, ScriptsTheStandInFontsLackFallBackToInstalledFonts) {
    struct Case {
        const char* what;
        const char* text;
    } cases[] = {
        {"latin", "Plank"},
        {"japanese", "腕立て伏せ 三十回"},
        {"cyrillic", "Отжимания"},
        {"emoji", "Nice shot \xF0\x9F\x92\xAA\xF0\x9F\x94\xA5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TextLayout layout(AttributedString(c.text, withFont(neue(17))), 300, 0);
        EXPECT_EQ(layout.unknownGlyphCount(), 0) << "drawn as boxes";
        // A layout that produced nothing would also report no unknown glyphs, so the width must be
        // above zero.
        EXPECT_GT(layout.size().width, 0);
    }
}
