#include <gtest/gtest.h>

#include <memory>

#include "platform/base/RunLoop.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/View.h"

namespace ui {
namespace {

void passTime(double seconds) {
    base::RunLoop::main().advance(seconds);
}

// The platform's timing curves at a quarter, half and three quarters of the time.
TEST(AnimationCurves, ProgressAlongEachCurve) {
    struct Case {
        const char* name;
        AnimationCurve curve;
        double quarter, half, threeQuarters;
    } cases[] = {
        {"linear", AnimationCurve::Linear, 0.25, 0.5, 0.75},
        {"ease-in", AnimationCurve::EaseIn, 0.0935, 0.3154, 0.6219},
        {"ease-out", AnimationCurve::EaseOut, 0.3781, 0.6846, 0.9065},
        {"ease-in-out", AnimationCurve::EaseInOut, 0.1292, 0.5, 0.8708},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(View::curveProgress(c.curve, 0), 0);
        EXPECT_NEAR(View::curveProgress(c.curve, 0.25), c.quarter, 1e-3);
        EXPECT_NEAR(View::curveProgress(c.curve, 0.5), c.half, 1e-3);
        EXPECT_NEAR(View::curveProgress(c.curve, 0.75), c.threeQuarters, 1e-3);
        EXPECT_DOUBLE_EQ(View::curveProgress(c.curve, 1), 1);
    }
}

// The values set are the end state at once; what is drawn goes there along the curve.
TEST(AnimationCurves, ViewsAreDrawnOnTheirWayAlongTheCurve) {
    auto view = std::make_shared<View>(gfx::Rect{0, 0, 10, 10});
    view->setAlpha(0);
    bool done = false;
    View::animate(
        1.0, AnimationCurve::EaseOut,
        [&] {
            view->setAlpha(1);
            view->setTransform(gfx::AffineTransform::makeTranslation(0, -100));
        },
        [&](bool) { done = true; });
    EXPECT_DOUBLE_EQ(view->alpha(), 1);
    EXPECT_DOUBLE_EQ(view->presentationAlpha(), 0);
    passTime(0.5);
    EXPECT_NEAR(view->presentationAlpha(), 0.6846, 1e-3);
    EXPECT_NEAR(view->presentationTransform().ty, -68.46, 0.1);
    EXPECT_FALSE(done);
    passTime(0.5);
    EXPECT_TRUE(done);
    EXPECT_DOUBLE_EQ(view->presentationAlpha(), 1);
    EXPECT_EQ(view->presentationTransform().ty, -100);

    // A change outside an animation shows at once, even over a running one.
    View::animate(1.0, AnimationCurve::Linear, [&] { view->setAlpha(0); });
    passTime(0.25);
    EXPECT_NEAR(view->presentationAlpha(), 0.75, 1e-6);
    view->setAlpha(0.5);
    EXPECT_DOUBLE_EQ(view->presentationAlpha(), 0.5);
    passTime(1);
}

// A new animation starts from where the running one has brought the view; a delayed one waits.
TEST(AnimationCurves, AnimationsStartFromWhatIsShownAndAfterTheirDelay) {
    auto view = std::make_shared<View>(gfx::Rect{0, 0, 10, 10});
    View::animate(1.0, AnimationCurve::Linear, [&] { view->setAlpha(0); });
    passTime(0.5);
    View::animate(1.0, AnimationCurve::Linear, [&] { view->setAlpha(1); });
    EXPECT_NEAR(view->presentationAlpha(), 0.5, 1e-6);
    passTime(0.5);
    EXPECT_NEAR(view->presentationAlpha(), 0.75, 1e-6);
    passTime(1);

    View::animate(
        1.0, [&] { view->setAlpha(0); }, {}, 2.0, AnimationCurve::Linear);
    passTime(1.0);
    EXPECT_DOUBLE_EQ(view->presentationAlpha(), 1) << "not begun";
    passTime(1.5);
    EXPECT_NEAR(view->presentationAlpha(), 0.5, 1e-6);
    passTime(1);
    EXPECT_DOUBLE_EQ(view->presentationAlpha(), 0);
}

// A screen drawn during a fade shows the view part way.
TEST(AnimationCurves, TheRendererDrawsWhatIsShown) {
    auto root = std::make_shared<View>(gfx::Rect{0, 0, 4, 4});
    root->setBackgroundColor(gfx::Color::black());
    auto square = std::make_shared<View>(gfx::Rect{0, 0, 4, 4});
    square->setBackgroundColor(gfx::Color::white());
    square->setAlpha(0);
    root->addSubview(square);
    View::animate(1.0, AnimationCurve::Linear, [&] { square->setAlpha(1); });
    passTime(0.5);
    EXPECT_NEAR(Renderer::render(root, 1)->pixel(2, 2).r(), 0.5, 0.02);
    passTime(0.5);
    EXPECT_NEAR(Renderer::render(root, 1)->pixel(2, 2).r(), 1.0, 0.02);
}

}  // namespace
}  // namespace ui
