/*
 * Tests a progress bar that keeps its coloured fill at full size and shows progress by moving an
 * empty part that lies over it. Bars come in two forms, a solid fill and a gradient with an
 * optional border, and the tests build them by layout file, constructor or factory. Most checks
 * set a progress value and read the frame of the empty part, which begins where the filled share
 * ends. Colours are checked on the views and, for the gradient, on rendered pixels too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "app/look/PJProgressView.h"
#include "app/look/PJProgressViewGradient.h"
#include "app/look/UIColorCustomColor.h"
#include "platform/gfx/Image.h"
#include "platform/ui/LayoutLoader.h"
#include "platform/ui/Renderer.h"

namespace {

gfx::Rect whiteFrame(const PJProgressView& bar) {
    return bar.whiteView()->frame();
}

// A bar as the achievement cell gets it: made by a layout file, then configured.
std::shared_ptr<PJProgressView> configuredBar(double width = 200, double height = 10) {
    // Registration has to come first, because the loader creates the bar from its class name.
    PJProgressView::registerClass();
    auto loaded = ui::LayoutLoader::loadFromString(
        R"({"class": "PJProgressView", "frame": [0, 0, 1, 1]})", "Bar", nullptr);
    // A fatal ASSERT needs a function that returns void, so this helper can only use EXPECT.
    EXPECT_TRUE(loaded.ok());
    auto bar = std::dynamic_pointer_cast<PJProgressView>(*loaded);
    // The real size is set before configure(), which creates the inner views; the frame from the
    // layout text is just 1 by 1.
    bar->setFrame({0, 0, width, height});
    EXPECT_TRUE(bar->subviews().empty());
    bar->configure();
    return bar;
}

// Compares red, green and blue and leaves alpha out. The default tolerance of 0.02 is about five
// steps of an 8-bit channel.
bool near(gfx::Color a, gfx::Color b, double tolerance = 0.02) {
    return std::abs(a.r() - b.r()) < tolerance && std::abs(a.g() - b.g()) < tolerance &&
           std::abs(a.b() - b.b()) < tolerance;
}

}  // namespace

TEST(ProgressBar, ConfiguredBarIsAllEmptyPart) {
    auto bar = configuredBar();
    ASSERT_EQ(bar->subviews().size(), 2u);
    // Order matters: later subviews are drawn on top, so the empty part has to come after the fill
    // to cover it.
    EXPECT_EQ(bar->subviews()[0], bar->gradView());
    EXPECT_EQ(bar->subviews()[1], bar->whiteView());
    EXPECT_EQ(whiteFrame(*bar), (gfx::Rect{0, 0, 200, 10}));
    EXPECT_EQ(bar->whiteView()->backgroundColor(), UIColorCustomColor::colorWithHex("#f0f0f2"));
    EXPECT_EQ(bar->gradView()->backgroundColor(), gfx::Color::orange());
    EXPECT_FALSE(bar->firstTimeProgressValueIsSet());
    EXPECT_FLOAT_EQ(bar->progressAnimationDuration(), 0.2f);
}

TEST(ProgressBar, ProgressIsClampedAndMovesTheEmptyPart) {
    struct Case {
        float set;
        float stored;
        gfx::Rect white;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // On a bar 200 wide, progress 0.25 puts the empty part at 200 * 0.25 = 50 and leaves it 150
    // wide. Values outside 0 to 1 go to the nearer end, and a NaN counts as 0 so that it cannot
    // reach the frame. One bar serves all rows, so the NaN row starts from a full bar and shows
    // that the old value is not simply kept.
    const std::vector<Case> cases = {
        {0.5f, 0.5f, {100, 0, 100, 10}},  {1.0f, 1.0f, {200, 0, 0, 10}},
        {0.25f, 0.25f, {50, 0, 150, 10}}, {-3, 0, {0, 0, 200, 10}},
        {7, 1, {200, 0, 0, 10}},          {nan, 0, {0, 0, 200, 10}},
    };
    auto bar = configuredBar();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        bar->setProgress(c.set);
        EXPECT_FLOAT_EQ(bar->progress(), c.stored);
        EXPECT_EQ(whiteFrame(*bar), c.white);
    }
}

TEST(ProgressBar, ColourAndEmptyPartOpacity) {
    auto bar = configuredBar();
    bar->setProgressColor(UIColorCustomColor::myBlueColor());
    EXPECT_EQ(bar->gradView()->backgroundColor(), UIColorCustomColor::myBlueColor());
    bar->setEmptyPartAlpha(0.4f);
    // The expected value is a float widened to double, since 0.4f and 0.4 differ as doubles.
    EXPECT_DOUBLE_EQ(bar->whiteView()->alpha(), double(0.4f));
}

TEST(ProgressBar, CodeBuiltSolidBarHasTheHeaderColouredEmptyPart) {
    // The constructor that takes a frame builds the inner views itself, so configure() is not
    // called. Its empty part has another colour than the one configure() gives.
    PJProgressView bar({0, 0, 120, 8});
    ASSERT_TRUE(bar.whiteView());
    EXPECT_EQ(bar.whiteView()->backgroundColor(), UIColorCustomColor::achivementHeaderColor());
    EXPECT_EQ(bar.gradView()->frame(), (gfx::Rect{0, 0, 120, 8}));
}

TEST(ProgressBar, ConfiguringTwiceStacksANewPairOnTop) {
    auto bar = configuredBar();
    auto firstWhite = bar->whiteView();
    bar->setProgress(0.5f);
    // A second call does not remove the first pair. The accessors move on to the new views, and
    // later progress changes should be read from those.
    bar->configure();
    ASSERT_EQ(bar->subviews().size(), 4u);
    EXPECT_EQ(bar->subviews()[1], firstWhite);
    EXPECT_EQ(bar->subviews()[3], bar->whiteView());
    EXPECT_EQ(bar->subviews()[2], bar->gradView());
    EXPECT_EQ(whiteFrame(*bar), (gfx::Rect{100, 0, 100, 10}));  // progress is kept
}

TEST(ProgressBar, GradientFormWithBorderAndDirection) {
    // The last two arguments ask for a border and for the vertical direction; leaving out the
    // colours selects the default gradient.
    auto vertical = PJProgressView::create({0, 0, 20, 102}, std::nullopt, true, true);
    vertical->setProgress(0.25f);
    // The border takes one point on each side, so 20 by 102 leaves 18 by 100. At 0.25 the empty
    // part keeps 75 of the 100 points and stays at the top, which means a vertical bar fills from
    // the bottom up.
    EXPECT_EQ(whiteFrame(*vertical), (gfx::Rect{1, 1, 18, 75}));
    ASSERT_TRUE(vertical->borderView());
    EXPECT_EQ(vertical->gradientView()->frame(), (gfx::Rect{1, 1, 18, 100}));
    EXPECT_EQ(vertical->subviews().size(), 3u);

    auto horizontal = PJProgressView::create({0, 0, 101, 12}, std::nullopt, true, false);
    horizontal->setProgress(0.5f);
    // Inside the border: from one point in, the empty part ends one point short of the right edge.
    EXPECT_EQ(whiteFrame(*horizontal), (gfx::Rect{51, 1, 49, 10}));
    horizontal->setOutsideBorderColor(gfx::Color::blue());
    EXPECT_EQ(horizontal->borderView()->backgroundColor(), gfx::Color::blue());

    auto plain = PJProgressView::create({0, 0, 100, 10}, std::nullopt, false, false);
    EXPECT_FALSE(plain->borderView());
    EXPECT_EQ(plain->subviews().size(), 2u);
    EXPECT_EQ(plain->whiteView()->backgroundColor(), gfx::Color::lightGray());
}

TEST(ProgressBar, GradientColoursDefaultAndNamedGreys) {
    auto bar = PJProgressView::create({0, 0, 100, 10}, std::nullopt, false, false);
    EXPECT_EQ(bar->gradientColors(),
              (std::vector<gfx::Color>{gfx::Color::rgba(1, 0, 0, 1), gfx::Color::rgba(1, 0.8, 0, 1),
                                       gfx::Color::rgba(0, 0.8, 0, 1)}));
    auto greys = PJProgressView::create(
        {0, 0, 100, 10}, std::vector<gfx::Color>{gfx::Color::darkGray(), gfx::Color::blue()}, false,
        false);
    // A named grey must come back as a colour with three equal channels, while blue passes through
    // unchanged.
    EXPECT_EQ(greys->gradientColors()[0], gfx::Color::rgba(0.333, 0.333, 0.333, 1));
    EXPECT_EQ(greys->gradientColors()[1], gfx::Color::blue());
    EXPECT_EQ(greys->gradientView()->gradientColors(), greys->gradientColors());

    // The gradient form has no solid fill to colour.
    bar->setProgressColor(gfx::Color::blue());
    EXPECT_FALSE(bar->gradView());
}

TEST(ProgressBar, GradientDrawsLeftToRightAndOneColourFlat) {
    auto bar = PJProgressView::create({0, 0, 100, 10}, std::nullopt, false, false);
    // Full progress shrinks the empty part to nothing, so the rendered pixels show the gradient
    // alone.
    bar->setProgress(1);
    auto image = ui::Renderer::render(bar, 1);
    ASSERT_TRUE(image);
    // One pixel in from the end the gradient has already moved slightly towards its next colour,
    // hence a wider tolerance than the default.
    EXPECT_TRUE(near(image->pixel(1, 5), gfx::Color::rgba(1, 0, 0, 1), 0.05));
    EXPECT_TRUE(near(image->pixel(98, 5), gfx::Color::rgba(0, 0.8, 0, 1), 0.05));

    auto flat = PJProgressView::create({0, 0, 100, 10}, std::vector<gfx::Color>{gfx::Color::blue()},
                                       false, false);
    flat->setProgress(1);
    // A single colour leaves nothing to blend, so it is set as the view's plain background.
    EXPECT_EQ(flat->gradientView()->backgroundColor(), gfx::Color::blue());
    auto flatImage = ui::Renderer::render(flat, 1);
    ASSERT_TRUE(flatImage);
    EXPECT_TRUE(near(flatImage->pixel(1, 5), gfx::Color::blue()));
    EXPECT_TRUE(near(flatImage->pixel(98, 5), gfx::Color::blue()));
}

TEST(ProgressBar, UnusualBoundsStaySound) {
    auto bar = configuredBar();
    // Both bounds are set before the progress, because the value is clamped to the bounds in
    // force; with the usual maximum of 1, 15 would be cut down.
    bar->setMinimumValue(10);
    bar->setMaximumValue(20);
    // The filled share is (15 - 10) / (20 - 10) = 0.5, so the empty part starts at 100 of 200.
    bar->setProgress(15);  // measured from the minimum
    EXPECT_EQ(whiteFrame(*bar), (gfx::Rect{100, 0, 100, 10}));
    // Minimum and maximum are now equal, so the share would be 0 / 0. It has to be treated as 0 to
    // keep NaN out of the frame.
    bar->setMaximumValue(10);  // no range at all: nothing is shown filled
    bar->setProgress(10);
    EXPECT_EQ(whiteFrame(*bar), (gfx::Rect{0, 0, 200, 10}));
    // A bar from a layout file that was never configured ignores progress.
    PJProgressView bare;
    // The value is stored even though there are no inner views to move, so the setter has to cope
    // with their absence.
    bare.setProgress(0.5f);
    EXPECT_FLOAT_EQ(bare.progress(), 0.5f);
    EXPECT_FALSE(bare.whiteView());
}
