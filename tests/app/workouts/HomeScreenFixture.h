/*
 * Puts the home screen into a full window for a test and turns what the app sends out into plain
 * lists and numbers that can be compared. SetUp prepares language, trackers and social flow; a
 * test then fills the catalogue with packages and calls showHome, which builds the screens and
 * lets one simulated second pass. The recorder and the flow are held by the fixture and by global
 * slots at once, and TearDown empties those slots. The readers show what has been gathered up to
 * the moment they are called.
 */
#pragma once

// Shared set-up of the home screen and workout info screen tests: the packaged database in
// English, a catalogue from package ids, recorded analytics, a scripted social flow and a window
// whose root is the slide-out container with the home screen in front.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "WorkoutPackages.h"
#include "app/achievements/AchivementInitialization.h"
#include "app/core/AppSettings.h"
#include "app/core/DXEventTracker.h"
#include "app/core/DXQVCManager.h"
#include "app/core/Model.h"
#include "app/look/MyNavigationController.h"
#include "app/look/WLMSpinnerView.h"
#include "app/workouts/DXMainViewController.h"
#include "app/workouts/DXWorkoutsManager.h"
#include "platform/base/Json.h"
#include "platform/base/NotificationCenter.h"
#include "platform/media/PlayerItem.h"
#include "platform/svc/RecordingGoogleAnalytics.h"
#include "platform/ui/Device.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SlideOutViewController.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "social/frame/QVSocialFlow.h"

namespace hometest {

// A social flow whose sign-in state the test decides; login and capture are only recorded.
class ScriptedFlow : public QVSocialFlow {
  public:
    bool isAuthorized() const override { return authorized; }
    // Calls the completion before returning, so an automatic login is over as soon as it is
    // requested. The user key and strategy are stored as one string, "key/1" for strategy 1.
    void autoLogin(const std::string& userKey, int strategy, std::function<void()> done) override {
        autoLogins.push_back(userKey + "/" + std::to_string(strategy));
        if (done) done();
    }
    void showSocialLoginViewControllerWithCompletion(std::function<void()> done) override {
        ++loginScreens;
        // The login stays open until the test calls this function itself. A second login screen
        // replaces the stored completion of the first.
        pendingLogin = std::move(done);
    }
    void processInspireLink(const std::string& path, const base::Value&) override {
        links.push_back(path);
    }
    // The image callback is dropped, so a capture begins but never delivers a picture.
    void showCaptureControllerFromController(
        const std::shared_ptr<ui::ViewController>& from, gfx::Rect,
        std::function<void(std::shared_ptr<gfx::Image>)>) override {
        captureFrom.push_back(from);
    }

    bool authorized = false;
    std::vector<std::string> autoLogins;
    int loginScreens = 0;
    std::function<void()> pendingLogin;
    std::vector<std::string> links;
    std::vector<std::shared_ptr<ui::ViewController>> captureFrom;
};

class HomeFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        media::PlayerItem::setLoadsOnMainLoop(true);
        ui::Device::current().setPhone(568);
        AchivementInitialization::install();
        Model::instance();
        // The language is set before the change is announced, so observers that react to the
        // notification already read en_US.
        AppSettings::setCurrentLanguage("en_US");
        base::NotificationCenter::defaultCenter().post(kDXLanguageChangedNotification);
        MyNavigationController::setup();
        WLMSpinnerView::registerClass();
        svc::GoogleAnalytics::setShared(ga);
        DXEventTracker::setupWithLaunchOptions(base::Value(), "1");
        QVSocialFlow::setDefaultFlow(flow);
        // The observer captures the fixture, so the subscription must end before the fixture goes
        // away; TearDown resets it first.
        loginCompleted = base::NotificationCenter::defaultCenter().addObserver(
            DXMainViewController::kSocialUserLoginCompletedNotification,
            [this](const base::Notification&) { ++loginCompletedPosts; });
    }
    void TearDown() override {
        loginCompleted.reset();
        QVSocialFlow::setDefaultFlow(nullptr);
        svc::GoogleAnalytics::setShared(nullptr);
    }

    // The CRM package list: these ids, then the catalogue rebuilt.
    static void packages(const std::vector<std::string>& ids) {
        // The catalogue is rebuilt from the installed list, so the order matters: rebuilding first
        // would leave the earlier packages showing.
        workouttest::installWorkoutPackages(ids);
        DXWorkoutsManager::shared()->updateWorkoutsToShow();
    }

    // The window: the slide-out container, a rear screen and the home screen in front.
    void showHome(std::shared_ptr<DXMainViewController> screen = nullptr) {
        home = screen ? screen : DXMainViewController::create();
        nav = MyNavigationController::create(home);
        rear = std::make_shared<ui::ViewController>();
        reveal = std::make_shared<ui::SlideOutViewController>(rear, nav);
        window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
        window->setRootViewController(reveal);
        window->makeKeyAndVisible();
        DXWorkoutsManager::shared()->setDelegate(home);
        settle();
    }
    static void settle(double seconds = 1.0) { ui::TestDriver::advance(seconds); }

    // Analytics as sent: "screen:<name>" and "event:<category>/<action>/<label>".
    std::vector<std::string> analytics() const {
        std::vector<std::string> out;
        for (const auto& hit : ga->hits()) {
            // A missing field reads as "-", so an event without a label ends in "/-" and can be
            // told from one with an empty label.
            auto field = [&](const char* key) {
                auto found = hit.find(key);
                return found == hit.end() ? std::string("-") : found->second.stringValue();
            };
            // Hits that are neither screen views nor events are left out of the list.
            if (field("&t") == "screenview")
                out.push_back("screen:" + field("&cd"));
            else if (field("&t") == "event")
                out.push_back("event:" + field("&ec") + "/" + field("&ea") + "/" + field("&el"));
        }
        return out;
    }
    // Compares whole entries, so the text must include its "screen:" or "event:" prefix.
    bool sent(const std::string& entry) const {
        auto all = analytics();
        return std::find(all.begin(), all.end(), entry) != all.end();
    }
    // Returns the ids in the order tracked and keeps repeats, so a double report can be seen.
    static std::vector<unsigned> crmEvents() {
        std::vector<unsigned> out;
        for (const auto& e : DXQVCManager::defaultManager()->trackedEvents())
            out.push_back(e.eventId);
        return out;
    }
    // A counter that was never raised reads as 0.
    static double counter(const std::string& name) {
        const auto& all = DXQVCManager::defaultManager()->doubleCounters();
        auto found = all.find(name);
        return found == all.end() ? 0 : found->second;
    }
    static std::vector<std::string> checkpoints() {
        return DXQVCManager::defaultManager()->processedCheckpoints();
    }

    std::shared_ptr<svc::RecordingGoogleAnalytics> ga =
        std::make_shared<svc::RecordingGoogleAnalytics>();
    std::shared_ptr<ScriptedFlow> flow = std::make_shared<ScriptedFlow>();
    std::shared_ptr<DXMainViewController> home;
    std::shared_ptr<MyNavigationController> nav;
    std::shared_ptr<ui::ViewController> rear;
    std::shared_ptr<ui::SlideOutViewController> reveal;
    std::shared_ptr<ui::Window> window;
    ui::TestDriver driver;
    int loginCompletedPosts = 0;
    base::Subscription loginCompleted;
};

}  // namespace hometest
