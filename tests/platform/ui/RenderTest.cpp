/*
 * Draws a small fixed screen off-screen and checks the result in three ways: single pixels at
 * known places, the mean difference from a stored PNG, and a text description of the view tree.
 * sampleScreen builds a new tree for each call, so the tests share no views. The last test covers
 * a missing image and a view with no size.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "UiTestSupport.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"

using namespace ui;

namespace {

// The frames and colours are tied to the pixel positions, the description strings and the stored
// reference below, so a change here means changing those too.
std::shared_ptr<View> sampleScreen() {
    auto root = std::make_shared<View>(gfx::Rect{0, 0, 160, 120});
    root->setBackgroundColor(gfx::Color::white());
    auto label = std::make_shared<Label>(gfx::Rect{10, 10, 140, 20});
    label->setText("Plank 30 s");
    label->setFont(gfx::Font::boldSystemFont(14));
    label->setOutletName("titleLabel");
    root->addSubview(label);
    auto image = std::make_shared<ImageView>(gfx::Rect{10, 40, 40, 40});
    image->setImage(gfx::Image::filled(gfx::Color::red(), {20, 10}));
    image->setContentMode(ContentMode::ScaleAspectFit);
    root->addSubview(image);
    auto button = Button::create(Button::Type::Custom, {70, 50, 80, 30});
    button->setBackgroundColor(gfx::Color::blue());
    button->setTitle("Start");
    button->setCornerRadius(6);
    root->addSubview(button);
    // This label lies inside the root's bounds, so only its hidden flag can keep "secret" out of
    // the description.
    auto hidden = std::make_shared<Label>(gfx::Rect{0, 100, 100, 20});
    hidden->setText("secret");
    hidden->setHidden(true);
    root->addSubview(hidden);
    return root;
}

// Averages the absolute difference over all channel bytes: if one byte in four is off by 4, the
// result is 1. Images of different sizes give 1e9, which fails any sensible limit and avoids
// reading past the shorter buffer.
double meanDifference(const gfx::Image& a, const gfx::Image& b) {
    if (a.pixelWidth() != b.pixelWidth() || a.pixelHeight() != b.pixelHeight()) return 1e9;
    auto pa = a.rgba(), pb = b.rgba();
    double sum = 0;
    for (std::size_t i = 0; i < pa.size(); ++i) sum += std::abs(int(pa[i]) - int(pb[i]));
    return sum / double(pa.size());
}

}  // namespace

TEST(Render, DrawsViewsWhereTheirFramesSay) {
    // At scale 1 a pixel position equals a view position, so the frames can be used directly in
    // the checks. At scale 2 the width of 160 becomes 320.
    auto image = Renderer::render(sampleScreen(), 1);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 160);
    EXPECT_TRUE(image->pixel(5, 5).isClose(gfx::Color::white()));
    // Aspect fit: a 2:1 red image in a 40x40 view is 40x20, centred vertically (50...70).
    EXPECT_TRUE(image->pixel(30, 60).isClose(gfx::Color::red()));
    // This point is within the image view, which starts at y 40, but above the fitted image, which
    // starts at 50, so the root's white shows through.
    EXPECT_TRUE(image->pixel(30, 45).isClose(gfx::Color::white()));
    // The button's background, away from its title and corners.
    EXPECT_TRUE(image->pixel(75, 77).isClose(gfx::Color::blue()));
    // The very corner of the button's frame is cut away by the radius of 6. The wider tolerance
    // allows for blending along the curve.
    EXPECT_TRUE(image->pixel(70, 50).isClose(gfx::Color::white(), 0.2)) << "rounded corner";
    // Some dark text pixels in the label's frame.
    int dark = 0;
    for (int y = 10; y < 30; ++y) {
        for (int x = 10; x < 150; ++x) dark += image->pixel(x, y).r() < 0.5;
    }
    // A count is used because the exact glyph pixels depend on the font rendering.
    EXPECT_GT(dark, 20);

    auto twice = Renderer::render(sampleScreen(), 2);
    EXPECT_EQ(twice->pixelWidth(), 320);
}

TEST(Render, MatchesTheStoredReference) {
    auto image = Renderer::render(sampleScreen(), 1);
    ASSERT_TRUE(image);
    std::string reference = std::string(CORVANA_UI_TEST_DATA) + "/sample_screen.png";
    // With this variable set, the reference is overwritten before it is read back, so the
    // comparison below then measures the new image against itself.
    if (std::getenv("CORVANA_UPDATE_REFERENCES")) {
        ASSERT_TRUE(image->writePng(reference));
    }
    auto stored = gfx::Image::fromFile(reference);
    ASSERT_TRUE(stored) << reference;
    // Font rasterisation differs a little between machines.
    EXPECT_LT(meanDifference(*image, *stored), 3.0);
}

TEST(Render, DescribeListsTheVisibleTree) {
    std::string text = Renderer::describe(sampleScreen());
    EXPECT_NE(text.find("Label 'titleLabel' (10,10 140x20) text=\"Plank 30 s\""), std::string::npos)
        << text;
    // The two leading spaces are the indentation of a child below the root.
    EXPECT_NE(text.find("  ImageView (10,40 40x40)"), std::string::npos) << text;
    EXPECT_NE(text.find("Button (70,50 80x30) title=\"Start\""), std::string::npos) << text;
    EXPECT_EQ(text.find("secret"), std::string::npos) << text;
}

TEST(Render, MissingImagesShowAPlaceholder) {
    uitest::TestBundle bundle;
    uitest::LogCapture log;
    auto view = std::make_shared<ImageView>(gfx::Rect{0, 0, 32, 32});
    EXPECT_EQ(view->setProperty("image", "no_such_image"), PropertyResult::Ok);
    ASSERT_TRUE(view->image());
    EXPECT_TRUE(log.contains("no_such_image"));
    auto image = Renderer::render(view, 1);
    EXPECT_TRUE(image->pixel(16, 8).isClose(gfx::Color::lightGray(), 0.05));
    EXPECT_FALSE(Renderer::render(std::make_shared<View>(), 1)) << "nothing to draw at zero size";
}
