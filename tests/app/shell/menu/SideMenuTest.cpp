#include <gtest/gtest.h>

#include "app/achievements/AchivementDODays.h"
#include "app/achievements/AchivementInitialization.h"
#include "app/achievements/AchivementsViewController.h"
#include "app/core/AppSettings.h"
#include "app/core/Model.h"
#include "app/look/MyNavigationController.h"
#include "app/shell/menu/LeftViewController_iPad.h"
#include "app/shell/menu/LeftViewController_iPhone.h"
#include "platform/base/Clock.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SlideOutViewController.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace {

TEST(SideMenu, LayoutFollowsTheDevice) {
    struct Case {
        const char* name;
        std::function<void()> set;
        std::function<std::shared_ptr<LeftMenuViewController>()> make;
        const char* layout;
        double height;
    };
    auto phone = [] { return LeftViewController_iPhone::create("LeftViewController_iPhone"); };
    auto pad = [] { return LeftViewController_iPad::create("LeftViewController_iPad"); };
    std::vector<Case> cases = {
        {"phone 480", [] { ui::Device::current().setPhone(480); }, phone,
         "LeftViewController_iPhone_4", 480},
        {"phone 568", [] { ui::Device::current().setPhone(568); }, phone,
         "LeftViewController_iPhone_5", 568},
        {"tablet", [] { ui::Device::current().setPad(); }, pad, "LeftViewController_iPad", 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.set();
        auto menu = c.make();
        EXPECT_EQ(menu->nibName(), c.layout);
        auto view = menu->view();
        EXPECT_FALSE(menu->loadError().has_value()) << menu->loadError()->localizedDescription();
        EXPECT_EQ(view->frame().size.height, c.height);
        EXPECT_NE(menu->backFon(), nullptr);
    }
}

}  // namespace

namespace {

// The container with the menu at the rear and a plain screen in front, in a window.
class MenuRoutes : public ::testing::Test {
  protected:
    void SetUp() override {
        AchivementInitialization::install();
        Model::instance();
        AppSettings::setCurrentLanguage("en_US");
        base::NotificationCenter::defaultCenter().post(kDXLanguageChangedNotification);
        menu = LeftViewController_iPhone::create("LeftViewController_iPhone");
        container = std::make_shared<ui::SlideOutViewController>(
            menu, ui::NavigationController::create(std::make_shared<ui::ViewController>()));
        window = std::make_shared<ui::Window>();
        window->setRootViewController(container);
        window->makeKeyAndVisible();
        settle();
    }
    static void settle() { base::RunLoop::main().advance(1); }
    std::shared_ptr<ui::ViewController> frontTop() const {
        auto nav =
            std::dynamic_pointer_cast<ui::NavigationController>(container->frontViewController());
        return nav ? nav->topViewController() : nullptr;
    }
    std::shared_ptr<LeftViewController_iPhone> menu;
    std::shared_ptr<ui::SlideOutViewController> container;
    std::shared_ptr<ui::Window> window;
};

}  // namespace

TEST_F(MenuRoutes, AchievementsRowOpensTheListOnceAndThenOnlyClosesTheMenu) {
    container->revealToggle(false);
    ui::TestDriver driver(window->rootViewController()->view());
    ASSERT_TRUE(menu->btnAchievements());
    EXPECT_EQ(menu->btnAchievements()->currentTitle(), "My Achievements");
    // A days series broken two days ago: the route restarts it before the list reads it.
    auto days = AchivementDODays(
        AchivementSection::achivementSectionByType(0).sectionAchievementById(0).object());
    days.setComplitedDays(2);
    days.setTrainigLastDay(base::Clock::current()->now() - 2 * 86400);

    ASSERT_TRUE(driver.tap(std::string("Achievements")));
    settle();
    auto list = std::dynamic_pointer_cast<AchivementsViewController_iPhone>(frontTop());
    ASSERT_TRUE(list);
    EXPECT_TRUE(
        std::dynamic_pointer_cast<MyNavigationController>(container->frontViewController()));
    EXPECT_EQ(container->frontViewPosition(), ui::FrontViewPosition::Left);
    EXPECT_EQ(days.complitedDays(), 0);

    days.setComplitedDays(2);
    container->revealToggle(false);
    settle();
    ASSERT_TRUE(driver.tap(std::string("Achievements")));
    settle();
    EXPECT_EQ(frontTop(), list);
    EXPECT_EQ(container->frontViewPosition(), ui::FrontViewPosition::Left);
    EXPECT_EQ(days.complitedDays(), 2);  // no check this time
}
