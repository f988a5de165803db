// The before/after collage: fitting photos into the two areas, and sharing what they show.
#include <gtest/gtest.h>

#include "platform/base/RunLoop.h"
#include "platform/gfx/Image.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "social/frame/QVSNavigationController.h"
#include "social/frame/QVSViewController.h"
#include "social/frame/QVSocialCustomization.h"
#include "social/screens/QVSCollageViewController.h"
#include "support/PhotoSources.h"

namespace {

// Tests call this after an action that pushes, pops or presents a screen, so that what the action
// set going has run before they look at the result.
void settleCollage() {
    ui::TestDriver::advance(1);
}

std::shared_ptr<gfx::Image> filled(gfx::Color color, double width, double height) {
    return gfx::Image::filled(color, {width, height});
}

// The size comes from one factor, the larger of 302 / width and 612 / height, so both sides reach
// at least the half and one of them matches it. For 1536 x 2048 the factors are 0.197 and 0.299;
// the second wins and gives 459 x 612. A size of zero has no such factor, so the half itself is
// expected.
TEST(CollageTargetSize, ThePhotoCoversAHalfWithItsOwnProportions) {
    struct Case {
        gfx::Size image;
        double width, height;
    };
    const Case cases[] = {
        {{1536, 2048}, 459, 612},     // wider than a half: the heights match
        {{600, 2000}, 302, 1006.67},  // narrower: the widths match
        {{302, 612}, 302, 612},      {{4000, 1000}, 2448, 612},
        {{0, 0}, 302, 612},  // no picture: the half itself
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.image.width) + "x" + std::to_string(c.image.height));
        auto size = QVSCollageViewController::targetSizeForImageSize(c.image);
        EXPECT_NEAR(size.width, c.width, 0.01);
        EXPECT_NEAR(size.height, c.height, 0.01);
    }
}

class Collage : public ::testing::Test {
  protected:
    void SetUp() override {
        // The collage already exists here: its member initializer runs when the fixture is
        // constructed, before SetUp.
        QVSocialCustomization::customization();
        root = std::make_shared<QVSViewController>();
        stack = std::make_shared<QVSNavigationController>(root);
        window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
        window->setRootViewController(stack);
        window->makeKeyAndVisible();
        // Each call is recorded, even one with a null image, so a test can tell no call, one call
        // and a repeated call apart.
        collage->setCompletion(
            [this](std::shared_ptr<gfx::Image> image) { made.push_back(image); });
        // The collage lies above `root`, so a test sees that it closed by finding `root` on top
        // again.
        stack->pushViewController(collage, false);
        settleCollage();
    }

    // Puts a photo in place without going through the picker. reloadPhoto() is given no side, so
    // the picking type is set before it. Any value other than kPickingBefore counts as the after
    // side.
    void load(int side, std::shared_ptr<gfx::Image> image) {
        collage->setPhotoPickingType(side);
        if (side == QVSCollageViewController::kPickingBefore) {
            collage->setBeforeImage(std::move(image));
        } else {
            collage->setAfterImage(std::move(image));
        }
        collage->reloadPhoto();
    }

    std::shared_ptr<QVSViewController> root;
    std::shared_ptr<QVSNavigationController> stack;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<QVSCollageViewController> collage =
        std::make_shared<QVSCollageViewController>();
    std::vector<std::shared_ptr<gfx::Image>> made;
    ui::TestDriver driver;
};

TEST_F(Collage, TheScreenHasTwoHalvesSideBySideAndItsThreeControls) {
    EXPECT_EQ(collage->title(), "Before/After");
    auto before = collage->beforeScrollView();
    auto after = collage->afterScrollView();
    ASSERT_TRUE(before && after);
    EXPECT_TRUE(before->isHidden() && after->isHidden()) << "until a photo is loaded";
    EXPECT_NEAR(before->frame().width() / before->frame().height(), 302.0 / 612, 0.01);
    EXPECT_EQ(before->frame().size, after->frame().size);
    EXPECT_EQ(before->frame().y(), after->frame().y());
    // The gap between them is the collage's 8 of 612.
    double scale = before->frame().height() / 612;
    // The widths add up as 302 + 8 + 302 = 612, so the factor that scales the height also scales
    // the gap: areas 306 high would leave a gap of 4.
    EXPECT_NEAR(after->frame().x() - before->frame().maxX(), 8 * scale, 1.5);
    EXPECT_FALSE(before->bouncesZoom());
    EXPECT_TRUE(driver.findByText("Before"));
    EXPECT_TRUE(driver.findByText("After"));
    EXPECT_TRUE(driver.findByText("Share"));
}

TEST_F(Collage, APhotoCoversItsAreaCentredAndZoomingOutStopsThere) {
    load(QVSCollageViewController::kPickingBefore, filled(gfx::Color::red(), 459, 612));
    auto area = collage->beforeScrollView();
    gfx::Size bounds = area->bounds().size;
    EXPECT_FALSE(area->isHidden());
    EXPECT_TRUE(collage->afterScrollView()->isHidden());
    // The smallest zoom at which the photo leaves no part of the area bare. With an area of 151 x
    // 306 the ratios are 0.329 and 0.5, so 0.5 wins; the content is then 229.5 wide and starts at
    // an offset of (229.5 - 151) / 2 = 39.25.
    double minimum = std::max(bounds.width / 459, bounds.height / 612);
    EXPECT_NEAR(area->zoomScale(), minimum, 1e-4);
    // The upper limit is twice the minimum for small areas and 1 otherwise: a minimum of 0.4
    // allows 0.8, one of 0.6 allows 1. The two rules meet at 0.5.
    EXPECT_NEAR(area->maximumZoomScale(), minimum < 0.5 ? 2 * minimum : 1, 1e-4);
    EXPECT_NEAR(area->contentSize().width, 459 * minimum, 0.01);
    EXPECT_NEAR(area->contentOffset().x, (459 * minimum - bounds.width) / 2, 0.01);
    area->pinch(0.2);
    EXPECT_NEAR(area->zoomScale(), minimum, 1e-4) << "the photo still covers the area";
    area->pinch(1.5);
    EXPECT_GT(area->zoomScale(), minimum);
    EXPECT_LE(area->zoomScale(), area->maximumZoomScale() + 1e-9);
}

TEST_F(Collage, PickingOneSideAgainKeepsTheOther) {
    load(QVSCollageViewController::kPickingAfter, filled(gfx::Color::blue(), 459, 612));
    auto after = collage->afterScrollView();
    // Zoom and offset are moved away from the values a fresh load gives, so a reload that touched
    // this side by mistake would show.
    after->pinch(1.5);
    after->setContentOffset({3, 4});
    double zoom = after->zoomScale();
    load(QVSCollageViewController::kPickingBefore, filled(gfx::Color::red(), 302, 1007));
    // The second photo has other proportions than the first, so the before side is laid out anew
    // while the after side must stay exactly as it was.
    load(QVSCollageViewController::kPickingBefore, filled(gfx::Color::green(), 459, 612));
    EXPECT_EQ(after->zoomScale(), zoom);
    EXPECT_EQ(after->contentOffset(), (gfx::Point{3, 4}));
    EXPECT_EQ(collage->afterImage()->size(), (gfx::Size{459, 612}));
}

TEST_F(Collage, ShareJoinsBothHalvesWithAWhiteGapAndClosesOnce) {
    ASSERT_TRUE(driver.tap("Share"));
    EXPECT_TRUE(made.empty()) << "nothing to share with a side missing";
    EXPECT_EQ(stack->topViewController(), collage);

    // The two photos overhang in different directions: the first is wider than its half, the
    // second taller.
    load(QVSCollageViewController::kPickingBefore, filled(gfx::Color::red(), 459, 612));
    load(QVSCollageViewController::kPickingAfter, filled(gfx::Color::blue(), 302, 1007));
    ASSERT_TRUE(driver.tap("Share"));
    settleCollage();
    ASSERT_EQ(made.size(), 1u);
    const auto& picture = made[0];
    ASSERT_TRUE(picture);
    // Size times scale gives pixels, so the shared picture must be 612 x 612 pixels whatever its
    // scale is.
    EXPECT_EQ(picture->size().width * picture->scale(), 612);
    EXPECT_EQ(picture->size().height * picture->scale(), 612);
    struct Probe {
        int x;
        gfx::Color color;
    };
    // The probes sit on both sides of each seam: columns 0 to 301 are the before half, 302 to 309
    // the gap, and 310 to 611 the after half. A shift of one pixel at a seam changes a colour
    // here.
    for (const Probe& p : {Probe{10, gfx::Color::red()}, Probe{301, gfx::Color::red()},
                           Probe{302, gfx::Color::white()}, Probe{309, gfx::Color::white()},
                           Probe{310, gfx::Color::blue()}, Probe{600, gfx::Color::blue()}}) {
        SCOPED_TRACE(p.x);
        auto c = picture->pixel(p.x, 306);
        EXPECT_NEAR(c.r(), p.color.r(), 0.05);
        EXPECT_NEAR(c.g(), p.color.g(), 0.05);
        EXPECT_NEAR(c.b(), p.color.b(), 0.05);
    }
    EXPECT_EQ(stack->topViewController(), root) << "popped";
    // More time passes after the close, so a second, late call of the completion would be counted.
    settleCollage();
    EXPECT_EQ(made.size(), 1u);
}

TEST_F(Collage, CloseNeverCallsTheCompletion) {
    // Both sides are filled, so a missing photo can't be the reason that nothing is delivered.
    load(QVSCollageViewController::kPickingBefore, filled(gfx::Color::red(), 459, 612));
    load(QVSCollageViewController::kPickingAfter, filled(gfx::Color::blue(), 459, 612));
    collage->leftBarButtonTouched(nullptr);
    settleCollage();
    EXPECT_EQ(stack->topViewController(), root);
    // The fixture still holds the collage after it was popped; an identifier it doesn't know must
    // not deliver a picture either.
    collage->performSelectorWithId("button-unknown");
    EXPECT_TRUE(made.empty());
}

TEST_F(Collage, BeforeAndAfterPickFromTheLibraryIntoTheirSide) {
    testsupport::addLibraryPicture("beach.png", 768, 1024);
    // The button tapped decides which side receives the photo chosen later.
    ASSERT_TRUE(driver.tap("After"));
    settleCollage();
    ASSERT_TRUE(driver.tap("Photo albums"));
    settleCollage();
    auto picker =
        std::dynamic_pointer_cast<svc::ImagePickerController>(stack->presentedViewController());
    ASSERT_TRUE(picker);
    EXPECT_FALSE(picker->allowsEditing());
    ASSERT_TRUE(driver.tap("beach.png"));
    // The picture arrives through the run loop, so the test waits for it; stopping here on failure
    // also keeps the size check below from using a null image.
    ASSERT_TRUE(
        base::RunLoop::main().runUntil([&] { return collage->afterImage() != nullptr; }, 60));
    settleCollage();
    EXPECT_FALSE(stack->presentedViewController());
    // The 768 x 1024 picture is held at its target size, not its own: 612 / 1024 = 0.598, and 768
    // times that is 459.
    EXPECT_EQ(collage->afterImage()->size(), (gfx::Size{459, 612}));
    EXPECT_FALSE(collage->afterScrollView()->isHidden());
    EXPECT_TRUE(collage->beforeScrollView()->isHidden());
    EXPECT_FALSE(collage->beforeImage());
}

// On a tablet the albums come in a popover; its Cancel closes it and the collage stays.
TEST(CollageOnATablet, CancelInTheAlbumsPopoverClosesIt) {
    // The device is shared by the whole process and is set first, because the window takes its
    // bounds from it.
    ui::Device::current().setPad();
    QVSocialCustomization::customization();
    testsupport::addLibraryPicture("beach.png", 768, 1024);
    auto collage = std::make_shared<QVSCollageViewController>();
    auto stack = std::make_shared<QVSNavigationController>(std::make_shared<QVSViewController>());
    auto window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
    window->setRootViewController(stack);
    window->makeKeyAndVisible();
    stack->pushViewController(collage, false);
    settleCollage();
    ui::TestDriver driver;
    ASSERT_TRUE(driver.tap("Before"));
    settleCollage();
    ASSERT_TRUE(driver.tap("Photo albums"));
    settleCollage();
    ASSERT_TRUE(collage->popover() && collage->popover()->isPopoverVisible());
    EXPECT_FALSE(stack->presentedViewController()) << "a popover, not a presentation";
    ASSERT_TRUE(driver.tap("Cancel"));
    settleCollage();
    // The collage must let go of the popover, not just hide it.
    EXPECT_FALSE(collage->popover());
    EXPECT_FALSE(driver.shows("beach.png"));
    EXPECT_EQ(stack->topViewController(), collage);
    EXPECT_TRUE(collage->beforeScrollView()->isHidden());
}

// On every screen size its areas and buttons lie inside the screen, free to tap.
TEST(CollageOnEveryDevice, ItsControlsLieInsideTheScreen) {
    struct Case {
        const char* name;
        bool pad;
        gfx::Size screen;
    };
    for (const Case& c :
         {Case{"phone", false, {320, 568}}, Case{"short phone", false, {320, 480}},
          Case{"tablet", true, {768, 1024}}, Case{"turned tablet", true, {1024, 768}}}) {
        SCOPED_TRACE(c.name);
        auto& device = ui::Device::current();
        if (c.pad)
            device.setPad();
        else
            device.setPhone(c.screen.height);
        // The size is set after the kind of device, so the table's screen is the one in force, as
        // for the turned tablet.
        device.setScreenSize(c.screen);
        QVSocialCustomization::customization();
        // Everything is built anew in each pass, since the window's bounds are read from the
        // device when it is made.
        auto collage = std::make_shared<QVSCollageViewController>();
        auto stack =
            std::make_shared<QVSNavigationController>(std::make_shared<QVSViewController>());
        auto window = std::make_shared<ui::Window>(device.screenBounds());
        window->setRootViewController(stack);
        window->makeKeyAndVisible();
        stack->pushViewController(collage, false);
        settleCollage();
        // Comparing with an empty list, rather than checking for emptiness, makes a failure print
        // the faults themselves.
        EXPECT_EQ(ui::TestDriver().layoutFaults(collage->view()), std::vector<std::string>{});
    }
    // The last pass leaves the shared device a tablet, so it is made a phone again for tests that
    // run later in this process.
    ui::Device::current().setPhone();
}

}  // namespace
