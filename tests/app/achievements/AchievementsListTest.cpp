/*
 * Drives the achievements list as a user would and checks its headers, rows, popup, layouts and
 * navigation. The tests that need special data change the stored items first and show the list
 * afterwards, so the screen is built from the changed values. The fixture puts the list in a
 * navigation stack of its own window and lets the run loop advance before anything is checked. The
 * last test builds its own window with a slide-out container, and also watches what the screen
 * reports to analytics and to the CRM.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/achievements/AchivementCell.h"
#include "app/achievements/AchivementDODays.h"
#include "app/achievements/AchivementDOTimed.h"
#include "app/achievements/AchivementInitialization.h"
#include "app/achievements/AchivementsViewController.h"
#include "app/core/AppSettings.h"
#include "app/core/DXEventTracker.h"
#include "app/core/DXQVCManager.h"
#include "app/core/Model.h"
#include "app/look/PJProgressView.h"
#include "app/look/UIColorCustomColor.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/svc/RecordingGoogleAnalytics.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PopupPresenter.h"
#include "platform/ui/SlideOutViewController.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"

namespace {

// Looks the item up in the store, so a value set on the result is what a list shown later will
// read.
AchivementDO item(int kind, std::int64_t id) {
    return AchivementSection::achivementSectionByType(kind).sectionAchievementById(id);
}

// The packaged achievements, and the phone list in a navigation stack of its own window.
class AchievementsList : public ::testing::Test {
  protected:
    void SetUp() override {
        AchivementInitialization::install();
        Model::instance();
        AppSettings::setCurrentLanguage("en_US");
        base::NotificationCenter::defaultCenter().post(kDXLanguageChangedNotification);
    }
    // Keeps the list and its window in the fixture, replacing those of an earlier call. The load
    // error is checked after settling, when the view has been put on screen. A failed ASSERT
    // leaves this helper and not the test that called it.
    void show(std::shared_ptr<AchivementsViewController> list) {
        screen = std::move(list);
        window = std::make_shared<ui::Window>();
        window->setRootViewController(ui::NavigationController::create(screen));
        window->makeKeyAndVisible();
        settle();
        ASSERT_FALSE(screen->loadError()) << screen->loadError()->description();
        ASSERT_TRUE(screen->tableView());
    }
    void showPhoneList() {
        show(AchivementsViewController_iPhone::create(AchivementsViewController::kIPhoneNibName));
    }
    // Moves the main run loop on by one second, which lets queued work and transitions finish
    // before the checks that follow.
    static void settle() { base::RunLoop::main().advance(1); }
    // Scrolls the row into view without animation and lays the table out before asking for the
    // cell, since a table keeps cells just for the rows on screen. The result is null when the row
    // has no cell or the cell is of another type.
    std::shared_ptr<AchivementCell> cell(int section, int row) {
        auto& table = *screen->tableView();
        table.scrollToRowAtIndexPath({section, row}, ui::TableViewScrollPosition::Middle, false);
        table.layoutSubviews();
        return std::dynamic_pointer_cast<AchivementCell>(
            table.cellForRowAtIndexPath({section, row}));
    }
    // The labels of a section's header, left then right.
    std::vector<std::shared_ptr<ui::Label>> headerLabels(int section) {
        std::vector<std::shared_ptr<ui::Label>> labels;
        auto header = screen->viewForHeaderInSection(*screen->tableView(), section);
        // Takes the labels in subview order, so index 0 is the title and index 1 the count. Other
        // subviews of the header are passed over.
        for (const auto& v : header->subviews())
            if (auto label = std::dynamic_pointer_cast<ui::Label>(v)) labels.push_back(label);
        return labels;
    }

    std::shared_ptr<AchivementsViewController> screen;
    std::shared_ptr<ui::Window> window;
};

TEST_F(AchievementsList, HeaderCountsReachedItemsInTheKindsColour) {
    // The packaged list has four days items with ids 0 to 3, so this one takes the free id 4 and
    // raises the total to five. With two of them reached below, the header reads "2/5".
    auto extra = AchivementDODays::createObject();  // a fifth days item
    extra.setAchivementID(4);
    extra.setDaysCount(60);
    // The section link is what makes the new item count in that section's header.
    extra.setSection(AchivementSection::achivementSectionByType(0));
    item(0, 0).setAchivementIsComplite(true);
    item(0, 2).setAchivementIsComplite(true);
    showPhoneList();

    EXPECT_EQ(screen->title(), "My Achievements");
    ASSERT_EQ(screen->tableView()->numberOfSections(), 3);
    const struct {
        int section;
        const char* title;
        const char* count;
        gfx::Color colour;
    } cases[] = {
        {0, "Days in a row", "2/5", UIColorCustomColor::myOrangeColor()},
        {1, "Workout streaks", "0/6", UIColorCustomColor::myGreenColor()},
        {2, "Hours of training", "0/4", UIColorCustomColor::myBlueColor()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        auto labels = headerLabels(c.section);
        ASSERT_EQ(labels.size(), 2u);
        EXPECT_EQ(labels[0]->text(), c.title);
        EXPECT_EQ(labels[1]->text(), c.count);
        EXPECT_EQ(labels[0]->textColor(), c.colour);
        EXPECT_EQ(labels[1]->textColor(), c.colour);
    }
}

TEST_F(AchievementsList, RowsShowABarWhileOpenAndTheBadgeOnceReached) {
    item(1, 0).setAchivementIsComplite(true);
    // 1.5 hours of 1 gives a progress of 1.5, which the row has to show as a full bar of 1.0.
    AchivementDOTimed(item(2, 0).object()).setComplitedHours(1.5f);  // past its target of 1
    auto empty = AchivementDODays(item(0, 1).object());
    empty.setDaysCount(0);                                           // 0 / 0: not a number
    // 2.5 / 5 = 0.5, the plain case between the two limits.
    AchivementDOTimed(item(2, 1).object()).setComplitedHours(2.5f);  // half of 5
    showPhoneList();

    // Section and row match the kind and id changed above, as the rows follow the item ids. For
    // the reached row the progress value is a filler and is not compared.
    const struct {
        const char* name;
        int section, row;
        bool reached;
        float progress;
    } cases[] = {
        {"reached chain item", 1, 0, true, 0},
        {"progress above 1 fills the bar", 2, 0, false, 1.0f},
        {"progress that is not a number leaves it empty", 0, 1, false, 0.0f},
        {"half way", 2, 1, false, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto row = cell(c.section, c.row);
        ASSERT_TRUE(row);
        // The badge and the bar are both present in a cell and are switched by their alpha, so a
        // reused cell has to set both sides again.
        EXPECT_EQ(row->achImage()->alpha(), c.reached ? 1 : 0);
        EXPECT_EQ(row->progressView()->alpha(), c.reached ? 0 : 1);
        EXPECT_EQ(row->lbInProgress()->alpha(), c.reached ? 0 : 1);
        // A reached row needs its badge image and nothing about the hidden bar, so the remaining
        // checks are skipped.
        if (c.reached) {
            EXPECT_TRUE(row->achImage()->image());
            continue;
        }
        EXPECT_EQ(row->lbInProgress()->text(), "In Progress");
        EXPECT_FLOAT_EQ(row->progressView()->progress(), c.progress);
        ASSERT_TRUE(row->progressView()->gradView());
        // The fill takes the colour of the row's section, so a cell reused from another section
        // must be recoloured.
        EXPECT_EQ(row->progressView()->gradView()->backgroundColor(),
                  AchivementsViewController::sectionColor(c.section));
    }
}

TEST_F(AchievementsList, ReusedCellsKeepOneBarAndOneSeparator) {
    showPhoneList();
    auto& table = *screen->tableView();
    // Scroll through the whole list several times so that cells are reused across sections.
    for (int pass = 0; pass < 3; ++pass) {
        for (int section = 0; section < table.numberOfSections(); ++section) {
            for (int row = 0; row < table.numberOfRowsInSection(section); ++row) {
                SCOPED_TRACE(std::to_string(section) + "/" + std::to_string(row));
                auto c = cell(section, row);
                ASSERT_TRUE(c);
                // A cell that added its bar again on reuse would have more than these two
                // subviews.
                EXPECT_EQ(c->progressView()->subviews().size(), 2u);  // fill and overlay
                int lines = 0;
                // Counts the views that carry the separator's tag instead of just finding one,
                // because viewWithTag() would not reveal a second line drawn on top of the first.
                for (const auto& v : c->contentView()->subviews())
                    if (v->tag() == AchivementCell::kSeparatorTag) ++lines;
                EXPECT_EQ(lines, 1);
                // The last row of a section hides its separator through alpha and keeps the view.
                // A cell that moves from a last row to another one must therefore get its alpha
                // set back to 1.
                const bool last = row == table.numberOfRowsInSection(section) - 1;
                EXPECT_EQ(c->contentView()->viewWithTag(AchivementCell::kSeparatorTag)->alpha(),
                          last ? 0 : 1);
            }
        }
        // Makes the table ask for its cells again, so the next pass goes over cells that have
        // already been filled once.
        table.reloadData();
    }
    // The sections have 4 + 6 + 4 = 14 rows and are walked three times. Creating one cell per row
    // would already reach 14 in the first pass, so a smaller number proves reuse.
    EXPECT_LT(table.createdCellCount(), 14);  // cells were reused
}

TEST_F(AchievementsList, OnlyAReachedRowOpensThePopupWithItsItem) {
    item(2, 1).setAchivementIsComplite(true);
    showPhoneList();
    auto& table = *screen->tableView();

    // The open row is tapped first, while no popup is up, so that a popup found here could come
    // from nothing else.
    table.tapRow({2, 0});  // open
    settle();
    EXPECT_FALSE(ui::PopupPresenter::popupViewController(screen));

    table.tapRow({2, 1});
    settle();
    // The phone list has to present the phone form of the popup; another type makes the cast null
    // and ends the test.
    auto popup = std::dynamic_pointer_cast<NewAchivementViewController_iPhone>(
        ui::PopupPresenter::popupViewController(screen));
    ASSERT_TRUE(popup);
    ASSERT_TRUE(popup->achivement());
    // Id and kind are both compared, since ids start at 0 in each kind and an id alone would not
    // tell the sections apart.
    EXPECT_EQ(popup->achivement()->achivementID(), 1);
    EXPECT_EQ(popup->achivement()->achivementSectionType(), 2);
    EXPECT_EQ(popup->lbDescription()->text(), "5 hours");
    // The list is the popup's delegate, so the popup can tell it about closing.
    EXPECT_EQ(popup->delegate(), screen);
}

// Both phone cases pass the same layout name, and the screen height decides which layout is
// loaded: 480 gives the one ending in _4 and 568 the one ending in _5. The device is set inside
// make, ahead of create(), so that creation and loading both see it.
TEST_F(AchievementsList, DevicesPickTheirLayouts) {
    const struct {
        const char* name;
        std::function<std::shared_ptr<AchivementsViewController>()> make;
        const char* layout;
    } cases[] = {
        {"phone 480",
         [] {
             ui::Device::current().setPhone(480);
             return AchivementsViewController_iPhone::create(
                 AchivementsViewController::kIPhoneNibName);
         },
         "AchivementsViewController_iPhone_4"},
        {"phone 568",
         [] {
             ui::Device::current().setPhone(568);
             return AchivementsViewController_iPhone::create(
                 AchivementsViewController::kIPhoneNibName);
         },
         "AchivementsViewController_iPhone_5"},
        {"tablet",
         [] {
             ui::Device::current().setPad();
             return AchivementsViewController_iPad::create(AchivementsViewController::kIPadNibName);
         },
         "AchivementsViewController_iPad"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        show(c.make());
        EXPECT_EQ(screen->nibName(), c.layout);
        // Besides the name of the layout, one row is fetched to show that its cells load too and
        // have their title label connected.
        auto row = cell(0, 0);
        ASSERT_TRUE(row);
        EXPECT_TRUE(row->lbTitle());
        EXPECT_EQ(row->lbTitle()->text(), "3 days in a row");
    }
}

}  // namespace

// As the side menu leaves it: the list at the root of the container's front stack. The menu
// button, the swipes and the bar's pan drive the container; opening is told to the CRM once and
// each appearance to the analytics; going back pops to the list.
TEST_F(AchievementsList, InTheContainerMenuControlsAndReports) {
    // The recorder is in place before the tracker is set up and the screen appears, so that the
    // first appearance is already among its hits.
    auto ga = std::make_shared<svc::RecordingGoogleAnalytics>();
    svc::GoogleAnalytics::setShared(ga);
    DXEventTracker::setupWithLaunchOptions(base::Value(), "1");
    DXQVCManager::defaultManager()->setupWithAppId("0123456789abcdef01234567");
    ui::Device::current().setPhone(568);
    screen = AchivementsViewController_iPhone::create(AchivementsViewController::kIPhoneNibName);
    auto nav = ui::NavigationController::create(screen);
    auto container =
        std::make_shared<ui::SlideOutViewController>(std::make_shared<ui::ViewController>(), nav);
    window = std::make_shared<ui::Window>();
    window->setRootViewController(container);
    window->makeKeyAndVisible();
    settle();
    ASSERT_FALSE(screen->loadError());
    // Counts the hits that are screen views and carry this screen's name. A hit may lack either
    // field, so both iterators are tested before use. The whole && chain is evaluated before +=,
    // which adds 0 or 1.
    const auto screens = [&] {
        long n = 0;
        for (const auto& hit : ga->hits()) {
            auto t = hit.find("&t"), cd = hit.find("&cd");
            n += t != hit.end() && t->second.stringValue() == "screenview" && cd != hit.end() &&
                 cd->second.stringValue() == AchivementsViewController::kScreenName;
        }
        return n;
    };
    // The parameters are compared as a whole map, so an event with an extra or a changed entry
    // would not be counted, nor would one that has a setting id.
    const auto pageViews = [] {
        long n = 0;
        for (const auto& e : DXQVCManager::defaultManager()->trackedEvents())
            n += e.eventId == AchivementsViewController::kDXCRMPageViewEventId &&
                 e.params == std::map<std::string, std::string>{{"title", "Achievements"}} &&
                 !e.settingId;
        return n;
    };
    EXPECT_EQ(pageViews(), 1);
    EXPECT_EQ(screens(), 1);

    auto item = screen->navigationItem()->leftBarButtonItem();
    ASSERT_TRUE(item);
    auto menu = std::dynamic_pointer_cast<ui::Button>(item->customView());
    ASSERT_TRUE(menu);
    // The button is larger than its one-character title needs, which leaves room to hit it with a
    // finger.
    EXPECT_EQ(menu->frame().size, gfx::Size(60, 40));
    EXPECT_EQ(menu->currentTitle(), "A");
    const auto& bar = nav->navigationBar()->gestureRecognizers();
    const std::shared_ptr<ui::GestureRecognizer> pan = container->panGestureRecognizer();
    EXPECT_NE(std::find(bar.begin(), bar.end(), pan), bar.end());

    ui::TestDriver driver;
    struct Step {
        const char* name;
        std::function<void()> act;
        ui::FrontViewPosition after;
    };
    // The steps depend on their order, as each starts where the one before it ended: Right, Left,
    // Right, Left, LeftSide. The same right swipe opens and closes, because it toggles just as the
    // button does.
    const Step steps[] = {
        {"menu button opens", [&] { EXPECT_TRUE(driver.tap(menu)); }, ui::FrontViewPosition::Right},
        {"menu button closes", [&] { EXPECT_TRUE(driver.tap(menu)); }, ui::FrontViewPosition::Left},
        {"right swipe opens",
         [&] {
             EXPECT_TRUE(
                 driver.swipe(screen->view(), ui::SwipeGestureRecognizer::Direction::Right));
         },
         ui::FrontViewPosition::Right},
        {"right swipe closes",
         [&] {
             EXPECT_TRUE(
                 driver.swipe(screen->view(), ui::SwipeGestureRecognizer::Direction::Right));
         },
         ui::FrontViewPosition::Left},
        {"left swipe shows the right side",
         [&] {
             EXPECT_TRUE(driver.swipe(screen->view(), ui::SwipeGestureRecognizer::Direction::Left));
         },
         ui::FrontViewPosition::LeftSide},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        // The position is read after the move has had time to end.
        settle();
        EXPECT_EQ(container->frontViewPosition(), step.after);
    }
    // The last step left the front view at LeftSide, so the container is toggled once more before
    // the navigation part begins.
    container->rightRevealToggle(false);
    settle();

    // Another screen over the list, then back: one more appearance, no second page view.
    nav->pushViewController(std::make_shared<ui::ViewController>(), false);
    settle();
    // The handler is called directly and without a sender. With another screen on top it pops back
    // to the list.
    screen->leftButtonPressed(nullptr);
    settle();
    EXPECT_EQ(nav->topViewController(), screen);
    // The two appearances are the first showing and the return after the pop. The menu steps in
    // between add none, while the page view stays at the one sent at the start.
    EXPECT_EQ(screens(), 2);
    EXPECT_EQ(pageViews(), 1);
    // The analytics object is shared by the whole process, so it is taken out again to keep later
    // tests from reporting to this recorder.
    svc::GoogleAnalytics::setShared(nullptr);
}
