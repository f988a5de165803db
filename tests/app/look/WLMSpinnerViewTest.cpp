/*
 * Tests a ring-shaped progress spinner by reading its layer values and by sampling pixels of a
 * rendered 100 by 100 view. Progress decides how much of a full circle is stroked, clockwise from
 * the top, while layout works out the circle's centre and radius from the view size and the ring
 * thickness. An optional image fills the inside of the ring through a mask, and a caller may
 * supply a second layer that shows the whole track under the arc. Animated changes are finished by
 * advancing the main run loop.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "app/look/WLMSpinnerView.h"
#include "platform/base/RunLoop.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Renderer.h"

namespace {

// Pure red is easy to tell from the images and the grey track used below.
constexpr gfx::Color kRing{1, 0, 0, 1};

std::shared_ptr<WLMSpinnerView> spinner() {
    auto v = std::make_shared<WLMSpinnerView>(gfx::Rect{0, 0, 100, 100});
    v->setColor(kRing);
    return v;
}

// The rendered pixel on the ring's centre line at `degrees` clockwise from 12 o'clock.
gfx::Color ringPixel(const gfx::Image& image, double degrees, double radius = 47) {
    const double a = degrees * M_PI / 180;
    return image.pixel(int(std::floor(50 + radius * std::sin(a))),
                       int(std::floor(50 - radius * std::cos(a))));
}

}  // namespace

TEST(WLMSpinnerView, StartsEmptyWithTheDefaultLook) {
    WLMSpinnerView v({0, 0, 100, 100});
    EXPECT_EQ(v.progress(), 0);
    EXPECT_EQ(v.wellThickness(), 6);
    EXPECT_EQ(v.color(), gfx::Color(0.2, 0.5, 0.8, 1));
    EXPECT_FALSE(v.bIsUseDash());
    EXPECT_EQ(v.image(), nullptr);
    // The track layer stays null until a caller provides one, whereas the arc's layer exists from
    // the start.
    EXPECT_EQ(v.wellLayer(), nullptr);
    ASSERT_TRUE(v.spinLayer());
    EXPECT_EQ(v.spinLayer()->strokeColor, v.color());
    EXPECT_EQ(v.spinLayer()->lineWidth, 6);
    EXPECT_EQ(v.backgroundColor(), gfx::Color::clear());
}

TEST(WLMSpinnerView, HalfProgressDrawsTheRightHalfClockwiseFromTheTop) {
    auto v = spinner();
    v->setProgress(0.5);
    auto image = ui::Renderer::render(v, 1);
    ASSERT_TRUE(image);
    // The samples stay five degrees away from both ends of the arc, where smoothed edges would
    // give partly covered pixels.
    for (double deg : {5.0, 45.0, 90.0, 135.0, 175.0}) {
        SCOPED_TRACE(deg);
        EXPECT_TRUE(ringPixel(*image, deg).isClose(kRing, 2.0 / 255));
    }
    for (double deg : {185.0, 225.0, 270.0, 315.0, 355.0}) {
        SCOPED_TRACE(deg);
        EXPECT_LT(ringPixel(*image, deg).a(), 0.1);
    }
    // Nothing inside or outside the ring.
    EXPECT_LT(image->pixel(50, 50).a(), 0.1);
    // The ring covers radii 44 to 50, so a sample at 40 lies just inside it.
    EXPECT_LT(ringPixel(*image, 90, 40).a(), 0.1);
}

TEST(WLMSpinnerView, QuarterAndFullRings) {
    auto v = spinner();
    v->setProgress(0.25);
    auto quarter = ui::Renderer::render(v, 1);
    // A quarter ends at 90 degrees; the samples at 80 and 100 sit on either side of that end.
    EXPECT_TRUE(ringPixel(*quarter, 80).isClose(kRing, 2.0 / 255));
    EXPECT_LT(ringPixel(*quarter, 100).a(), 0.1);
    v->setProgress(1);
    auto full = ui::Renderer::render(v, 1);
    for (double deg = 0; deg < 360; deg += 30) {
        SCOPED_TRACE(deg);
        // The extra degree keeps the first sample off the seam at the top, where the arc starts
        // and ends.
        EXPECT_TRUE(ringPixel(*full, deg + 1).isClose(kRing, 2.0 / 255));
    }
    // Values past the ends are kept but drawn as empty and full.
    v->setProgress(-0.5);
    EXPECT_EQ(v->progress(), -0.5);
    EXPECT_LT(ringPixel(*ui::Renderer::render(v, 1), 90).a(), 0.1);
}

TEST(WLMSpinnerView, AnimatedProgressTakesTimeByTheDistance) {
    struct Case {
        double from, to, seconds;
    };
    // The duration in seconds equals the distance travelled, with a minimum of 0.2. From 1 to 0.25
    // takes 0.75, while 0.1 to 0.2 is raised to 0.2. Even a move of no distance runs an animation
    // of that minimum length.
    const Case cases[] = {{0.1, 0.2, 0.2}, {0, 1, 1}, {1, 0.25, 0.75}, {0.5, 0.5, 0.2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.from << " -> " << c.to);
        auto v = spinner();
        v->setProgress(c.from);
        EXPECT_EQ(v->spinLayer()->animationDuration, 0);
        v->setProgress(c.to, true);
        EXPECT_DOUBLE_EQ(v->spinLayer()->animationDuration, c.seconds);
        // The layer holds the target value at once, so code that reads it during the animation
        // does not see a value in between.
        EXPECT_EQ(v->spinLayer()->strokeEnd, c.to);
        EXPECT_GT(ui::View::runningAnimationCount(), 0);
        // Lets the animation finish within its own row, because the count of running animations is
        // shared by all views.
        base::RunLoop::main().advance(c.seconds);
        EXPECT_EQ(ui::View::runningAnimationCount(), 0);
    }
}

TEST(WLMSpinnerView, LayoutPlacesArcAndImageMask) {
    auto v = spinner();
    v->layoutIfNeeded();
    EXPECT_EQ(v->radius(), 47);
    auto spin = v->spinLayer();
    EXPECT_EQ(spin->center, (gfx::Point{50, 50}));
    EXPECT_EQ(spin->radius, 47);
    EXPECT_EQ(spin->startAngle, -M_PI_2);
    // The path is a full turn from the top, -90 to 270 degrees; progress selects a part of it and
    // leaves the angles alone.
    EXPECT_EQ(spin->endAngle, 3 * M_PI_2);
    ASSERT_TRUE(v->maskLayer()->contents);
    EXPECT_EQ(v->maskLayer()->contents->size(), (gfx::Size{100, 100}));

    // The image shows inside a circle of radius 44 only.
    v->setImage(gfx::Image::filled(gfx::Color::green(), {100, 100}));
    auto image = ui::Renderer::render(v, 1);
    EXPECT_EQ(image->pixel(50, 50), gfx::Color::green());
    EXPECT_EQ(image->pixel(50, 50 - 42), gfx::Color::green());
    // Radius 46 lies on the ring, beyond the image circle of 47 - 3 = 44. It is empty here because
    // progress is still 0 and no arc is drawn.
    EXPECT_LT(image->pixel(50, 50 - 46).a(), 0.1);
    EXPECT_LT(image->pixel(2, 2).a(), 0.1);

    // A new thickness changes the line at once and the radius at the next layout.
    v->setWellThickness(10);
    EXPECT_EQ(spin->lineWidth, 10);
    EXPECT_EQ(spin->radius, 47);
    // Layout is requested by hand so that the new radius is computed: (100 - 10) / 2 = 45.
    v->setNeedsLayout();
    v->layoutIfNeeded();
    EXPECT_EQ(spin->radius, 45);
}

TEST(WLMSpinnerView, ImageIsAnEqualCopy) {
    auto v = spinner();
    auto picture = gfx::Image::filled(gfx::Color::blue(), {4, 4});
    v->setImage(picture);
    auto back = v->image();
    ASSERT_TRUE(back);
    // The pointers differ while the pixels match, so callers must not identify the image by
    // pointer.
    EXPECT_NE(back, picture);
    EXPECT_EQ(back->rgba(), picture->rgba());
    v->setImage(nullptr);
    EXPECT_EQ(v->image(), nullptr);
}

TEST(WLMSpinnerView, DashOnlyEverTurnsOn) {
    auto v = spinner();
    v->setBIsUseDash(true);
    EXPECT_EQ(v->spinLayer()->lineDashPattern, (std::vector<double>{15, 1}));
    // Switching off changes the flag but leaves the pattern on the layer, so the flag does not
    // tell how the ring is drawn.
    v->setBIsUseDash(false);
    EXPECT_FALSE(v->bIsUseDash());
    EXPECT_EQ(v->spinLayer()->lineDashPattern, (std::vector<double>{15, 1}));
}

TEST(WLMSpinnerView, ACallersWellLayerFollowsTheArc) {
    auto v = spinner();
    auto well = std::make_shared<WLMSpinnerShapeLayer>();
    well->strokeColor = gfx::Color::gray();
    v->setWellLayer(well);
    // The thickness is the one already in use, set again with the track attached; the track should
    // then match the arc in both width and radius.
    v->setWellThickness(6);
    v->layoutIfNeeded();
    EXPECT_EQ(well->radius, 47);
    EXPECT_EQ(well->lineWidth, 6);
    v->setProgress(0.25);
    auto image = ui::Renderer::render(v, 1);
    // At 200 degrees the arc has ended and the track shows, while at 45 degrees the arc covers it,
    // so the track must be drawn underneath.
    EXPECT_TRUE(ringPixel(*image, 200).isClose(gfx::Color::gray(), 2.0 / 255));
    EXPECT_TRUE(ringPixel(*image, 45).isClose(kRing, 2.0 / 255));
}
