#include <gtest/gtest.h>

#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Device.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "social/core/QVSAppManager.h"
#include "social/core/QVSLoginViewController.h"
#include "social/core/QVSocialFlow.h"

namespace {

class SocialFlow : public ::testing::Test {
  protected:
    void SetUp() override {
        QVSAppManager::resetManager();
        ui::Device::current().setPhone(568);
        window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        base::RunLoop::main().advance(1);
    }
    void settle() { base::RunLoop::main().advance(1); }
    std::shared_ptr<QVSLoginViewController> shownLogin() const {
        return std::dynamic_pointer_cast<QVSLoginViewController>(root->presentedViewController());
    }

    std::shared_ptr<QVSocialFlow> flow = [] {
        QVSocialFlow::setDefaultFlow(nullptr);
        return QVSocialFlow::defaultFlow();
    }();
    std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
    std::shared_ptr<ui::Window> window;
    ui::TestDriver driver;
    int runs = 0;
    std::function<void()> count = [this] { ++runs; };
};

TEST_F(SocialFlow, DefaultFlowIsOneObjectAndReplaceable) {
    EXPECT_EQ(QVSocialFlow::defaultFlow(), flow);
    auto other = std::make_shared<QVSocialFlow>();
    QVSocialFlow::setDefaultFlow(other);
    EXPECT_EQ(QVSocialFlow::defaultFlow(), other);
}

TEST_F(SocialFlow, AuthorizedOnlyWithASessionUser) {
    int authorized = 0;
    auto observer = base::NotificationCenter::defaultCenter().addObserver(
        kQVSUserDidAuthorize, [&](const base::Notification&) { ++authorized; });
    EXPECT_FALSE(flow->isAuthorized());
    QVSAppManager::manager()->setSessionUserId(7);
    EXPECT_TRUE(flow->isAuthorized());
    EXPECT_EQ(authorized, 1);
    QVSAppManager::manager()->setSessionUserId(std::nullopt);
    EXPECT_FALSE(flow->isAuthorized());
}

// A failed silent sign-in: strategies 0 and 1 hand the completion to the login screen, any
// other runs it at once; either way it runs exactly once.
TEST_F(SocialFlow, AutoLoginStrategiesRunTheCompletionOnce) {
    struct Case {
        int strategy;
        bool presents;
    };
    for (Case c : {Case{0, true}, Case{1, true}, Case{2, false}, Case{-3, false}, Case{9, false}}) {
        SCOPED_TRACE(c.strategy);
        runs = 0;
        flow->autoLogin("lastUser", c.strategy, count);
        EXPECT_EQ(runs, c.presents ? 0 : 1);
        settle();
        ASSERT_EQ(shownLogin() != nullptr, c.presents);
        if (c.presents) {
            EXPECT_EQ(runs, 0) << "runs only when the login screen is done with";
            ASSERT_TRUE(driver.tap(QVSLoginViewController::kCloseTitle));
            settle();
            EXPECT_EQ(shownLogin(), nullptr);
        }
        settle();
        EXPECT_EQ(runs, 1);
        EXPECT_FALSE(flow->hasPendingLoginCompletion());
    }
}

TEST_F(SocialFlow, StrategyOneDoesNotStackASecondLoginScreen) {
    flow->autoLogin("", QVSocialFlow::kLoginStrategyPresent, {});
    settle();
    auto first = shownLogin();
    ASSERT_NE(first, nullptr);

    flow->autoLogin("", QVSocialFlow::kLoginStrategyPresentUnlessShowing, count);
    EXPECT_EQ(runs, 1);
    settle();
    EXPECT_EQ(shownLogin(), first);
    EXPECT_EQ(first->presentedViewController(), nullptr);
}

TEST_F(SocialFlow, SignInThroughTheLoginScreenRunsTheCompletionAfterItCloses) {
    flow->autoLogin("lastUser", QVSocialFlow::kLoginStrategyPresent, count);
    settle();
    auto login = shownLogin();
    ASSERT_NE(login, nullptr);
    QVSAppManager::manager()->setSessionUserId(42);
    login->finishLogin();
    EXPECT_EQ(runs, 0) << "waits for the dismissal";
    settle();
    EXPECT_EQ(shownLogin(), nullptr);
    EXPECT_EQ(runs, 1);
    // A late close of the same screen must not run it again.
    login->close();
    settle();
    EXPECT_EQ(runs, 1);
}

TEST_F(SocialFlow, WithoutAWindowTheCompletionStillRuns) {
    window->setRootViewController(nullptr);
    flow->autoLogin("lastUser", QVSocialFlow::kLoginStrategyPresent, count);
    settle();
    EXPECT_EQ(runs, 1);
}

TEST_F(SocialFlow, FlowDroppedBeforeTheLoginShowsRunsNothing) {
    auto own = std::make_shared<QVSocialFlow>();
    own->autoLogin("lastUser", QVSocialFlow::kLoginStrategyPresent, count);
    own.reset();
    settle();
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(shownLogin(), nullptr);
}

TEST_F(SocialFlow, LinksAndSharingWaitForASignedInUser) {
    flow->processInspireLink("/photo/42", base::Value());
    settle();
    ASSERT_NE(shownLogin(), nullptr);
    ASSERT_TRUE(driver.tap(QVSLoginViewController::kCloseTitle));
    settle();
    EXPECT_TRUE(flow->openedLinks().empty()) << "closed without signing in";

    flow->processInspireLink("/photo/43", base::Value());
    settle();
    QVSAppManager::manager()->setSessionUserId(5);
    shownLogin()->finishLogin();
    settle();
    EXPECT_EQ(flow->openedLinks(), std::vector<std::string>{"/photo/43"});

    flow->showShareControllerWithImage(nullptr);
    EXPECT_EQ(flow->sharedImages().size(), 1u);
    EXPECT_EQ(shownLogin(), nullptr);
}

}  // namespace
