#include <gtest/gtest.h>

#include "app/shell/DXSocialTracker.h"
#include "app/shell/DXSocialView.h"
#include "app/shell/MyQVSNavigationController.h"
#include "app/shell/MyQVSocialCustomization.h"
#include "app/shell/MyQVSocialFlow.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "social/core/QVSAppManager.h"
#include "social/frame/QVSLoginViewController.h"

namespace {

void settle() {
    base::RunLoop::main().advance(1);
}

class RecordingDelegate : public DXSocialViewDelegate {
  public:
    void didSelectPhoto(const std::shared_ptr<QVSPhoto>& photo) override {
        photoIds.push_back(photo->photoId());
    }
    void didSelectTakePhotoButton() override { ++takePhotoTaps; }
    std::vector<int64_t> photoIds;
    int takePhotoTaps = 0;
};

class PhotoStrip : public ::testing::Test {
  protected:
    // The strip on screen inside a window, as the home screen shows it.
    std::shared_ptr<DXSocialView> show() {
        auto strip = DXSocialView::create({{0, 0}, {10, 10}});
        auto screen = std::make_shared<ui::ViewController>();
        screen->view()->addSubview(strip);
        window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        settle();
        return strip;
    }
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::shared_ptr<ui::Window> window;
    ui::TestDriver driver;
};

TEST_F(PhotoStrip, BuiltFromItsLayoutFileWithAButtonSizedPerDevice) {
    struct Case {
        const char* name;
        std::function<void()> set;
        double radius;
    };
    for (const Case& c : {Case{"phone", [] { ui::Device::current().setPhone(568); }, 25},
                          Case{"tablet", [] { ui::Device::current().setPad(); }, 45}}) {
        SCOPED_TRACE(c.name);
        c.set();
        auto strip = DXSocialView::create({{5, 5}, {1, 1}});
        ASSERT_NE(strip->takePhotoButton(), nullptr);
        EXPECT_EQ(strip->takePhotoButton()->cornerRadius(), c.radius);
        EXPECT_NE(strip->frame().size.width, 1) << "the frame argument is not used";
        EXPECT_TRUE(strip->photos().empty());
    }
}

TEST_F(PhotoStrip, TapsReachTheDelegate) {
    auto strip = show();
    strip->setDelegate(delegate);
    ASSERT_TRUE(driver.tap("Take photo"));
    EXPECT_EQ(delegate->takePhotoTaps, 1);
    strip->selectPhoto(std::make_shared<QVSPhoto>(42));
    strip->selectPhoto(nullptr);
    EXPECT_EQ(delegate->photoIds, std::vector<int64_t>{42});
}

TEST_F(PhotoStrip, TapsWithoutADelegateOrAfterItWentAwayDoNothing) {
    auto strip = show();
    EXPECT_TRUE(driver.tap("takePhotoButton"));
    strip->setDelegate(delegate);
    delegate.reset();
    EXPECT_TRUE(driver.tap("takePhotoButton"));
    strip->selectPhoto(std::make_shared<QVSPhoto>(1));
}

TEST_F(PhotoStrip, ReloadsWhenTheSocialAuthorizationChanges) {
    auto strip = show();
    int before = strip->reloadCount();
    QVSAppManager::manager()->setSessionUserId(3);
    QVSAppManager::manager()->setSessionUserId(std::nullopt);
    EXPECT_EQ(strip->reloadCount(), before + 2);
    // A strip that went away stops listening.
    std::weak_ptr<DXSocialView> weak = strip;
    strip->removeFromSuperview();
    strip.reset();
    EXPECT_TRUE(weak.expired());
    QVSAppManager::manager()->setSessionUserId(4);
}

class ApplicationFlow : public ::testing::Test {
  protected:
    void SetUp() override {
        QVSAppManager::resetManager();
        ui::Device::current().setPhone(480);
        QVSocialFlow::setDefaultFlow(flow);
        window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        settle();
    }
    std::shared_ptr<QVSLoginViewController> shownLogin() const {
        auto stack =
            std::dynamic_pointer_cast<ui::NavigationController>(root->presentedViewController());
        return stack ? std::dynamic_pointer_cast<QVSLoginViewController>(stack->topViewController())
                     : nullptr;
    }
    std::shared_ptr<MyQVSocialFlow> flow = std::make_shared<MyQVSocialFlow>();
    std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
    std::shared_ptr<ui::Window> window;
    ui::TestDriver driver;
    int runs = 0;
};

TEST_F(ApplicationFlow, SignedInRunsTheCompletionAtOnce) {
    QVSAppManager::manager()->setSessionUserId(1);
    QVSocialFlow::defaultFlow()->showSocialLoginViewControllerWithCompletion([&] { ++runs; });
    EXPECT_EQ(runs, 1);
    settle();
    EXPECT_EQ(shownLogin(), nullptr);
}

TEST_F(ApplicationFlow, LoginCompletionRunsOnceWhenTheScreenIsDoneWith) {
    flow->showSocialLoginViewControllerWithCompletion([&] { runs += 10; });
    // A second request replaces the pending completion.
    flow->showSocialLoginViewControllerWithCompletion([&] { ++runs; });
    settle();
    ASSERT_NE(shownLogin(), nullptr);
    EXPECT_EQ(runs, 0);
    QVSAppManager::manager()->setSessionUserId(8);
    shownLogin()->finishLogin();
    // The profile is read first (here it cannot be: no server); the screens close anyway.
    for (int i = 0; i < 100 && runs == 0; ++i) {
        (void)base::RunLoop::main().runUntil([&] { return runs > 0; }, 0.1);
        settle();
    }
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(shownLogin(), nullptr);
}

TEST_F(ApplicationFlow, HomeScreenAutoLoginNeverShowsTheLoginScreen) {
    QVSocialFlow::defaultFlow()->autoLogin("lastUser", QVSocialFlow::kLoginStrategySilent,
                                           [&] { ++runs; });
    settle();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(shownLogin(), nullptr);
}

TEST(SocialSubclasses, InstalledObjectsCarryTheApplicationsLook) {
    ui::Device::current().setPad();
    QVSocialCustomization::setCustomization(std::make_shared<MyQVSocialCustomization>());
    auto custom = QVSocialCustomization::customization();
    EXPECT_FALSE(custom->showProfileInFeed());
    EXPECT_FALSE(custom->showBeforeAfter());
    EXPECT_EQ(custom->defaultGender(), QVSocialCustomization::kGenderFemale);
    EXPECT_EQ(custom->backgroundColor(), gfx::Color::fromHex("#f4f4f5"));

    auto& look =
        ui::NavigationBar::appearanceWhenContainedIn(MyQVSNavigationController::kClassName);
    ASSERT_TRUE(look.titleFont.has_value());
    EXPECT_EQ(look.titleFont->pointSize(), 24);
    EXPECT_EQ(look.titleFont->fontName(), MyQVSNavigationController::kTitleFontName);
    EXPECT_EQ(look.titleColor, gfx::Color::black());
    EXPECT_EQ(ui::Application::shared().statusBarStyle(), ui::StatusBarStyle::LightContent);
}

TEST(SocialSubclasses, TrackerReceivesTheLibrarysCallbacks) {
    auto tracker = std::make_shared<DXSocialTracker>();
    QVSAppManager::manager()->setTracker(tracker);
    auto installed = QVSAppManager::manager()->tracker();
    installed->trackPageWithTitle("Feed");
    installed->trackCompleteRegistrationWithType("email", 12, "Register");
    installed->trackLike();
    EXPECT_EQ(tracker->calls(),
              (std::vector<std::string>{"trackPageWithTitle Feed",
                                        "trackCompleteRegistrationWithType email 12 Register",
                                        "trackLike"}));
}

}  // namespace
