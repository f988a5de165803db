// Workout and achievement titles are shown whole in every language on every device: the home
// tiles, the workout info screen and the achievements list.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "HomeScreenFixture.h"
#include "app/achievements/AchivementsViewController.h"
#include "app/core/AppSettings.h"
#include "app/workouts/DXWorkoutInfoViewController.h"
#include "app/workouts/DXWorkoutsManager.h"
#include "platform/base/NotificationCenter.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/Device.h"
#include "platform/ui/Label.h"
#include "platform/ui/TestDriver.h"

namespace {

using hometest::HomeFixture;

// The labels that carry workout and achievement titles.
const std::set<std::string> kTitleOutlets = {"workoutTitleLabel", "navigationTitle", "lbTitle"};

// Whether the label's bounds cut some of its text off, as it draws it.
bool isCut(const ui::Label& label) {
    // An empty label has nothing to lose, so it counts as whole whatever its size, even with zero
    // bounds.
    if (label.text().empty()) return false;
    gfx::TextAttributes a;
    a.font = label.effectiveFont();
    gfx::ParagraphStyle style;
    style.lineBreakMode = label.lineBreakMode();
    a.paragraphStyle = style;
    // Attributed text carries its own fonts and styles, so the attributes built above matter only
    // for a label that holds plain text. Measuring an attributed title with them would judge a
    // text the label does not draw.
    const gfx::AttributedString text =
        label.attributedText() ? *label.attributedText() : gfx::AttributedString(label.text(), a);
    const gfx::Rect b = label.bounds();
    // The text is laid out again under the label's own limits: its width, its line count and its
    // height. A title that fits the width can therefore still be cut by the number of lines or by
    // the height.
    return gfx::TextLayout(text, b.width(), label.numberOfLines(), b.height()).isTruncated();
}

class TitlesFit : public HomeFixture {
  protected:
    // What the screen cuts, as "outlet: text", page by page through its front-most list.
    static void collectCut(std::vector<std::string>& out) {
        ui::TestDriver driver;
        // The loop normally ends when the list can scroll no further; the bound of 40 pages only
        // keeps a list that goes on scrolling from hanging the test.
        for (int page = 0; page < 40; ++page) {
            // The type check belongs to the search: it is what makes the unchecked cast to Label
            // in the loop below valid.
            auto labels = driver.findAll([](const ui::View& v) {
                return kTitleOutlets.count(v.outletName()) && dynamic_cast<const ui::Label*>(&v);
            });
            for (const auto& v : labels) {
                auto label = std::static_pointer_cast<ui::Label>(v);
                // Labels outside the root are passed over on this page; they are measured on a
                // page whose scrolling brings them inside.
                if (!driver.isInsideRoot(label) || !isCut(*label)) continue;
                std::string entry = v->outletName() + ": " + label->text();
                // A title can stay in sight across two pages, so an entry already listed is not
                // added again.
                if (std::find(out.begin(), out.end(), entry) == out.end()) out.push_back(entry);
            }
            if (!driver.scrollPage(nullptr, ui::TestDriver::Direction::Down)) break;
        }
    }
};

TEST_F(TitlesFit, WorkoutAndAchievementTitlesAreWholeInEveryLanguageOnEveryDevice) {
    struct Device {
        const char* name;
        std::function<void()> set;
    };
    const Device devices[] = {
        {"phone 568", [] { ui::Device::current().setPhone(568); }},
        {"phone 480", [] { ui::Device::current().setPhone(480); }},
        {"tablet", [] { ui::Device::current().setPad(); }},
    };
    for (const char* language : {"en_US", "de_DE", "sp_SP", "fr_FR", "it_IT", "ru_RU"}) {
        AppSettings::setCurrentLanguage(language);
        // The language is switched and announced before the packages and screens are set up, so
        // that each screen below is built with the new titles.
        base::NotificationCenter::defaultCenter().post(kDXLanguageChangedNotification);
        packages({"1", "2", "3", "4", "5"});
        for (const auto& device : devices) {
            SCOPED_TRACE(std::string(language) + " on the " + device.name);
            // The device is chosen before any screen is built, because layouts and nibs depend on
            // it.
            device.set();
            std::vector<std::string> cut;
            showHome();
            collectCut(cut);
            for (const auto& workout : DXWorkoutsManager::shared()->workoutsToShow()) {
                auto group = workout->realtimeLessonsGroup();
                // A workout without a realtime group has nothing to open an info screen with.
                if (!group) continue;
                nav->pushViewController(DXWorkoutInfoViewController::create(
                                            std::make_shared<RealtimeLessonsGroup>(group)),
                                        false);
                settle();
                collectCut(cut);
                nav->popViewControllerAnimated(false);
                settle();
            }
            std::shared_ptr<ui::ViewController> list;
            if (ui::Device::current().isPad())
                list =
                    AchivementsViewController_iPad::create(AchivementsViewController::kIPadNibName);
            else
                list = AchivementsViewController_iPhone::create(
                    AchivementsViewController::kIPhoneNibName);
            nav->pushViewController(list, false);
            settle();
            collectCut(cut);
            // The list gathers the cuts of all the screens, so one failure prints every cut title
            // for this language and device together.
            EXPECT_TRUE(cut.empty()) << ::testing::PrintToString(cut);
        }
    }
    // The loop ends on the tablet, and the device setting outlives it, so the phone is put back
    // for whatever runs next.
    ui::Device::current().setPhone(568);
}

}  // namespace
