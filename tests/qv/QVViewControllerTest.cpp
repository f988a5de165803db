/*
 * Checks the base view controller: sizes and rows of navigation buttons, the content and dim
 * views, a postponed message controller, and backgrounds that follow the orientation. Subclasses
 * replace the hooks for text widths, images and taps, so that the tests can fix the inputs and
 * record the calls. Tests that need appearance put the controller in a window and advance the main
 * run loop. The last test does the same for the feedback form and sends it keyboard notifications.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"
#include "qv/QVRateFeedbackController.h"
#include "qv/QVViewController.h"

namespace {

// Text widths and button images fixed by the test.
class MeasuredController : public QVViewController {
  public:
    // Read through the hook when a button is built, so a case has to set it, and the image, before
    // asking for the button.
    double textWidth = 0;
    std::shared_ptr<gfx::Image> buttonImage;
    double widthForNavigationButtonText(const std::string&) const override { return textWidth; }
    std::shared_ptr<gfx::Image> backNavigationButtonImageForState(unsigned) const override {
        return buttonImage;
    }
    std::shared_ptr<gfx::Image> navigationButtonImageForState(unsigned) const override {
        return buttonImage;
    }
};

std::shared_ptr<gfx::Image> imageOfWidth(double width) {
    // Ten pixels a point, so that a fraction of a point survives.
    return gfx::Image::filled(gfx::Color::black(), {width, 30}, 10);
}

std::shared_ptr<ui::Button> buttonOfSize(double w, double h) {
    return ui::Button::create(ui::Button::Type::Custom, {0, 0, w, h});
}

TEST(QVViewControllerTest, ButtonWidthsFollowTextAndImage) {
    auto vc = std::make_shared<MeasuredController>();
    struct Case {
        const char* name;
        double textWidth;
        double imageWidth;  // 0: no image
        int kind;           // 0 back, 1 normal, 2 normal with given images
        double width;
    };
    // The text gets a margin of 18 for a back button, 12 for a normal one and 20 with given
    // images. The larger of that sum and the image width counts, cut to whole points. So 50.7 + 18
    // = 68.7 gives 68, but an image of 80.9 wins and gives 80.
    const Case cases[] = {
        {"back, no image", 50.7, 0, 0, 68},
        {"back, a wider image", 50.7, 80.9, 0, 80},
        {"normal, no image", 50.7, 0, 1, 62},
        {"given images, narrower image", 33.2, 30, 2, 53},
        {"given images, wider image", 33.2, 70.5, 2, 70},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vc->textWidth = c.textWidth;
        vc->buttonImage = c.imageWidth > 0 ? imageOfWidth(c.imageWidth) : nullptr;
        std::shared_ptr<ui::Button> button;
        if (c.kind == 0) button = vc->backBarButtonItemWithText("Back");
        if (c.kind == 1) button = vc->normalBarButtonItemWithText("Edit");
        if (c.kind == 2) button = vc->normalBarButtonItemWithText("Edit", vc->buttonImage, nullptr);
        EXPECT_EQ(button->frame().width(), c.width);
        // The height comes from the image alone. Without one it stays 0, whatever the text
        // measures.
        EXPECT_EQ(button->frame().height(), c.imageWidth > 0 ? 30 : 0);
        EXPECT_EQ(button->currentTitle(), c.kind == 0 ? "Back" : "Edit");
    }
}

TEST(QVViewControllerTest, RowsOfButtonsStandTenPointsApart) {
    auto vc = std::make_shared<QVViewController>();
    auto a = buttonOfSize(40, 30), b = buttonOfSize(60, 44);
    // Looks the container up anew at each call, so the checks hold even if a change to the row
    // replaces the view.
    auto container = [&] { return vc->navigationItem()->rightBarButtonItem()->customView(); };

    vc->addRightNavigationButton(a);
    vc->addRightNavigationButton(b);
    vc->addRightNavigationButton(a);  // already there
    EXPECT_EQ(container()->subviews().size(), 2u);
    // The first button ends at 40 and the gap adds 10, so the second starts at 50. The container
    // ends with it at 110 and is as high as the taller button, 44.
    EXPECT_EQ(b->frame(), gfx::Rect(50, 0, 60, 44));
    EXPECT_EQ(container()->frame(), gfx::Rect(0, 0, 110, 44));

    vc->removeRightNavigationButton(buttonOfSize(1, 1));  // not in the row: nothing changes
    EXPECT_EQ(container()->frame(), gfx::Rect(0, 0, 110, 44));
    vc->removeRightNavigationButton(a);
    // The remaining button moves up to the start of the row, with no gap left in front of it.
    EXPECT_EQ(b->frame(), gfx::Rect(0, 0, 60, 44));
    vc->removeRightNavigationButton(b);
    // An emptied row keeps its container, shrunk to nothing.
    EXPECT_EQ(container()->frame(), gfx::Rect(0, 0, 0, 0));

    vc->addLeftNavigationButton(a);
    EXPECT_EQ(vc->navigationItem()->leftBarButtonItem()->customView()->frame(),
              gfx::Rect(0, 0, 40, 30));
}

TEST(QVViewControllerTest, SingleButtonsCallTheirHooks) {
    struct Screen : QVViewController {
        int left = 0, right = 0;
        void leftNavigationButtonTapped() override { ++left; }
        void rightNavigationButtonTapped() override { ++right; }
    };
    auto vc = std::make_shared<Screen>();
    vc->addLeftNavigationButtonWithText("Edit");
    vc->addRightStandardNavigationButtonWithText("Done");
    // The left button is a custom one, so a tap is imitated by its control event. The standard
    // button on the right has no view of its own here and is triggered through its bar item.
    vc->leftNavigationButton()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    vc->navigationItem()->rightBarButtonItem()->perform();
    EXPECT_EQ(vc->left, 1);
    EXPECT_EQ(vc->right, 1);
    EXPECT_FALSE(vc->rightNavigationButton());
    // A standard left button forgets the custom one.
    vc->addLeftStandardNavigationButtonWithText("Cancel");
    EXPECT_FALSE(vc->leftNavigationButton());
    EXPECT_EQ(vc->navigationItem()->leftBarButtonItem()->title(), "Cancel");
}

TEST(QVViewControllerTest, ContentViewLiesUnderEverythingAndOneDimViewAtATime) {
    auto vc = std::make_shared<QVViewController>();
    auto label = std::make_shared<ui::View>();
    // Asking for the content view this early must not lose it: loading the view later has to put
    // this same object at the bottom.
    vc->contentView()->addSubview(label);  // before the view is loaded
    auto root = vc->view();
    ASSERT_FALSE(root->subviews().empty());
    EXPECT_EQ(root->subviews().front(), vc->contentView());
    EXPECT_EQ(vc->contentView()->frame(), root->bounds());
    // The background picture stays the lowest layer although the label was added by hand before
    // loading.
    EXPECT_EQ(vc->contentView()->subviews().front().get(),
              static_cast<ui::View*>(vc->backgroundImageView().get()));

    vc->showDimView();
    vc->showDimView();
    int dims = 0;
    // Each comparison adds 0 or 1, so the sum is the number of times the dim view is among the
    // subviews.
    for (const auto& v : root->subviews()) dims += v == vc->dimView();
    EXPECT_EQ(dims, 1);
    // Only the content view and the single dim view. The second call to show it added nothing.
    EXPECT_EQ(root->subviews().size(), 2u);
    EXPECT_EQ(root->subviews().back(), vc->dimView());
    vc->hideDimView();
    EXPECT_EQ(root->subviews().size(), 1u);
}

TEST(QVViewControllerTest, MessageControllerWaitsUntilNothingElseIsPresented) {
    auto window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
    auto vc = std::make_shared<QVViewController>();
    window->setRootViewController(vc);
    window->makeKeyAndVisible();
    auto& loop = base::RunLoop::main();

    auto other = std::make_shared<ui::ViewController>();
    // Occupies the controller, so that the message set next can't be presented yet and has to be
    // kept.
    vc->presentViewController(other, false);
    auto message = std::make_shared<ui::ViewController>();
    vc->setMessageController(message);
    EXPECT_EQ(vc->presentedViewController(), other);
    EXPECT_EQ(vc->messageController(), message);

    // Dismissing frees the place. The appearance calls below tell the controller that it is on
    // screen again, and the loop gets time to carry out the presentation.
    vc->dismissViewControllerAnimated(false);
    loop.advance(1);
    vc->beginAppearanceTransition(true, false);
    vc->endAppearanceTransition();
    loop.advance(1);
    EXPECT_EQ(vc->presentedViewController(), message);
    // Once presented, the message is no longer held as waiting, so a later appearance has nothing
    // to present again.
    EXPECT_FALSE(vc->messageController());
    // The application object is shared by the process, so this test's window and presentation must
    // not reach the next one.
    ui::Application::shared().reset();
}

}  // namespace

namespace {

// Two package pictures of different sizes stand for the backgrounds.
constexpr const char* kPortraitPicture = "iPad_switch_OFF.png";
constexpr const char* kLandscapePicture = "iPad_btn_audio.png";

class TurningController : public QVViewController {
  public:
    // A plain member, so that a test can take the landscape picture away while the controller is
    // alive.
    std::string landscapeName = kLandscapePicture;
    std::vector<std::string> layouts;
    std::string portraitBackgroundImageName() const override { return kPortraitPicture; }
    std::string landscapeBackgroundImageName() const override { return landscapeName; }
    // The base layout runs first and does the real work. The record only adds which of the two was
    // chosen, in order.
    void layoutPortrait() override {
        QVViewController::layoutPortrait();
        layouts.push_back("portrait");
    }
    void layoutLandscape() override {
        QVViewController::layoutLandscape();
        layouts.push_back("landscape");
    }
};

}  // namespace

// Appearing lays out for the status bar's orientation; a turn before the view is loaded does
// nothing, after it the orientation turned to decides; updateBackgroundImageView shows the status
// bar orientation's picture, none where its hook names none.
TEST(QVViewControllerTest, LayoutFollowsTheStatusBarOnAppearingAndTheTurnWhenRotating) {
    const auto portrait = gfx::Image::named(kPortraitPicture);
    const auto landscape = gfx::Image::named(kLandscapePicture);
    ASSERT_TRUE(portrait && landscape);
    // The pictures are recognized by their size alone, so the checks below would prove nothing if
    // both had the same one.
    ASSERT_NE(portrait->size(), landscape->size());
    struct Case {
        const char* name;
        std::function<void()> device;
        bool landscape;
    };
    const Case cases[] = {
        {"upright phone", [] { ui::Device::current().setPhone(568); }, false},
        {"turned tablet",
         [] {
             ui::Device::current().setPad();
             ui::Device::current().setScreenSize({1024, 768});
         },
         true},
    };
    // Gives a zero size when no picture is shown, which lets a missing background be compared like
    // the others.
    const auto shown = [](const TurningController& vc) {
        auto image = vc.backgroundImageView()->image();
        return image ? image->size() : gfx::Size{};
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Comes before the window is made, since the window takes its size from the device's
        // screen.
        c.device();
        auto vc = std::make_shared<TurningController>();
        // The view isn't loaded yet, so this turn must leave no layout behind, neither now nor
        // recorded for later.
        vc->willRotateToInterfaceOrientation(ui::InterfaceOrientation::LandscapeLeft, 0.3);
        EXPECT_TRUE(vc->layouts.empty());
        auto window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
        window->setRootViewController(vc);
        window->makeKeyAndVisible();
        base::RunLoop::main().advance(1);
        ASSERT_FALSE(vc->layouts.empty());
        EXPECT_EQ(vc->layouts.back(), c.landscape ? "landscape" : "portrait");
        EXPECT_EQ(shown(*vc), (c.landscape ? landscape : portrait)->size());

        // Only the orientation passed in counts here. Upside down is treated as portrait and both
        // landscape directions as landscape, while the device itself doesn't change.
        vc->willRotateToInterfaceOrientation(ui::InterfaceOrientation::PortraitUpsideDown, 0.3);
        EXPECT_EQ(vc->layouts.back(), "portrait");
        vc->willRotateToInterfaceOrientation(ui::InterfaceOrientation::LandscapeRight, 0.3);
        EXPECT_EQ(vc->layouts.back(), "landscape");

        // The last turn was to landscape, yet the upright phone keeps its portrait picture because
        // its status bar decides. Only the tablet, whose status bar is in landscape, loses its
        // picture.
        vc->landscapeName.clear();
        vc->updateBackgroundImageView();
        EXPECT_EQ(shown(*vc), c.landscape ? gfx::Size{} : portrait->size());
    }
}

// While the feedback form is up, its text view gives the keyboard's height back to the keyboard
// and takes the whole content area again when it goes; once the form has left, it stops
// listening.
TEST(QVRateFeedbackForm, TextViewMakesRoomForTheKeyboardWhileTheFormIsUp) {
    ui::Device::current().setPhone(568);
    auto form = QVRateFeedbackController::create();
    auto window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
    window->setRootViewController(ui::NavigationController::create(form));
    window->makeKeyAndVisible();
    base::RunLoop::main().advance(1);
    // Kept as the full area that the text view has to return to after the keyboard has gone.
    const gfx::Rect content = form->contentView()->bounds();
    auto textView = form->textView();
    ASSERT_EQ(textView->frame(), content);
    const auto post = [](const char* name) {
        base::Value info;
        // The keyboard is 216 high and starts at 352, so it reaches exactly to 568, the bottom of
        // this phone's screen.
        info[ui::Keyboard::kFrameBeginUserInfoKey] = base::Value::array({0, 352, 320, 216});
        info[ui::Keyboard::kAnimationDurationUserInfoKey] = 0.3;
        base::NotificationCenter::defaultCenter().post(name, nullptr, info);
        // One second outlasts the 0.3 second animation, so the final frame is in place when it is
        // compared.
        base::RunLoop::main().advance(1);
    };
    post(ui::Keyboard::kWillShowNotification);
    EXPECT_EQ(textView->frame(), gfx::Rect(0, 0, content.width(), content.height() - 216));
    post(ui::Keyboard::kWillHideNotification);
    EXPECT_EQ(textView->frame(), content);

    // Takes the form off the screen. The test still holds the form and its text view, so a
    // listener left registered would shrink the view at the next notification.
    window->setRootViewController(std::make_shared<ui::ViewController>());
    base::RunLoop::main().advance(1);
    post(ui::Keyboard::kWillShowNotification);
    EXPECT_EQ(textView->frame(), content);
}
