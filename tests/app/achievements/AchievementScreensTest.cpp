/*
 * Drives the share screens and the achievement popups as a user would, from layout choice to
 * closing. A fixture puts a host controller in a window; tests set the shared current device,
 * create a screen from a base nib name, and either load its view to inspect it or show it on the
 * host and tap its controls. Presenting, tapping and closing finish on the main run loop, so the
 * loop has to be advanced before a result is checked. The host doubles as the delegate and counts
 * the close calls that reach it, which tells screens that report closing from those that remove
 * themselves.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/achievements/AchivementInitialization.h"
#include "app/achievements/AchivementSection.h"
#include "app/achievements/DXShareViewController.h"
#include "app/achievements/NewAchivementViewController.h"
#include "app/core/AppSettings.h"
#include "app/core/Model.h"
#include "app/look/UIColorCustomColor.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/gfx/Color.h"
#include "platform/svc/RecordingFacebookSession.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/Label.h"
#include "platform/ui/PopupPresenter.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace {

// The home screen's part: it shows the screens and is told when they close.
class HostScreen : public ui::ViewController,
                   public ShareViewControllerDelegate,
                   public NewAchivementViewControllerDelegate {
  public:
    // The share screen on a phone stays up until its delegate acts, so the host has to dismiss it
    // here. The count comes first and also exposes a second call.
    void shareViewControllerDidClose() override {
        ++shareCloses;
        dismissViewControllerAnimated(true);
    }
    // Nothing is dismissed here, because the achievement popup takes itself off the host.
    void newAchivementViewControllerDidClose() override { ++achievementCloses; }
    int shareCloses = 0;
    int achievementCloses = 0;
};

// GoogleTest builds a new fixture for each test, so the session, host and counters start fresh,
// while the current device and the active Facebook session are reached through static calls and
// are shared.
class Screens : public ::testing::Test {
  protected:
    void SetUp() override {
        // The popup's share button posts through Facebook: a session that holds the permission
        // and answers, so the post ends within the test.
        facebook->setOpen("token", {"email", "publish_actions"});
        svc::FacebookSession::setActiveSession(facebook);
        showHost();
    }
    std::shared_ptr<svc::RecordingFacebookSession> facebook =
        std::make_shared<svc::RecordingFacebookSession>();
    // The host screen in a window the size of the device's screen.
    void showHost() {
        // Both host and window are replaced, so a test that changes the device can call this again
        // to get a window built for it. The new host starts with both counters at zero.
        host = std::make_shared<HostScreen>();
        window = std::make_shared<ui::Window>();
        window->setRootViewController(host);
        window->makeKeyAndVisible();
        settle();
    }
    // Runs the work queued on the main loop. Call it after presenting or tapping and before
    // checking what is presented or counted.
    static void settle() { base::RunLoop::main().advance(1); }
    // The popup is attached to the host, so the same host must be passed when asking the presenter
    // for the popup or its overlay.
    void showPopup(const std::shared_ptr<ui::ViewController>& popup) {
        ui::PopupPresenter::presentPopupViewController(host, popup, ui::PopupAnimation::Fade);
        settle();
    }
    // A completed-achievement item of the packaged list, of the given kind.
    static std::shared_ptr<AchivementDO> seededItem(int kind) {
        AchivementInitialization::install();
        Model::instance();
        // The language is set before the notification goes out, so that listeners read the new
        // one.
        AppSettings::setCurrentLanguage("en_US");
        base::NotificationCenter::defaultCenter().post(kDXLanguageChangedNotification);
        auto items = AchivementSection::achivementSectionByType(kind).sortedAchivements();
        // Null stands for a kind without items, which is why callers assert the result before
        // using it.
        if (items.empty()) return nullptr;
        auto item = std::make_shared<AchivementDO>(items.front().object());
        // A fixed text lets tests compare the title label without depending on the strings table.
        item->setAchivementCompleteText("Seven days in a row!");
        return item;
    }
    std::shared_ptr<HostScreen> host;
    std::shared_ptr<ui::Window> window;
};

// One row of a layout table. The setter is kept as a function and run inside the loop, since all
// rows change the same current device and the last one would win otherwise.
struct DeviceCase {
    const char* name;
    std::function<void()> set;
    const char* phoneSuffix;
};

TEST_F(Screens, PhoneShareScreenPicksItsLayoutByScreenHeight) {
    const std::vector<DeviceCase> cases = {
        {"phone 480", [] { ui::Device::current().setPhone(480); }, "_4"},
        {"phone 568", [] { ui::Device::current().setPhone(568); }, "_5"},
        // Not a phone: the tall layout.
        {"tablet", [] { ui::Device::current().setPad(); }, "_5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The device must be set before the screen is created, because the suffix is already part
        // of the nib name when it is checked, ahead of any view loading. A height of 480 turns the
        // base name into DXShareViewController_iPhone_4.
        c.set();
        auto screen = DXShareViewController_iPhone::create(DXShareViewController::kIPhoneNibName);
        EXPECT_EQ(screen->nibName(), std::string("DXShareViewController_iPhone") + c.phoneSuffix);
        // Asking for the view loads the layout; the load error and the label and button are worth
        // checking after this.
        screen->view();
        ASSERT_FALSE(screen->loadError()) << screen->loadError()->description();
        EXPECT_TRUE(screen->titleLabel());
        EXPECT_TRUE(screen->closeButton());
    }
    // The device is still the tablet of the last row. The tablet class keeps its nib name as
    // given, with no height suffix.
    auto pad = DXShareViewController_iPad::create(DXShareViewController::kIPadNibName);
    EXPECT_EQ(pad->nibName(), "DXShareViewController_iPad");
    pad->view();
    EXPECT_FALSE(pad->loadError());
}

// Follows the whole chain: the tap reaches the screen, the screen calls its delegate, and the host
// dismisses what it presented.
TEST_F(Screens, PhoneShareScreenCloseTellsTheDelegateWhichDismissesIt) {
    auto screen = DXShareViewController_iPhone::create(DXShareViewController::kIPhoneNibName);
    screen->setDelegate(host);
    host->presentViewController(screen, true);
    settle();
    ASSERT_EQ(host->presentedViewController(), screen);

    ui::TestDriver driver;
    ASSERT_TRUE(driver.tap(screen->closeButton()));
    settle();
    EXPECT_EQ(host->shareCloses, 1);
    // This holds through the host's own dismiss call, so it fails if the delegate is never told.
    EXPECT_FALSE(host->presentedViewController());
}

TEST_F(Screens, ShareScreenWithoutDelegateClosesQuietly) {
    auto screen = DXShareViewController_iPhone::create(DXShareViewController::kIPhoneNibName);
    {
        // The block holds the sole named reference to this host, so leaving it lets the host be
        // destroyed while the screen still has it set as delegate. The screen must not keep its
        // delegate alive.
        auto gone = std::make_shared<HostScreen>();
        screen->setDelegate(gone);
    }
    screen->view();
    screen->didClose();  // the delegate has gone: nothing to tell
    EXPECT_EQ(host->shareCloses, 0);
}

TEST_F(Screens, TabletShareScreenRemovesItsOwnPopupWithoutTellingTheDelegate) {
    ui::Device::current().setPad();
    // The window from the setup was made before the device became a tablet, so it is built again.
    showHost();
    auto screen = DXShareViewController_iPad::create(DXShareViewController::kIPadNibName);
    // The delegate is set on purpose: without it, a close count of zero would prove nothing.
    screen->setDelegate(host);
    showPopup(screen);
    ASSERT_EQ(ui::PopupPresenter::popupViewController(host), screen);

    ui::TestDriver driver(window->rootViewController()->view());
    ASSERT_TRUE(driver.tap(screen->closeButton()));
    settle();
    EXPECT_FALSE(ui::PopupPresenter::popupViewController(host));
    // The overlay is checked apart from the popup, as one left behind would still cover the host.
    EXPECT_FALSE(ui::PopupPresenter::overlayView(host));
    EXPECT_EQ(host->shareCloses, 0);
}

TEST_F(Screens, AchievementPopupShowsTheItemAndPicksItsLayout) {
    auto item = seededItem(0);
    ASSERT_TRUE(item);
    const std::vector<DeviceCase> cases = {
        {"phone 480", [] { ui::Device::current().setPhone(480); }, "_4"},
        {"phone 568", [] { ui::Device::current().setPhone(568); }, "_5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.set();
        auto popup = NewAchivementViewController_iPhone::create(
            NewAchivementViewController::kIPhoneNibName, item);
        EXPECT_EQ(popup->nibName(),
                  std::string("NewAchivementViewController_iPhone") + c.phoneSuffix);
        // Labels are filled from the item by the time the view has loaded, so no popup needs
        // presenting here.
        popup->view();
        ASSERT_FALSE(popup->loadError()) << popup->loadError()->description();
        EXPECT_EQ(popup->lbTitle()->text(), "Seven days in a row!");
        EXPECT_EQ(popup->lbTitle()->textColor(), UIColorCustomColor::myOrangeColor());
        // The two texts sit the other way round from what the label names suggest: the title label
        // shows the completion text and the description label shows the achievement's title.
        EXPECT_EQ(popup->lbDescription()->text(), item->achivementTitle());
        // Guards the comparison above, which two empty strings would also pass.
        EXPECT_FALSE(item->achivementTitle().empty());
    }
    ui::Device::current().setPad();
    auto pad =
        NewAchivementViewController_iPad::create(NewAchivementViewController::kIPadNibName, item);
    EXPECT_EQ(pad->nibName(), "NewAchivementViewController_iPad");
    pad->view();
    EXPECT_FALSE(pad->loadError());
}

TEST_F(Screens, KindsMapToTheirPictureAndColour) {
    struct Case {
        int kind;
        const char* image;
        gfx::Color colour;
    };
    // Kind 7 lies outside the three seeded kinds 0 to 2 and shows the fallback: the same picture
    // as kind 2, but black instead of its blue.
    for (const Case& c : {Case{0, "ach_train_big", UIColorCustomColor::myOrangeColor()},
                          Case{1, "ach_circle_big", *gfx::Color::fromHex("#95dd75")},
                          Case{2, "ach_time_big", UIColorCustomColor::myBlueColor()},
                          Case{7, "ach_time_big", gfx::Color::black()}}) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(NewAchivementViewController::bigAchivementImageName(c.kind), c.image);
        EXPECT_EQ(NewAchivementViewController::sectionColor(c.kind), c.colour);
    }
}

TEST_F(Screens, AchievementPopupClosesOnceAndRemovesItself) {
    auto item = seededItem(1);
    ASSERT_TRUE(item);
    // A finder that returns null means the control is tapped by the name "close"; otherwise the
    // returned view is tapped. The share row returns btnClose, which is the Facebook share button
    // in spite of its name.
    struct Case {
        const char* control;
        std::function<std::shared_ptr<ui::View>(NewAchivementViewController&)> find;
    };
    const std::vector<Case> cases = {
        {"close", [](NewAchivementViewController&) { return nullptr; }},
        {"share", [](NewAchivementViewController& p) { return p.btnClose(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        // Both rows use the same host, so without this reset the second would count 2.
        host->achievementCloses = 0;
        auto popup = NewAchivementViewController_iPhone::create(
            NewAchivementViewController::kIPhoneNibName, item);
        // Sharing needs a delegate to close the popup, so both rows set one.
        popup->setDelegate(host);
        showPopup(popup);
        ASSERT_EQ(ui::PopupPresenter::popupViewController(host), popup);

        ui::TestDriver driver(window->rootViewController()->view());
        auto control = c.find(*popup);
        ASSERT_TRUE(control ? driver.tap(control) : driver.tap(std::string("close")));
        // For the share row this also covers the session's answer to the post, after which the
        // popup closes.
        settle();
        EXPECT_EQ(host->achievementCloses, 1);
        EXPECT_FALSE(ui::PopupPresenter::popupViewController(host));
    }
}

TEST_F(Screens, AchievementPopupTakesTheDevicesFontsAndCentresThePhoneTitle) {
    auto item = seededItem(2);
    ASSERT_TRUE(item);
    // A short text, so that a label fitted to it is clearly narrower than the layout's.
    item->setAchivementCompleteText("Done!");
    // Each row sets its device and then creates the matching popup, so fonts are compared on the
    // device they belong to. The three numbers are the expected point sizes.
    const struct {
        const char* name;
        std::function<std::shared_ptr<NewAchivementViewController>()> make;
        double title, description, button;
        bool titleFitsItsText;
    } cases[] = {
        {"phone",
         [&] {
             ui::Device::current().setPhone(568);
             return NewAchivementViewController_iPhone::create(
                 NewAchivementViewController::kIPhoneNibName, item);
         },
         21, 16, 19, true},
        {"tablet",
         [&] {
             ui::Device::current().setPad();
             return NewAchivementViewController_iPad::create(
                 NewAchivementViewController::kIPadNibName, item);
         },
         27, 20, 22, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto popup = c.make();
        auto view = popup->view();
        ASSERT_FALSE(popup->loadError());
        EXPECT_EQ(popup->lbTitle()->font().fontName(), "HelveticaNeue-Bold");
        EXPECT_EQ(popup->lbTitle()->font().pointSize(), c.title);
        EXPECT_EQ(popup->lbDescription()->font().fontName(), "HelveticaNeue");
        EXPECT_EQ(popup->lbDescription()->font().pointSize(), c.description);
        EXPECT_EQ(popup->btnClose()->titleLabel()->font().fontName(), "HelveticaNeue-Medium");
        EXPECT_EQ(popup->btnClose()->titleLabel()->font().pointSize(), c.button);
        EXPECT_EQ(popup->lbDescription()->textColor(), gfx::Color::white());
        EXPECT_EQ(popup->btnClose()->backgroundColor(),
                  UIColorCustomColor::colorWith8BitRed(69, 101, 179, 1.0));
        EXPECT_EQ(popup->btnClose()->currentTitle(), "Share on Facebook");
        const auto frame = popup->lbTitle()->frame();
        // On the phone the label is cut to its text and then centred. A label 60 wide in a popup
        // 320 wide would start at 130, since 130 + 60 / 2 = 160, half of 320.
        if (c.titleFitsItsText) {
            EXPECT_LT(frame.size.width, 120);  // "Done!" at 21 points, not the layout's width
            EXPECT_DOUBLE_EQ(frame.origin.x + frame.size.width / 2, view->bounds().size.width / 2);
        }
    }
}

// A title longer than the popup's width stays inside it on both phones: on two lines at its
// font where they are enough, the description moved down beside it, whole, above the button.
TEST_F(Screens, PhonePopupKeepsALongTitleInsideThePopup) {
    auto item = seededItem(1);
    ASSERT_TRUE(item);
    const struct {
        const char* text;
        bool shrinks;
    } cases[] = {
        {"You finished your first workout!", false},
        {"Вы завершили свою первую тренировку!", false},
        {"You finished your first workout and then some more, and more, and more again!", true},
    };
    // Each text runs on both heights, six combinations in all, with a new popup each time because
    // device and text are set before creation.
    for (const double height : {480.0, 568.0})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.text) + " " + std::to_string(int(height)));
            ui::Device::current().setPhone(height);
            item->setAchivementCompleteText(c.text);
            auto popup = NewAchivementViewController_iPhone::create(
                NewAchivementViewController::kIPhoneNibName, item);
            auto view = popup->view();
            const auto& title = *popup->lbTitle();
            const auto frame = title.frame();
            EXPECT_GE(frame.origin.x, 0);
            EXPECT_LE(frame.origin.x + frame.size.width, view->bounds().size.width);
            EXPECT_DOUBLE_EQ(frame.origin.x + frame.size.width / 2, view->bounds().size.width / 2);
            EXPECT_TRUE(title.adjustsFontSizeToFitWidth());
            // Compares two truth values, so it fails both when a shorter title shrinks below 21
            // points and when the longest one does not.
            EXPECT_EQ(title.effectiveFont().pointSize() < 21, c.shrinks);
            // A frame inside the popup can still hold truncated text, so this is checked
            // separately.
            EXPECT_FALSE(ui::TestDriver::cutsText(title));
            const auto& description = *popup->lbDescription();
            // Together with the next check this fixes the order from top to bottom: title,
            // description, button, with no overlap.
            EXPECT_GE(description.frame().minY(), frame.maxY());
            EXPECT_LE(description.frame().maxY(), popup->btnClose()->frame().minY());
            EXPECT_FALSE(ui::TestDriver::cutsText(description));
        }
}

TEST_F(Screens, AchievementPopupShareDoesNothingWithoutADelegate) {
    auto item = seededItem(0);
    ASSERT_TRUE(item);
    auto popup = NewAchivementViewController_iPhone::create(
        NewAchivementViewController::kIPhoneNibName, item);
    showPopup(popup);
    ui::TestDriver driver(window->rootViewController()->view());
    // The tap must land, so that the popup staying up is the popup's own doing and not a missed
    // button.
    EXPECT_TRUE(driver.tap(popup->btnClose()));
    settle();
    EXPECT_EQ(ui::PopupPresenter::popupViewController(host), popup);
}

}  // namespace
