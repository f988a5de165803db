// Photo capture: the source sheet, the picker ways in and what the caller receives.
#include <gtest/gtest.h>

#include "platform/base/RunLoop.h"
#include "platform/gfx/Image.h"
#include "platform/svc/Camera.h"
#include "platform/svc/ImagePickerController.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "social/frame/QVSNavigationController.h"
#include "social/frame/QVSViewController.h"
#include "social/frame/QVSocialCustomization.h"
#include "social/screens/QVSCaptureController.h"
#include "social/screens/QVSCollageViewController.h"
#include "support/PhotoSources.h"

namespace {

using Source = svc::ImagePickerController::SourceType;

// Moves the test clock on by one step. Tests call it after a tap, a cancel or a dismissal and
// before the checks that depend on its outcome.
void settle() {
    ui::TestDriver::advance(1);
}

// Runs the loop (and the clock) until `done`: decoding a picture takes real time.
bool waitFor(const std::function<bool()>& done) {
    // The limit of 300 rounds makes a picture that never arrives fail the caller's ASSERT_TRUE
    // instead of hanging the run. The condition is asked before each round, so one that already
    // holds costs no waiting.
    for (int i = 0; i < 300 && !done(); ++i) {
        base::RunLoop::main().runUntil(done, 0.1);
        ui::TestDriver::advance(0.5);
    }
    // Asked once more because the last round may have met the condition just as the counter ran
    // out.
    return done();
}

// Puts a screen in a navigation stack and a window, opens the capture sheet on it, and records
// both the pictures delivered and whether the capture controller is still alive.
class PhotoCapture : public ::testing::Test {
  protected:
    void SetUp() override {
        QVSocialCustomization::customization();  // loads the social stylesheet
        show();
    }

    // Tests with several cases call this again so that each starts on a new screen, stack and
    // window with the status bar showing. It leaves the delivered pictures alone, so a test that
    // counts them per case has to clear them itself.
    void show() {
        ui::Application::shared().setStatusBarHidden(false);
        screen = std::make_shared<QVSViewController>();
        stack = std::make_shared<QVSNavigationController>(screen);
        window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
        window->setRootViewController(stack);
        window->makeKeyAndVisible();
        settle();
    }

    // The sheet for a 612 × 612 picture; the pictures delivered are kept.
    std::shared_ptr<ui::ActionSheet> sheet(bool beforeAfter, gfx::Size size = {612, 612}) {
        auto shown = QVSCaptureController::captureImageFromController(
            screen, size, beforeAfter, gfx::Rect{}, [this](std::shared_ptr<gfx::Image> image) {
                EXPECT_TRUE(base::isMainThread());
                delivered.push_back(image);
            });
        // The sheet's delegate is the capture controller. Only a weak reference is kept, and the
        // temporary strong one ends with this statement.
        controller = std::dynamic_pointer_cast<QVSCaptureController>(shown->delegate());
        return shown;
    }

    std::vector<std::string> titles(const ui::ActionSheet& sheet) const {
        std::vector<std::string> out;
        for (int i = 0; i < sheet.numberOfButtons(); ++i)
            out.push_back(sheet.buttonTitleAtIndex(i));
        return out;
    }

    // Null both when nothing is presented and when something other than a picker is, so a null
    // result alone does not show that the screen is bare.
    std::shared_ptr<svc::ImagePickerController> picker() const {
        return std::dynamic_pointer_cast<svc::ImagePickerController>(
            stack->presentedViewController());
    }

    std::shared_ptr<QVSViewController> screen;
    std::shared_ptr<QVSNavigationController> stack;
    std::shared_ptr<ui::Window> window;
    // Weak on purpose: a strong reference here would keep the controller alive and defeat the
    // checks that it goes once a pick has ended.
    std::weak_ptr<QVSCaptureController> controller;
    // Pictures in order of arrival. A null image would be stored too, so a test has to check the
    // element as well as the count.
    std::vector<std::shared_ptr<gfx::Image>> delivered;
    ui::TestDriver driver;
};

TEST_F(PhotoCapture, TheSheetListsTheSourcesAndEachIndexLeadsWhereItSays) {
    enum class Then { Camera, Library, Collage, Nothing };
    struct Case {
        const char* name;
        bool camera, library, beforeAfter;
        std::vector<std::string> titles;
        std::vector<Then> taps;  // what each index opens
    };
    // Titles and taps run in parallel, with Cancel last in both. The same index can mean different
    // things: 0 is the camera in the first case and the albums in the second.
    const Case cases[] = {
        {"both sources, no collage",
         true,
         true,
         false,
         {"Camera", "Photo albums", "Cancel"},
         {Then::Camera, Then::Library, Then::Nothing}},
        {"no camera, collage",
         false,
         true,
         true,
         {"Photo albums", "Before/After", "Cancel"},
         {Then::Library, Then::Collage, Then::Nothing}},
        {"both sources and the collage",
         true,
         true,
         true,
         {"Camera", "Photo albums", "Before/After", "Cancel"},
         {Then::Camera, Then::Library, Then::Collage, Then::Nothing}},
        {"camera only", true, false, false, {"Camera", "Cancel"}, {Then::Camera, Then::Nothing}},
    };
    for (const auto& c : cases) {
        svc::Camera::setPicture("");
        (void)base::files::removeAll(svc::PhotoLibrary::defaultFolder());
        // A source gets its button only when it has a picture to offer, so these two lines decide
        // which titles the case should see.
        if (c.camera) testsupport::setCameraPicture(40, 30);
        if (c.library) testsupport::addLibraryPicture("beach.png", 40, 30);
        // A tap uses up the sheet, so every index gets a new screen and a new sheet. The third
        // case has four titles and therefore runs four times.
        for (std::size_t index = 0; index < c.taps.size(); ++index) {
            SCOPED_TRACE(std::string(c.name) + ", index " + std::to_string(index));
            show();
            auto shown = sheet(c.beforeAfter);
            EXPECT_EQ(titles(*shown), c.titles);
            // Cancel has to be the last button: three titles put it at index 2.
            EXPECT_EQ(shown->cancelButtonIndex(), int(c.titles.size()) - 1);
            EXPECT_EQ(shown->tag(), QVSCaptureController::kActionSheetTag);
            EXPECT_TRUE(shown->isVisible());
            ASSERT_TRUE(controller.lock());
            shown->clickButtonAtIndex(int(index));
            settle();
            switch (c.taps[index]) {
                case Then::Camera:
                case Then::Library:
                    ASSERT_TRUE(picker());
                    EXPECT_EQ(picker()->sourceType(), c.taps[index] == Then::Camera
                                                          ? Source::Camera
                                                          : Source::PhotoLibrary);
                    EXPECT_TRUE(picker()->allowsEditing());
                    EXPECT_EQ(ui::Application::shared().isStatusBarHidden(),
                              c.taps[index] == Then::Camera);
                    // The strong reference from lock() ends with the statement, so this check does
                    // not itself prolong the controller's life before the later check that it has
                    // gone.
                    EXPECT_TRUE(controller.lock()) << "kept while the pick runs";
                    picker()->cancel();
                    settle();
                    EXPECT_FALSE(controller.lock());
                    break;
                case Then::Collage:
                    EXPECT_FALSE(picker());
                    EXPECT_TRUE(std::dynamic_pointer_cast<QVSCollageViewController>(
                        stack->topViewController()));
                    EXPECT_FALSE(controller.lock()) << "the collage delivers from here on";
                    break;
                case Then::Nothing:
                    // Asks the stack directly instead of using picker(), which would also be null
                    // if some other kind of screen had been presented.
                    EXPECT_FALSE(stack->presentedViewController());
                    // Only the root screen is left, so no collage was pushed either.
                    EXPECT_EQ(stack->viewControllers().size(), 1u);
                    // The sheet is still held by this test, so the check would fail if the sheet
                    // owned its delegate.
                    EXPECT_FALSE(controller.lock());
                    break;
            }
            // The list is not cleared between cases, so this covers every tap made so far: opening
            // a source, cancelling it or reaching the collage must not call back.
            EXPECT_TRUE(delivered.empty());
        }
    }
}

TEST_F(PhotoCapture, WithoutAnySourceNothingShowsAndNoControllerIsMade) {
    // Before/After is asked for, yet no button is expected: the collage is not offered when
    // neither source has a picture. A sheet object still comes back, so the caller can query it
    // without a null check.
    auto shown = sheet(true);
    EXPECT_EQ(shown->numberOfButtons(), 0);
    EXPECT_FALSE(shown->isVisible());
    EXPECT_FALSE(shown->superview());
    EXPECT_FALSE(controller.lock());
}

TEST_F(PhotoCapture, SheetTitlesTakeTheCaptureColour) {
    testsupport::addLibraryPicture("beach.png", 40, 30);
    auto shown = sheet(false);
    auto capture = controller.lock();
    ASSERT_TRUE(capture);
    // With no buttons the loop below would check nothing and pass.
    ASSERT_FALSE(shown->buttonViews().empty());
    for (const auto& button : shown->buttonViews())
        EXPECT_EQ(button->titleColorForState(ui::ControlState::Normal), capture->captureColor());
    EXPECT_NE(capture->captureColor(), gfx::Color::black()) << "from the stylesheet";
    shown->clickButtonAtIndex(shown->cancelButtonIndex());
    settle();
}

// A picture of any shape arrives once, on the main loop after the picker has gone, at exactly
// the size asked, cut from its centre.
TEST_F(PhotoCapture, APickedPictureArrivesOnceAtTheSizeAskedCentreCropped) {
    struct Case {
        const char* name;
        Source source;
        int width, height;
        gfx::Size size;
    };
    const Case cases[] = {
        {"wide library photo", Source::PhotoLibrary, 400, 300, {612, 612}},
        {"tall library photo", Source::PhotoLibrary, 300, 400, {612, 612}},
        {"small library photo", Source::PhotoLibrary, 90, 40, {612, 612}},
        {"avatar from the library", Source::PhotoLibrary, 400, 300, {150, 150}},
        {"camera", Source::Camera, 320, 240, {612, 612}},
        {"camera avatar", Source::Camera, 240, 320, {150, 150}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        show();
        // Needed because show() keeps earlier pictures, and the count of one below is per case.
        delivered.clear();
        (void)base::files::removeAll(svc::PhotoLibrary::defaultFolder());
        svc::Camera::setPicture("");
        if (c.source == Source::Camera) {
            testsupport::setCameraPicture(c.width, c.height);
        } else {
            testsupport::addLibraryPicture("photo.png", c.width, c.height);
        }
        auto shown = sheet(false, c.size);
        // Each case fills a single source, so its button is at index 0.
        shown->clickButtonAtIndex(0);
        settle();
        ASSERT_TRUE(picker());
        // The library picture is tapped by its file name, the camera by its shutter button.
        ASSERT_TRUE(driver.tap(c.source == Source::Camera ? "Take Photo" : "photo.png"));
        EXPECT_TRUE(delivered.empty()) << "never inside the tap";
        ASSERT_TRUE(waitFor([&] { return !delivered.empty(); }));
        // Gives a second delivery time to turn up, so that the count below really shows the
        // picture came once.
        settle();
        ASSERT_EQ(delivered.size(), 1u);
        const auto& image = delivered[0];
        ASSERT_TRUE(image);
        // Size times scale gives pixels: 306 at scale 2 would count as 612.
        EXPECT_EQ(image->size().width * image->scale(), c.size.width);
        EXPECT_EQ(image->size().height * image->scale(), c.size.height);
        EXPECT_FALSE(picker()) << "the picker has gone first";
        EXPECT_FALSE(ui::Application::shared().isStatusBarHidden());
        EXPECT_FALSE(controller.lock());
        if (c.source == Source::PhotoLibrary) {
            // Red left half, blue right half: a centred square shows both halves equally.
            int mid = int(c.size.height) / 2;
            // A 400 × 300 photo gives a centred square from x = 50 to 350, with the colours
            // meeting at 200, its middle. At 612 wide, column 244 comes from about x = 170 (red)
            // and column 367 from about 230 (blue). A square cut from the left edge would put the
            // second sample near 180, still red, and fail.
            EXPECT_GT(image->pixel(int(c.size.width * 0.4), mid).r(), 0.5);
            EXPECT_GT(image->pixel(int(c.size.width * 0.6), mid).b(), 0.5);
        }
    }
}

TEST_F(PhotoCapture, CancelInThePickerCallsNothingAndLetsTheControllerGo) {
    for (Source source : {Source::PhotoLibrary, Source::Camera}) {
        SCOPED_TRACE(int(source));
        show();
        testsupport::addLibraryPicture("beach.png", 40, 30);
        testsupport::setCameraPicture(40, 30);
        auto shown = sheet(false);
        // Both sources are filled in each round, so the camera is at 0 and the albums at 1.
        shown->clickButtonAtIndex(source == Source::Camera ? 0 : 1);
        settle();
        ASSERT_TRUE(picker());
        // Goes through the picker's own button, where the sheet test calls cancel() on the picker
        // directly.
        ASSERT_TRUE(driver.tap("Cancel"));
        settle();
        EXPECT_FALSE(picker());
        EXPECT_FALSE(controller.lock());
        EXPECT_FALSE(ui::Application::shared().isStatusBarHidden());
    }
    EXPECT_TRUE(delivered.empty());
}

class TabletPhotoCapture : public PhotoCapture {
  protected:
    void SetUp() override {
        // The device has to be a tablet before the base SetUp, which takes the window's bounds
        // from it.
        ui::Device::current().setPad();
        testsupport::addLibraryPicture("beach.png", 400, 300);
        PhotoCapture::SetUp();
    }
};

TEST_F(TabletPhotoCapture, TheLibraryOpensInAPopoverThatATapOutsideClosesQuietly) {
    auto capture = QVSCaptureController::captureControllerWithPresentingController(
        screen, {612, 612},
        [this](std::shared_ptr<gfx::Image> image) { delivered.push_back(image); });
    controller = capture;
    // No rectangle was given, so the default applies: 10 wide and centred on a 768-wide screen (x
    // = 379 to 389), lying just above the top edge.
    EXPECT_EQ(capture->popoverRect(), (gfx::Rect{768 / 2 - 5, -10, 10, 10}));
    capture->captureImageWithSourceType(Source::PhotoLibrary);
    // From here the test holds no strong reference, so the controller lives only if the running
    // pick keeps it.
    capture.reset();
    auto live = controller.lock();
    ASSERT_TRUE(live);
    auto popover = live->popoverContoller();
    ASSERT_TRUE(popover);
    // The popover is kept for the dismissal, but the controller is let go again, or the check
    // after the dismissal could not pass.
    live.reset();
    EXPECT_TRUE(popover->isPopoverVisible()) << "at once, from the direct way in";
    EXPECT_EQ(screen->defaultPopover(), popover);
    popover->dismissByUser();
    settle();
    EXPECT_FALSE(controller.lock());
    EXPECT_FALSE(screen->defaultPopover());
    EXPECT_TRUE(delivered.empty());
}

TEST_F(TabletPhotoCapture, APickInThePopoverArrivesAfterThePopoverCloses) {
    auto shown = QVSCaptureController::captureImageFromController(
        screen, {612, 612}, false, gfx::Rect{100, 100, 40, 40},
        [this](std::shared_ptr<gfx::Image> image) { delivered.push_back(image); });
    EXPECT_TRUE(shown->presentationRect()) << "shown from the rectangle";
    shown->clickButtonAtIndex(0);  // no camera: albums
    settle();
    auto popover = screen->defaultPopover();
    ASSERT_TRUE(popover);
    ASSERT_TRUE(driver.tap("beach.png"));
    ASSERT_TRUE(waitFor([&] { return !delivered.empty(); }));
    // There is no settle() after the wait, so the popover must already be closed by the time the
    // picture has arrived.
    EXPECT_FALSE(popover->isPopoverVisible());
    EXPECT_FALSE(screen->defaultPopover());
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0]->size(), (gfx::Size{612, 612}));
}

TEST_F(TabletPhotoCapture, TheCameraIsModalAndAnUnavailableSourceLetsTheControllerGo) {
    svc::Camera::setPicture("");
    auto capture = QVSCaptureController::captureControllerWithPresentingController(
        screen, {612, 612},
        [this](std::shared_ptr<gfx::Image> image) { delivered.push_back(image); });
    controller = capture;
    capture->captureImageWithSourceType(Source::Camera);
    capture.reset();
    // Checked without settle(): a source that cannot open must leave nothing holding the
    // controller once the call returns.
    EXPECT_FALSE(controller.lock()) << "nothing would ever end this pick";
    EXPECT_FALSE(stack->presentedViewController());

    testsupport::setCameraPicture(40, 30);
    // The callback can be empty because this pick is cancelled. The reference is kept this time so
    // that the popover can be asked for below.
    capture =
        QVSCaptureController::captureControllerWithPresentingController(screen, {612, 612}, {});
    capture->captureImageWithSourceType(Source::Camera);
    settle();
    EXPECT_FALSE(capture->popoverContoller());
    ASSERT_TRUE(picker()) << "full screen, not in a popover";
    // Ends the pick so that no picker is left on screen when the fixture is torn down.
    picker()->cancel();
    settle();
}

}  // namespace
