/*
 * Drives the home screen through its tiles, side menu, photo strip and the steps that follow a
 * finished workout, and checks what was shown and what was recorded. A test fills the catalogue,
 * sets the sign-in state or device if it matters, shows the screen, acts, and lets pending
 * transitions settle before it looks. After a workout the share screen comes first, then
 * achievement popups, and an offer waits while such a popup is in front. The device, default CRM
 * manager, notification centre and image resolver are shared objects, so changes to them reach
 * beyond one screen.
 */
#include <gtest/gtest.h>

#include "HomeScreenFixture.h"
#include "app/achievements/AchivementDO.h"
#include "app/achievements/AchivementDOCycled.h"
#include "app/achievements/AchivementSectionCycled.h"
#include "app/achievements/DXShareViewController.h"
#include "app/achievements/NewAchivementViewController.h"
#include "app/core/RealtimeLessonsGroup.h"
#include "app/workouts/DXWorkoutButtonView.h"
#include "app/workouts/DXWorkoutInfoViewController.h"
#include "crm/client/QVCOffer.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PopupPresenter.h"
#include "platform/ui/SwipeGestureRecognizer.h"

using namespace hometest;

namespace {

// A home screen that notes when the achievement check runs and what had happened by then;
// it can announce an achievement during the check as the rules do.
class RecordingHome : public DXMainViewController {
  public:
    // The state is noted before the base method runs, because the real rules may announce
    // achievements themselves and would blur what had happened by the time of the check.
    void runAchievementCheck(const RealtimeLessonsGroup& workout) override {
        order.push_back("check");
        // The share screen is a presented controller on the phone and a popup on the tablet, so
        // either one counts.
        shareShownAtCheck =
            static_cast<bool>(presentedViewController()) ||
            static_cast<bool>(ui::PopupPresenter::popupViewController(shared_from_this()));
        // Checkpoints and events are added into one number, so a record of either kind made before
        // the check would raise it.
        crmRecordsAtCheck = DXQVCManager::defaultManager()->processedCheckpoints().size() +
                            DXQVCManager::defaultManager()->trackedEvents().size();
        // Runs only if a test has set an achievement. It posts ahead of the base call, so this
        // announcement comes before those of the real rules.
        if (announce) {
            base::Value info;
            info[kAchivementKey] = base::Value::object(std::make_shared<AchivementDO>(announce));
            base::NotificationCenter::defaultCenter().post(kAchivementCheckedNotification, nullptr,
                                                           info);
        }
        DXMainViewController::runAchievementCheck(workout);
    }
    std::vector<std::string> order;
    bool shareShownAtCheck = false;
    std::size_t crmRecordsAtCheck = 0;
    AchivementDO announce;
};

// Adds ways to reach tiles and the top screen to the shared fixture. Looking up a tile scrolls the
// grid, so a lookup changes the scroll position a test sees afterwards.
class HomeScreen : public HomeFixture {
  protected:
    int tileCount() { return home->workoutsCollectionView()->numberOfItemsInSection(0); }
    // The tile of item i, scrolled to the top of the grid as far as the content allows (tiles
    // are reused: read it before asking for another).
    std::shared_ptr<DXWorkoutButtonView> tileAt(int i) {
        auto grid = home->workoutsCollectionView();
        const auto ip = ui::IndexPath::forItem(i, 0);
        const double maxY = std::max(0.0, grid->contentSize().height - grid->bounds().size.height);
        // The offset stops at the end of the content: with content 900 high in a grid 400 high, a
        // tile starting at 620 is scrolled to 500, not 620.
        grid->setContentOffset({0, std::min(maxY, grid->frameForItemAtIndexPath(ip).origin.y)});
        // The grid has to lay out at the new offset first, or the cell asked for next might not
        // exist yet.
        grid->layoutIfNeeded();
        return std::dynamic_pointer_cast<DXWorkoutButtonView>(grid->cellForItemAtIndexPath(ip));
    }
    // Scrolls through the items until one has the group id. The search stops there, so the tile
    // returned is still the one in view; the result is null if no entry matches.
    std::shared_ptr<DXWorkoutButtonView> tileFor(std::uint32_t groupId) {
        for (int i = 0; i < tileCount(); ++i) {
            auto t = tileAt(i);
            if (t && t->workout() && t->workout()->groupId() == groupId) return t;
        }
        return nullptr;
    }
    std::shared_ptr<ui::ViewController> top() { return nav->topViewController(); }
    static RealtimeLessonsGroup workout(std::int64_t groupId) {
        return RealtimeLessonsGroup::lessonsGroupByGroupId(groupId);
    }
    // The returned pointer keeps the recording type, so a test can read its notes and call the
    // workout callbacks directly.
    std::shared_ptr<RecordingHome> showRecordingHome() {
        auto screen = std::make_shared<RecordingHome>();
        showHome(screen);
        return screen;
    }
};

}  // namespace

TEST_F(HomeScreen, ShowsOneTilePerCatalogueEntryWithUpperCasedTitleAndPicture) {
    std::string picturePath = ::testing::TempDir() + "/tile.png";
    ASSERT_TRUE(gfx::Image::filled(gfx::Color::red(), {4, 4})->writePng(picturePath).ok());
    // Resolves one picture name to the file written above and no other. The resolver is shared by
    // all images, which is why the test clears it at its end.
    gfx::Image::setNamedResolver([picturePath](const std::string& name, const std::string&) {
        return name == "photo_99" ? std::optional<std::string>(picturePath) : std::nullopt;
    });
    packages({"3", "1", "99", "100"});
    showHome();

    ASSERT_EQ(tileCount(), 4);
    std::vector<std::string> titles;
    // The titles are copied out as strings one by one, because asking for the next tile may reuse
    // the view of the previous one.
    for (int i = 0; i < 4; ++i) titles.push_back(tileAt(i)->workoutTitleLabel()->text());
    EXPECT_EQ(titles[0], "7-MINUTE WORKOUT");
    EXPECT_EQ(titles[2], "MORE FROM NEVORIA");
    EXPECT_EQ(titles[3], "COMING SOON");
    auto moreApps = tileFor(99);
    ASSERT_TRUE(moreApps->workoutIcon()->image());
    EXPECT_EQ(moreApps->workoutIcon()->image(), gfx::Image::named("photo_99"));
    EXPECT_FALSE(moreApps->workoutEnabledView()->isHidden());

    // A reused tile shows only its new entry.
    moreApps->setWorkout(DXWorkoutsManager::shared()->workoutsToShow()[0]);
    EXPECT_EQ(moreApps->workoutTitleLabel()->text(), "7-MINUTE WORKOUT");
    // The picture of the old entry must be gone too, not only its title.
    EXPECT_NE(moreApps->workoutIcon()->image(), gfx::Image::named("photo_99"));
    gfx::Image::setNamedResolver({});
}

TEST_F(HomeScreen, EmptyCatalogueKeepsStripAndMenuButton) {
    packages({});
    showHome();
    EXPECT_EQ(home->workoutsCollectionView()->numberOfItemsInSection(0), 0);
    ASSERT_TRUE(home->socialStrip());
    // Without any tile the strip must still sit in its band, so building it can't depend on the
    // catalogue.
    EXPECT_EQ(home->socialStrip()->superview(), home->socialView());
    auto menu = home->navigationItem()->leftBarButtonItem();
    ASSERT_TRUE(menu);
    auto button = std::dynamic_pointer_cast<ui::Button>(menu->customView());
    ASSERT_TRUE(button);
    EXPECT_EQ(button->titleForState(ui::ControlState::Normal), std::optional<std::string>("A"));
    EXPECT_TRUE(home->navigationItem()->rightBarButtonItems().empty());
}

TEST_F(HomeScreen, LoadLogsTheScreenAndSignsInSilentlyWhenSignedOut) {
    packages({"1"});
    showHome();
    EXPECT_TRUE(sent("screen:workouts (home)"));
    EXPECT_EQ(checkpoints(), (std::vector<std::string>{"main_screen_opened"}));
    // The number of events is asserted, not just expected, because the next line reads the first
    // one.
    ASSERT_EQ(crmEvents(), (std::vector<unsigned>{100}));
    EXPECT_EQ(DXQVCManager::defaultManager()->trackedEvents()[0].params.at("title"), "Home");
    EXPECT_EQ(flow->autoLogins, (std::vector<std::string>{"lastUser/2"}));
    EXPECT_EQ(loginCompletedPosts, 1);
}

TEST_F(HomeScreen, SignedInAtLoadNeitherPostsNorFollowsSettings) {
    packages({"1"});
    // Has to be set before the screen loads, since that is when the silent sign-in and the
    // settings registration are decided.
    flow->authorized = true;
    showHome();
    EXPECT_TRUE(flow->autoLogins.empty());
    EXPECT_EQ(loginCompletedPosts, 0);
    // A settings update would clear the right bar items again.
    home->navigationItem()->setRightBarButtonItems({std::make_shared<ui::BarButtonItem>()});
    base::NotificationCenter::defaultCenter().post(QVCSettingsDidUpdateNotification);
    EXPECT_EQ(home->navigationItem()->rightBarButtonItems().size(), 1u);
}

TEST_F(HomeScreen, SpecialTilesRecordTheirTapsAndOnlyMoreAppsOpensTheStore) {
    packages({"1", "99", "100"});
    showHome();
    // What had been recorded when the store link was opened.
    std::size_t crmAtOpen = 0, analyticsAtOpen = 0;
    // The handler runs while the link is being opened, so its two counts separate what was
    // recorded before the opening from what came after. It refers to local variables and therefore
    // must be unregistered before the test ends.
    ui::Application::shared().registerURLScheme("https", [&](const std::string&) {
        crmAtOpen = crmEvents().size();
        analyticsAtOpen = analytics().size();
        return true;
    });
    // Taken after loading, so the event recorded by the load itself is not counted as part of the
    // tap.
    const std::size_t crmBefore = crmEvents().size();

    ASSERT_TRUE(driver.tap(tileFor(99)->startButton()));
    ASSERT_EQ(ui::Application::shared().openedURLs().size(), 1u);
    EXPECT_EQ(ui::Application::shared().openedURLs()[0],
              "https://apps.store.corvana.test/WebObjects/MZContentLink.woa/wa/"
              "link?mt=8&path=apps%2fnevoria");
    EXPECT_EQ(crmAtOpen, crmBefore + 1);                 // 316 before the open
    EXPECT_EQ(analytics().size(), analyticsAtOpen + 1);  // event 2 after it
    EXPECT_EQ(analytics().back(), "event:workouts/select/Nevoria apps");

    ASSERT_TRUE(driver.tap(tileFor(100)->startButton()));
    EXPECT_EQ(analytics().back(), "event:workouts/select/comming soon");
    // 100 comes from the load, 316 from the tile for more apps and 317 from the one that is coming
    // soon. The link count checked next stays at 1, as the second tap opens nothing.
    EXPECT_EQ(crmEvents(), (std::vector<unsigned>{100, 316, 317}));
    EXPECT_EQ(ui::Application::shared().openedURLs().size(), 1u);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    ui::Application::shared().unregisterURLScheme("https");
}

TEST_F(HomeScreen, WorkoutTilePushesItsInfoScreenUnlessTheMenuIsOpen) {
    packages({"1"});
    showHome();
    reveal->setFrontViewPosition(ui::FrontViewPosition::Right, false);
    EXPECT_TRUE(home->isLeftActive());
    // Calls the tile's handler directly instead of tapping, so it is the open menu check that has
    // to stop the push and not a view covering the button.
    tileFor(1)->onStartWorkoutButton();
    settle();
    EXPECT_EQ(nav->viewControllers().size(), 1u);

    reveal->setFrontViewPosition(ui::FrontViewPosition::Left, false);
    EXPECT_FALSE(home->isLeftActive());
    // The same tile with the menu closed now leads to a push, which shows that the menu position
    // alone made the difference.
    ASSERT_TRUE(driver.tap(tileFor(1)->startButton()));
    settle();
    auto info = std::dynamic_pointer_cast<DXWorkoutInfoViewController>(top());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->workout()->groupId(), 1);
}

TEST_F(HomeScreen, MenuButtonAndSwipeToggleTheSideMenu) {
    packages({"1"});
    showHome();
    auto menu = home->navigationItem()->leftBarButtonItem()->customView();
    std::dynamic_pointer_cast<ui::Button>(menu)->sendActionsForControlEvents(
        ui::ControlEvent::TouchUpInside);
    settle();
    EXPECT_EQ(reveal->frontViewPosition(), ui::FrontViewPosition::Right);
    EXPECT_TRUE(home->isLeftActive());
    // The second press closes the menu again, so the swipe that follows starts from the closed
    // position and has to open it by itself.
    std::dynamic_pointer_cast<ui::Button>(menu)->sendActionsForControlEvents(
        ui::ControlEvent::TouchUpInside);
    settle();
    EXPECT_FALSE(home->isLeftActive());
    EXPECT_TRUE(driver.swipe(home->view(), ui::SwipeGestureRecognizer::Direction::Right));
    settle();
    EXPECT_EQ(reveal->frontViewPosition(), ui::FrontViewPosition::Right);
}

TEST_F(HomeScreen, FinishedWorkoutSharesChecksAchievementsThenRecordsInThatOrder) {
    packages({"1"});
    auto screen = showRecordingHome();
    const std::size_t eventsBefore = crmEvents().size();
    // The second argument tells how the workout ended: with 0 it is treated as finished, while the
    // test for leaving early passes 1 and nothing happens.
    screen->onEndedWorkout(workout(1), 0);
    settle();

    EXPECT_EQ(screen->order, (std::vector<std::string>{"check"}));
    EXPECT_TRUE(screen->shareShownAtCheck);
    // The final checkpoints include the one for the finished workout, which must not exist yet at
    // the check. With two checkpoints at the end and one event from the load, the check must have
    // seen 2 - 1 + 1 = 2 records.
    EXPECT_EQ(screen->crmRecordsAtCheck, checkpoints().size() - 1 + eventsBefore);
    EXPECT_TRUE(
        std::dynamic_pointer_cast<DXShareViewController_iPhone>(screen->presentedViewController()));
    EXPECT_EQ(checkpoints(), (std::vector<std::string>{"main_screen_opened", "workout_finished"}));
    EXPECT_EQ(counter("finished_workouts_count"), 1);
    ASSERT_EQ(crmEvents().size(), eventsBefore + 1);
    const auto finished = DXQVCManager::defaultManager()->trackedEvents().back();
    EXPECT_EQ(finished.eventId, 307u);
    EXPECT_EQ(finished.params.at("event"), "workout");
    EXPECT_EQ(finished.params.at("category"), "finished");
    EXPECT_EQ(finished.params.at("action"), workout(1).title());

    // Closing the phone's share screen dismisses it.
    screen->shareViewControllerDidClose();
    settle();
    EXPECT_FALSE(screen->presentedViewController());
}

TEST_F(HomeScreen, LeftEarlyChangesNothing) {
    packages({"1"});
    auto screen = showRecordingHome();
    // The whole list is kept rather than its length, so a replaced event would be noticed as well
    // as an added one.
    const auto eventsBefore = crmEvents();
    screen->onEndedWorkout(workout(1), 1);
    settle();
    EXPECT_TRUE(screen->order.empty());
    EXPECT_FALSE(screen->presentedViewController());
    EXPECT_FALSE(ui::PopupPresenter::popupViewController(screen));
    EXPECT_EQ(checkpoints(), (std::vector<std::string>{"main_screen_opened"}));
    EXPECT_EQ(counter("finished_workouts_count"), 0);
    EXPECT_EQ(crmEvents(), eventsBefore);
}

// The phone's share screen comes first, over the home screen; the popup waits for it to close,
// so that nothing covers the popup before it was seen.
TEST_F(HomeScreen, AnnouncedAchievementShowsItsPopupOnceTheShareScreenClosed) {
    packages({"1"});
    auto screen = std::make_shared<RecordingHome>();
    auto items = AchivementDO::allObjects();
    ASSERT_FALSE(items.empty());
    // Set before the workout ends, because the announcement is posted from within the achievement
    // check.
    screen->announce = items.front();
    showHome(screen);
    // As the player ends: its pop back to the home screen is still running.
    nav->pushViewController(std::make_shared<ui::ViewController>(), false);
    settle();
    // The animated pop is deliberately left unsettled, so the workout ends in the middle of a
    // transition. The share screen must still appear once it is over.
    nav->popToRootViewControllerAnimated(true);
    screen->onEndedWorkout(workout(1), 0);
    EXPECT_FALSE(ui::PopupPresenter::popupViewController(screen));
    settle();
    auto share =
        std::dynamic_pointer_cast<DXShareViewController_iPhone>(screen->presentedViewController());
    ASSERT_TRUE(share);
    // The achievement has been announced by now, but its popup must wait as long as the share
    // screen is up.
    EXPECT_FALSE(ui::PopupPresenter::popupViewController(screen));

    share->didClose();
    settle();
    EXPECT_FALSE(screen->presentedViewController());
    auto popup = std::dynamic_pointer_cast<NewAchivementViewController_iPhone>(
        ui::PopupPresenter::popupViewController(screen));
    ASSERT_TRUE(popup);
    EXPECT_TRUE(*popup->achivement() == items.front());
    // The cast turns the screen into its delegate base first, since the address of a base within
    // an object can differ from that of the object.
    EXPECT_EQ(popup->delegate().get(),
              static_cast<NewAchivementViewControllerDelegate*>(screen.get()));

    // The rules' own announcement of the same workout follows once that popup has gone.
    popup->didDismiss(nullptr);
    settle();
    auto next = std::dynamic_pointer_cast<NewAchivementViewController_iPhone>(
        ui::PopupPresenter::popupViewController(screen));
    ASSERT_TRUE(next);
    // The second announcement must get a popup of its own; finding the first one again would mean
    // that it had never gone away.
    EXPECT_NE(next, popup);
    EXPECT_EQ(next->achivement()->achivementSectionType(), 1);
    next->didDismiss(nullptr);
    settle();
    // Two announcements were made, so after two dismissals nothing may be left waiting.
    EXPECT_FALSE(ui::PopupPresenter::popupViewController(screen));
}

TEST_F(HomeScreen, SettingsAreStillFollowedAfterAFinishedWorkout) {
    packages({"1"});
    // No announcement is set on this screen, so the popup expected below comes from the real
    // rules.
    auto screen = showRecordingHome();
    screen->onEndedWorkout(workout(1), 0);
    settle();
    screen->shareViewControllerDidClose();
    settle();
    // The first workout reached an achievement: its popup closes as a person would close it.
    auto popup = std::dynamic_pointer_cast<NewAchivementViewController>(
        ui::PopupPresenter::popupViewController(screen));
    ASSERT_TRUE(popup);
    popup->didDismiss(nullptr);
    settle();

    // The settings registration made at load still runs: it clears the right bar items.
    screen->navigationItem()->setRightBarButtonItems({std::make_shared<ui::BarButtonItem>()});
    base::NotificationCenter::defaultCenter().post(QVCSettingsDidUpdateNotification);
    EXPECT_TRUE(screen->navigationItem()->rightBarButtonItems().empty());

    // The announcement registration went with the popup; a later announcement shows nothing.
    base::Value info;
    info[DXMainViewController::kAchivementKey] =
        base::Value::object(std::make_shared<AchivementDO>(AchivementDO::allObjects().front()));
    // Posted the same way as during a check. With no listener left it must pass without effect,
    // otherwise achievements announced outside a finished workout would pop up over the home
    // screen.
    base::NotificationCenter::defaultCenter().post(
        DXMainViewController::kAchivementCheckedNotification, nullptr, info);
    EXPECT_FALSE(ui::PopupPresenter::popupViewController(screen));
}

TEST_F(HomeScreen, PhotoStripOpensThePhotoLinkAndCaptureAfterSignIn) {
    packages({"1"});
    showHome();
    home->didSelectPhoto(std::make_shared<QVSPhoto>(42));
    EXPECT_EQ(flow->links, (std::vector<std::string>{"/photo/42"}));

    home->didSelectTakePhotoButton();  // signed out: the login screen first
    EXPECT_EQ(flow->loginScreens, 1);
    EXPECT_TRUE(flow->captureFrom.empty());
    // The callback is asserted to be set before it is called, as calling an empty one would fail
    // in a less readable way.
    ASSERT_TRUE(flow->pendingLogin);
    flow->pendingLogin();  // closed without signing in
    EXPECT_TRUE(flow->captureFrom.empty());

    home->didSelectTakePhotoButton();
    // The sign-in state changes before the callback runs, because the callback carries no result
    // and the screen has to look the state up. The first round ran it while still signed out, and
    // no capture followed.
    flow->authorized = true;
    flow->pendingLogin();
    ASSERT_EQ(flow->captureFrom.size(), 1u);
    EXPECT_EQ(flow->captureFrom[0], home);
}

TEST_F(HomeScreen, GridKeepsTheSidesFreeOnlyOnTheTablet) {
    struct Case {
        bool pad;
        double side;
    };
    for (const Case& c : {Case{false, 0}, Case{true, 160}}) {
        SCOPED_TRACE(c.pad ? "pad" : "phone");
        if (c.pad)
            ui::Device::current().setPad();
        else
            ui::Device::current().setPhone(568);
        // Catalogue and screen are built again for each device, as the insets depend on the device
        // the screen was made for.
        packages({"1", "2"});
        showHome();
        const auto& inset = home->workoutsCollectionView()->collectionViewLayout().sectionInset;
        EXPECT_EQ(inset.left, c.side);
        EXPECT_EQ(inset.right, c.side);
        EXPECT_EQ(inset.top, 30);
        // The bottom inset equals the height of the band with the photo strip, so the last tiles
        // can be scrolled clear of it.
        EXPECT_EQ(inset.bottom, home->socialView()->frame().size.height);
        for (int i = 0; i < tileCount(); ++i) {
            auto tile = tileAt(i);
            // The inset must show in the tile positions as well: in a grid 768 wide with sides of
            // 160, tiles have to stay between 160 and 608.
            EXPECT_GE(tile->frame().origin.x, c.side);
            EXPECT_LE(tile->frame().origin.x + tile->frame().size.width,
                      home->workoutsCollectionView()->bounds().size.width - c.side);
        }
    }
}

// The photo strip spans the band at the foot of the screen on every device, in either
// orientation: on a tablet its row takes the width beside a round take-photo button of twice the
// tablet's corner radius.
TEST_F(HomeScreen, ThePhotoStripSpansItsBandOnEveryDevice) {
    for (const bool pad : {false, true}) {
        SCOPED_TRACE(pad ? "tablet" : "phone");
        if (pad)
            ui::Device::current().setPad();
        else
            ui::Device::current().setPhone(568);
        packages({"1"});
        showHome();
        // The phone is checked once, the tablet twice: as first shown and again after the window
        // has turned.
        for (int turn = 0; turn < (pad ? 2 : 1); ++turn) {
            SCOPED_TRACE(turn);
            if (turn > 0) {
                window->rotate();
                settle();
            }
            // Strip and band are read again on each turn, so the values compared belong to the
            // same orientation.
            auto strip = home->socialStrip();
            ASSERT_TRUE(strip);
            const gfx::Rect band = home->socialView()->bounds();
            EXPECT_EQ(strip->frame(), band);
            auto button = strip->takePhotoButton();
            // A width of twice the corner radius makes the button round: a radius of 30 needs a
            // width of 60.
            EXPECT_EQ(button->frame().width(), 2 * button->cornerRadius());
            EXPECT_LE(button->frame().maxY(), band.height());
            auto row = strip->photoCollection()->frame();
            EXPECT_LE(row.maxX(), button->frame().minX());
            // At most 20 points may be lost to gaps: with a band of 768 and a button of 60 the row
            // must be at least 688 wide. The line before keeps it from running under the button.
            EXPECT_GE(row.width(), band.width() - button->frame().width() - 20);
            EXPECT_EQ(ui::TestDriver().layoutFaults(strip), std::vector<std::string>{});
        }
    }
}

// The real rules run for a finished workout: the first one reaches the first chain item, whose
// popup shows on each device once the share screen has gone.
TEST_F(HomeScreen, FirstFinishedWorkoutShowsTheFirstAchievementOnEachDevice) {
    for (const bool pad : {false, true}) {
        SCOPED_TRACE(pad ? "tablet" : "phone");
        if (pad)
            ui::Device::current().setPad();
        else
            ui::Device::current().setPhone(568);
        packages({"1"});
        // A fresh chain for each device.
        auto chain =
            AchivementSectionCycled(AchivementSection::achivementSectionByType(1).object());
        // The progress of the chain outlives the screen, so it is put back before each pass.
        // Otherwise the workout on the phone would leave the first item completed, and the
        // tablet's workout could not reach it again.
        chain.setTrainingLastId("a");
        auto first = AchivementDOCycled(chain.cycledAchievementById("0").object());
        first.setAchivementIsComplite(false);
        first.setTrainigCountIsDone(0);
        showHome();
        home->onEndedWorkout(workout(1), 0);
        settle();

        // The two devices show the share screen in different ways, as a popup or as a presented
        // controller, and it must be closed before the achievement popup can come.
        if (pad) {
            auto share = std::dynamic_pointer_cast<DXShareViewController_iPad>(
                ui::PopupPresenter::popupViewController(home));
            ASSERT_TRUE(share);
            share->didClose();
            settle();
        } else {
            auto share = std::dynamic_pointer_cast<DXShareViewController_iPhone>(
                home->presentedViewController());
            ASSERT_TRUE(share);
            share->didClose();
            settle();
        }
        // Cast to the common base class, since the concrete popup type differs between the
        // devices.
        auto popup = std::dynamic_pointer_cast<NewAchivementViewController>(
            ui::PopupPresenter::popupViewController(home));
        ASSERT_TRUE(popup);
        ASSERT_TRUE(popup->achivement());
        EXPECT_EQ(popup->achivement()->achivementSectionType(), 1);
        EXPECT_EQ(popup->achivement()->achivementID(), 0);
        EXPECT_TRUE(popup->achivement()->achivementIsComplite());
        // Removes the popup, so the next device doesn't start with one still showing.
        ui::PopupPresenter::dismissPopupViewController(home, ui::PopupAnimation::Fade);
        settle();
    }
}

namespace {

// A CRM manager that only records the offers it is asked to show.
class OfferRecordingManager : public DXQVCManager {
  public:
    // The base method is not called, so no offer really appears and the popups under test stay
    // undisturbed.
    void processOffer(const std::shared_ptr<QVCOffer>& offer) override { shown.push_back(offer); }
    std::vector<std::shared_ptr<QVCOffer>> shown;
};

// Makes a new object on every call, so comparing pointers shows exactly which offer was passed on.
std::shared_ptr<QVCOffer> bannerOffer() {
    return QVCBaseSetting::setting<QVCOffer>(QVCSetting(
        "after_workout",
        base::parseJson(R"({"type":"banner_offer","checkpoint":"workout_finished"})").value()));
}

}  // namespace

// The finished workout's offer comes over the share screen, but waits while the achievement
// popup is in front and shows once the popup has gone, however it was closed.
TEST_F(HomeScreen, FinishedWorkoutOfferWaitsForTheAchievementPopup) {
    auto manager = std::make_shared<OfferRecordingManager>();
    // Installed before the screen is shown, so that records and offers go to this manager from the
    // start.
    QVCBaseManager::setDefaultManager(manager);
    packages({"1"});
    auto screen = showRecordingHome();
    screen->onEndedWorkout(workout(1), 0);
    settle();

    // Over the share screen: shown at once.
    auto first = bannerOffer();
    screen->finishedWorkoutOfferChosen(first);
    ASSERT_EQ(manager->shown.size(), 1u);
    EXPECT_EQ(manager->shown[0], first);
    // Null stands for no offer chosen, and nothing may be passed on to the manager.
    screen->finishedWorkoutOfferChosen(nullptr);
    EXPECT_EQ(manager->shown.size(), 1u);

    screen->shareViewControllerDidClose();
    settle();
    // The first pass uses the popup that the finished workout itself brought up. That one is
    // closed by the end of the pass, so the second pass has to open its own.
    for (const bool byOverlay : {false, true}) {
        SCOPED_TRACE(byOverlay ? "overlay tapped" : "popup closed");
        if (!ui::PopupPresenter::popupViewController(screen))
            screen->showCompleteAchievement(
                std::make_shared<AchivementDO>(AchivementDO::allObjects().front()));
        auto popup = std::dynamic_pointer_cast<NewAchivementViewController>(
            ui::PopupPresenter::popupViewController(screen));
        ASSERT_TRUE(popup);
        // Emptied before the new offer is chosen, so offers shown earlier can't hide one that
        // fails to wait.
        manager->shown.clear();
        auto offer = bannerOffer();
        screen->finishedWorkoutOfferChosen(offer);
        settle();
        EXPECT_TRUE(manager->shown.empty());
        if (byOverlay)
            driver.find<ui::Button>("popupBackground")
                ->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
        else
            popup->didDismiss(nullptr);
        settle();
        EXPECT_FALSE(ui::PopupPresenter::popupViewController(screen));
        // Exactly one entry, so the waiting offer is neither lost nor shown twice.
        ASSERT_EQ(manager->shown.size(), 1u);
        EXPECT_EQ(manager->shown[0], offer);
    }
}

// Coming back to the front, the home screen clears its right items, lets its bar take touches
// and shows the status bar, whatever the screen it covered left.
TEST_F(HomeScreen, AppearingAgainRestoresItsBarAndTheStatusBar) {
    packages({"1"});
    showHome();
    auto covering = std::make_shared<ui::ViewController>();
    nav->pushViewController(covering, false);
    settle();
    // All three settings are spoiled while another screen is in front. The home screen was already
    // loaded, so only its appearing again can put them right.
    home->navigationItem()->setRightBarButtonItems({std::make_shared<ui::BarButtonItem>()});
    nav->navigationBar()->setUserInteractionEnabled(false);
    ui::Application::shared().setStatusBarHidden(true);
    nav->popViewControllerAnimated(false);
    settle();
    EXPECT_TRUE(home->navigationItem()->rightBarButtonItems().empty());
    EXPECT_TRUE(nav->navigationBar()->isUserInteractionEnabled());
    EXPECT_FALSE(ui::Application::shared().isStatusBarHidden());
}
