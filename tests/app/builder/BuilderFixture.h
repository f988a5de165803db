/*
 * Gives the builder tests a common start and a way to put a screen up. Before each test SetUp puts
 * the process-wide device, language and media loading into a known state, because tests change
 * them freely; show() then wraps a screen in a new navigation stack and window and lets time run.
 * Helpers that look at the stack read nav, so they work only after show().
 */
#pragma once

// The packaged database in English, a phone of 568 points and a window whose root is a
// navigation stack, as the screen links leave the builder's screens.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/core/AppSettings.h"
#include "app/core/FitnessLesson.h"
#include "app/core/Model.h"
#include "app/look/MyNavigationController.h"
#include "app/look/WLMSpinnerView.h"
#include "app/workouts/RealtimeLessonsGroupViewController.h"
#include "content/ContentPeer.h"
#include "platform/base/Files.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/media/PlayerItem.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Device.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"

namespace buildertest {

class BuilderFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        media::PlayerItem::setLoadsOnMainLoop(true);
        ui::Device::current().setPhone(568);
        Model::instance();
        AppSettings::setCurrentLanguage("en_US");
        // Posted after the language is set, so an observer that reads the setting finds English.
        base::NotificationCenter::defaultCenter().post(kDXLanguageChangedNotification);
        MyNavigationController::setup();
        WLMSpinnerView::registerClass();
    }

    // May be called again within a test: nav and window are replaced by new ones sized from the
    // device as it stands, so a device change must come before the call.
    void show(std::shared_ptr<ui::ViewController> screen) {
        nav = MyNavigationController::create(std::move(screen));
        window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        settle();
    }
    static void settle(double seconds = 1.0) { ui::TestDriver::advance(seconds); }

    // Real media on the device for these exercises, so nothing is downloaded.
    static void putFiles(const std::vector<FitnessLesson>& exercises) {
        auto media = [](const char* name) {
            return base::files::join(peers::ContentPeer::defaultMediaDir(), name);
        };
        for (const auto& f : exercises) {
            // The same exercise may be listed twice or have a file from an earlier call, so
            // overwriting is allowed; a missing source makes copy_file throw and the test fail.
            std::filesystem::copy_file(media("sound_en.mp3"), f.soundPath(),
                                       std::filesystem::copy_options::overwrite_existing);
            std::filesystem::copy_file(media("video.mp4"), f.videoPath(),
                                       std::filesystem::copy_options::overwrite_existing);
        }
    }
    static void putAllFiles() { putFiles(FitnessLesson::allObjects()); }

    // Searches the whole stack, not just its top, and gives null when no player was pushed.
    std::shared_ptr<RealtimeLessonsGroupViewController> player() const {
        for (auto& vc : nav->viewControllers())
            if (auto p = std::dynamic_pointer_cast<RealtimeLessonsGroupViewController>(vc))
                return p;
        return nullptr;
    }
    static std::vector<std::string> alertMessages() {
        std::vector<std::string> out;
        for (const auto& alert : ui::AlertView::visibleAlerts()) out.push_back(alert->message());
        return out;
    }

    std::shared_ptr<MyNavigationController> nav;
    std::shared_ptr<ui::Window> window;
    ui::TestDriver driver;
};

}  // namespace buildertest
