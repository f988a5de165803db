/*
 * Checks the app's colour palette and font accessors against fixed expected values. The palette
 * tests turn colours back into 0 to 255 channels through one shared helper, which also insists on
 * full opacity, while the test for translucent colours compares the raw channel values itself. The
 * font tests call the accessors through a table of function objects and compare the typeface name
 * and point size of what comes back. The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/look/UIColorCustomColor.h"
#include "app/look/UIFontMyFont.h"

namespace {

using C = UIColorCustomColor;

// Channels are stored as fractions, so they are scaled by 255 before comparing: 253 is held as
// 253/255. The tiny tolerance absorbs the rounding of that division and multiplication, yet is far
// too small to hide a channel that is off by one. Alpha must be exactly 1, so this helper suits
// opaque colours alone. The text in what names the failing row, since the tables run in a loop.
void expectChannels(const gfx::Color& c, int r, int g, int b, const std::string& what) {
    EXPECT_NEAR(c.r() * 255, r, 1e-9) << what;
    EXPECT_NEAR(c.g() * 255, g, 1e-9) << what;
    EXPECT_NEAR(c.b() * 255, b, 1e-9) << what;
    EXPECT_EQ(c.a(), 1) << what;
}

}  // namespace

TEST(Palette, NamedColoursHaveTheirChannels) {
    struct Case {
        const char* name;
        // Holds the accessor itself rather than a finished colour, so the palette is called inside
        // the loop.
        std::function<gfx::Color()> colour;
        int r, g, b;
    };
    const Case cases[] = {
        {"topViewColor", C::topViewColor, 253, 113, 102},
        {"myGreenColor", C::myGreenColor, 149, 221, 117},
        {"myOrangeColor", C::myOrangeColor, 255, 211, 108},
        {"myBlueColor", C::myBlueColor, 65, 217, 235},
        {"textRedColor", C::textRedColor, 253, 113, 102},
        {"baseExercisesCurrentCategoryColor", C::baseExercisesCurrentCategoryColor, 233, 233, 236},
        {"baseExercisesSelectCategoryColor", C::baseExercisesSelectCategoryColor, 246, 244, 243},
        {"startButtonColor", C::startButtonColor, 206, 196, 188},
        {"placeHolderSupportColor", C::placeHolderSupportColor, 204, 196, 187},
        {"textLikeBlackColor", C::textLikeBlackColor, 103, 106, 128},
        {"textLessonTimeColor", C::textLessonTimeColor, 165, 160, 162},
        {"createIndividualTextColor", C::createIndividualTextColor, 95, 87, 88},
        {"readyWorkCellDescriptionColor", C::readyWorkCellDescriptionColor, 122, 117, 117},
        {"tableCellSeparatorColor", C::tableCellSeparatorColor, 233, 233, 236},
        {"achivementHeaderColor", C::achivementHeaderColor, 249, 249, 250},
    };
    for (const auto& c : cases) expectChannels(c.colour(), c.r, c.g, c.b, c.name);
    // These pairs are separate accessors that share one value; changing one colour without the
    // other fails here as well as in the table.
    EXPECT_EQ(C::textRedColor(), C::topViewColor());
    EXPECT_EQ(C::tableCellSeparatorColor(), C::baseExercisesCurrentCategoryColor());
}

TEST(Palette, HexStringsAreReadPairByPair) {
    struct Case {
        const char* hex;
        int r, g, b;
    };
    // Two hex digits make one channel: FD is 15 * 16 + 13 = 253, and case makes no difference. A
    // bad pair does not spoil its neighbours: in #12zz56 the outer pairs still give 18 and 86.
    const Case cases[] = {
        {"#FD7166", 253, 113, 102}, {"#fd7166", 253, 113, 102},
        {"#169371", 22, 147, 113},  {"#12zz56", 18, 0, 86},  // no leading digit: 0
        {"#1z2y3x", 1, 2, 3},  // second character not a digit: the first alone
        {"#000000", 0, 0, 0},       {"#ffffff", 255, 255, 255},
    };
    for (const auto& c : cases) expectChannels(C::colorWithHex(c.hex), c.r, c.g, c.b, c.hex);
}

TEST(Palette, MalformedHexGivesOpaqueBlackWithoutReadingPastTheEnd) {
    // A valid string has a # followed by exactly six digits. The list breaks that rule from both
    // sides: too short, too long, no # at all, and seven characters with the wrong first one. The
    // result is black with alpha 1, not a transparent colour.
    for (const char* bad : {"", "#", "fd7166", "#fd716", "#fd71667", "xfd7166"}) {
        expectChannels(C::colorWithHex(bad), 0, 0, 0, bad);
    }
}

TEST(Palette, EightBitChannelsAreNotClampedAndKeepAlpha) {
    // Channels are divided by 255 and kept even outside 0 to 1: 510 gives 2, -255 gives -1 and 51
    // gives 0.2. Alpha is passed on as a fraction and is not divided.
    auto c = C::colorWith8BitRed(510, -255, 51, 0.25);
    EXPECT_DOUBLE_EQ(c.r(), 2.0);
    EXPECT_DOUBLE_EQ(c.g(), -1.0);
    EXPECT_DOUBLE_EQ(c.b(), 0.2);
    EXPECT_DOUBLE_EQ(c.a(), 0.25);
}

TEST(Fonts, EveryAccessorNamesItsTypefaceAtTheSize) {
    using F = UIFontMyFont;
    struct Case {
        std::function<F::Font(double)> font;
        const char* name;
    };
    const Case cases[] = {
        {F::iconsFont, "Dorvex-Regular"},
        {F::HelveticaNeue, "HelveticaNeue"},
        {F::HelveticaNeueBold, "HelveticaNeue-Bold"},
        {F::HelveticaNeueBoldItalic, "HelveticaNeue-BoldItalic"},
        {F::HelveticaNeueCondensedBlack, "HelveticaNeue-CondensedBlack"},
        {F::HelveticaNeueCondensedBold, "HelveticaNeue-CondensedBold"},
        {F::HelveticaNeueItalic, "HelveticaNeue-Italic"},
        {F::HelveticaNeueLight, "HelveticaNeue-Light"},
        {F::HelveticaNeueLightItalic, "HelveticaNeue-LightItalic"},
        {F::HelveticaNeueMedium, "HelveticaNeue-Medium"},
        {F::HelveticaNeueUltraLight, "HelveticaNeue-UltraLight"},
        {F::HelveticaNeueUltraLightItalic, "HelveticaNeue-UltraLightItalic"},
        {F::ItalicSize, "CenturyGothic-Italic"},
        {F::BoldSize, "CenturyGothic-Bold"},
        {F::Size, "CenturyGothic"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // 17.5 has an exact binary form, so the size can be compared with plain equality, and a
        // size rounded to whole points would show up.
        auto f = c.font(17.5);
        // The font is dereferenced next, so a missing typeface has to end the test here; the trace
        // tells which row it was.
        ASSERT_TRUE(f);
        EXPECT_EQ(f->fontName(), c.name);
        EXPECT_EQ(f->pointSize(), 17.5);
    }
    EXPECT_TRUE(F::iconsFont(30)->isIconFont());
}

TEST(Fonts, AlertFontsAreCenturyGothicBold) {
    auto button = UIFontMyFont::AlertButton();
    auto text = UIFontMyFont::AlertText();
    ASSERT_TRUE(button && text);
    EXPECT_EQ(button->fontName(), "CenturyGothic-Bold");
    EXPECT_EQ(button->pointSize(), 13);
    EXPECT_EQ(text->fontName(), "CenturyGothic-Bold");
    EXPECT_EQ(text->pointSize(), 14);
}
