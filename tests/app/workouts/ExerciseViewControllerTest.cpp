/*
 * Drives the exercise screen with simulated taps and a simulated clock, on phone and tablet
 * layouts, and checks what it shows, plays, downloads and reports. A fixture creates three
 * exercises, points the content address at a local peer and builds a window; a push or a popup
 * then puts the screen up. Media is either copied into place first, so that a tap can play it at
 * once, or left out, so that the tap has to fetch it from the peer. Results are read back from the
 * controller's fields, the shared event manager and the recorded analytics hits. The last tests
 * open the same screen from the pause screen and check that its countdown holds meanwhile.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/core/CRFileUtils.h"
#include "app/core/DXEventTracker.h"
#include "app/core/DXQVCManager.h"
#include "app/core/FitnessLesson.h"
#include "app/core/TableLesson.h"
#include "app/look/CRTextView.h"
#include "app/look/MyNavigationController.h"
#include "app/look/UIColorCustomColor.h"
#include "app/look/WLMSpinnerView.h"
#include "app/workouts/DownloadFileManager.h"
#include "app/workouts/ExerciseVideoViewController.h"
#include "app/workouts/ExerciseViewController.h"
#include "app/workouts/LessonImageInfoViewController.h"
#include "content/ContentPeer.h"
#include "platform/base/Files.h"
#include "platform/base/RunLoop.h"
#include "platform/media/PlayerItem.h"
#include "platform/media/SoundLog.h"
#include "platform/svc/RecordingGoogleAnalytics.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PopupPresenter.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "support/Waiting.h"

namespace {

namespace fs = std::filesystem;
using peers::ContentPeer;

// Goes through createObject so that the lesson can be found by id later, as the first test does
// with fitnessLessonById. Title and description are built from the id, so 12a reads "Exercise 12a"
// and "How to do 12a", and a test can tell from the text alone which side is shown.
FitnessLesson exercise(const std::string& id, std::int64_t soundId, std::int64_t videoId) {
    auto l = FitnessLesson::createObject();
    l.setLessonId(id);
    l.setTitle("Exercise " + id);
    l.setDescriptionText("How to do " + id);
    l.setSoundId(soundId);
    l.setVideoId(videoId);
    return l;
}

// The exercise ids are passed as one string separated by semicolons, such as "12a;12b", and their
// order matters to which side opens first. The title made here, "Table n12", comes back as the
// action in the CRM events.
std::shared_ptr<TableLesson> table(const std::string& id, const std::string& ids) {
    auto t = TableLesson::createObject();
    t.setLessonId(id);
    t.setLessonTitle("Table " + id);
    t.setLessonFitnessIds(ids);
    return std::make_shared<TableLesson>(t);
}

// Puts a sample file where the app looks for a downloaded one. A failed assertion in here ends
// only this helper, not the test that called it.
void copyMedia(const std::string& name, const std::string& to) {
    ASSERT_TRUE(base::files::createDirectories(CRFileUtils::documentsDirectory()).ok());
    // The target folder has to exist by now, because copy_file does not create it. Overwriting
    // lets a file left at the same path be replaced instead of raising an error.
    fs::copy_file(ContentPeer::defaultMediaDir() + "/" + name, to,
                  fs::copy_options::overwrite_existing);
}

// Answers currentFitness with a fixed exercise, or not at all; counts closes.
class Opener : public ExerciseViewControllerDelegate {
  public:
    // A null pointer stands for an opener that gives no answer.
    std::shared_ptr<FitnessLesson> currentFitness() override { return wanted; }
    void exerciseViewViewDidClose() override { ++closes; }
    // Lets a test act as an opener that does not handle the close call, without needing a second
    // delegate class.
    bool respondsToExerciseViewViewDidClose() const override { return answersClose; }
    std::shared_ptr<FitnessLesson> wanted;
    bool answersClose = true;
    int closes = 0;
};

// Exercises 12a (right) / 12b (left) and 30 (single), a window with a navigation stack, the
// content peer, and the analytics recorder.
class ExerciseScreen : public ::testing::Test {
  protected:
    // The order matters in two places: the device is set before the window takes its size from it,
    // and the peer is started before its address can be published.
    void SetUp() override {
        media::PlayerItem::setLoadsOnMainLoop(true);
        ui::Device::current().setPhone(568);
        MyNavigationController::setup();
        WLMSpinnerView::registerClass();
        media::SoundLog::shared().clear();
        svc::GoogleAnalytics::setShared(ga);
        DXEventTracker::setupWithLaunchOptions(base::Value(), "1");

        ContentPeer::Options options;
        options.resourcesDir.clear();  // every id from 1 to 60
        peer = ContentPeer::start(options);
        ASSERT_TRUE(peer);
        // The last argument makes setenv replace a value set earlier in the same process, so the
        // address of a previous peer is not kept.
        setenv("CORVANA_CONTENT_URL", peer->baseUrl().c_str(), 1);
        ASSERT_TRUE(base::files::createDirectories(CRFileUtils::documentsDirectory()).ok());

        // Each exercise has its own sound and video id, so a file name or request path shows which
        // side was used: sound_21.mp3 can only belong to 12a.
        right = exercise("12a", 21, 31);
        left = exercise("12b", 22, 32);
        single = exercise("30", 23, 33);

        window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
        // Kept as a field because the back test compares it with the top of the stack, and the
        // tablet tests present their popup over it.
        home = std::make_shared<BaseViewController>();
        nav = MyNavigationController::create(home);
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
    }
    // Takes the recorder out of the global slot, so hits sent after this test do not land in it.
    void TearDown() override { svc::GoogleAnalytics::setShared(nullptr); }

    // Creates the phone screen and pushes it without animation. The delegate is set before the
    // push, so the screen can already ask it for the wanted exercise while it loads; without an
    // opener no delegate is set.
    std::shared_ptr<ExerciseViewController_iPhone> push(std::shared_ptr<TableLesson> t,
                                                        std::shared_ptr<Opener> opener = nullptr) {
        auto vc =
            ExerciseViewController_iPhone::create("ExerciseViewController_iPhone", std::move(t));
        if (opener) vc->setDelegate(opener);
        nav->pushViewController(vc, false);
        // An expectation is used here because a fatal assertion returns without a value and so
        // does not compile in a function that returns one.
        EXPECT_FALSE(vc->loadError()) << vc->nibName();
        return vc;
    }

    // Built anew on each call so that it works on the current window; the tablet and pause
    // fixtures and the layout test replace that field after the base set-up.
    ui::TestDriver driver() const { return ui::TestDriver(window); }
    // For results that depend on a download, whose length a test cannot know. Callers assert the
    // returned value, so a condition that is not met fails the test at that point.
    static bool waitFor(const std::function<bool()>& done) {
        return testsupport::runUntilMovingTheClock(done);
    }
    static void settle() { ui::TestDriver::advance(1); }

    // A counter that was never raised has no entry and reads as 0, which lets a test check that
    // nothing was counted yet.
    double counter(const char* name) const {
        const auto& c = DXQVCManager::defaultManager()->doubleCounters();
        auto found = c.find(name);
        return found == c.end() ? 0 : found->second;
    }
    // CRM event 308 as "category/action".
    std::vector<std::string> exerciseEvents() const {
        std::vector<std::string> out;
        // Keeps the order in which the events were tracked. The lookup with at throws if an event
        // lacks its category or action.
        for (const auto& e : DXQVCManager::defaultManager()->trackedEvents())
            if (e.eventId == ExerciseViewController::kCRMExerciseEventId)
                out.push_back(e.params.at("category") + "/" + e.params.at("action"));
        return out;
    }
    // Analytics hits: "screen:<name>" or "<category>/<action>/<label>".
    std::vector<std::string> analytics() const {
        std::vector<std::string> out;
        for (const auto& hit : ga->hits()) {
            // A missing field gives an empty string, so an event without a label ends in a slash.
            auto field = [&](const char* k) {
                auto f = hit.find(k);
                return f == hit.end() ? std::string() : f->second.stringValue();
            };
            // Whatever is not a screen view is written in the event form, so hits of other types
            // would show up in the list too and break an exact comparison.
            if (field("&t") == "screenview")
                out.push_back("screen:" + field("&cd"));
            else
                out.push_back(field("&ec") + "/" + field("&ea") + "/" + field("&el"));
        }
        return out;
    }

    // Created together with the fixture, so it already exists when SetUp installs it.
    std::shared_ptr<svc::RecordingGoogleAnalytics> ga =
        std::make_shared<svc::RecordingGoogleAnalytics>();
    std::unique_ptr<ContentPeer> peer;
    FitnessLesson right, left, single;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<BaseViewController> home;
    std::shared_ptr<MyNavigationController> nav;
};

}  // namespace

// The cases expect a request for the left side to win over the order of the ids, while a request
// for the right side does not: with "12b;12a" and 12a wanted, 12b is still shown. In the other
// cases with no answer or the right side asked for, 12a is listed first and is shown.
TEST_F(ExerciseScreen, ATwoSidedTableOpensOnTheSideTheOpenerAsksFor) {
    struct Case {
        const char* name;
        std::string ids;
        std::string wanted;  // empty: the opener does not answer
        std::string shown;
    };
    const Case cases[] = {
        {"no answer, right listed first", "12a;12b", "", "12a"},
        {"left asked, right listed first", "12a;12b", "12b", "12b"},
        {"right asked, left listed first", "12b;12a", "12a", "12b"},
        {"right asked, right listed first", "12a;12b", "12a", "12a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto opener = std::make_shared<Opener>();
        // With an empty id the pointer stays null. Otherwise the exercise is looked up by id, so
        // the objects made in SetUp must exist.
        if (!c.wanted.empty())
            opener->wanted =
                std::make_shared<FitnessLesson>(FitnessLesson::fitnessLessonById(c.wanted));
        auto vc = push(table("n12", c.ids), opener);
        EXPECT_EQ(vc->currentSelectedLesson().lessonId(), c.shown);
        EXPECT_EQ(vc->title(), "Exercise " + c.shown);
        EXPECT_EQ(vc->lessonDescription->text(), "How to do " + c.shown);
        // One flag drives the label and corner checks below, so both sides are checked in every
        // case: the shown one highlighted with a red corner, the other plain with a clear corner.
        bool leftShown = c.shown == "12b";
        EXPECT_FALSE(vc->leftRightControls->isHidden());
        EXPECT_EQ(vc->lbLeft->isHighlighted(), leftShown);
        EXPECT_EQ(vc->lbRight->isHighlighted(), !leftShown);
        EXPECT_EQ(vc->leftCorner->backgroundColor(),
                  leftShown ? UIColorCustomColor::textRedColor() : gfx::Color::clear());
        EXPECT_EQ(vc->rightCorner->backgroundColor(),
                  leftShown ? gfx::Color::clear() : UIColorCustomColor::textRedColor());
        EXPECT_EQ(vc->lbLeft->text(), "Left");
        EXPECT_EQ(vc->lbRight->text(), "Right");
        // Returns to the home screen, so the next case does not push on top of this one.
        nav->popViewControllerAnimated(false);
    }
}

// The table id decides the wording: n4 gives "Backward" and "Forward", where the test above gets
// "Left" and "Right" from n12 with the same two exercises.
TEST_F(ExerciseScreen, TheSideSwitchFlipsBetweenPartnersAndTheCyclesTableRenamesIt) {
    auto vc = push(table("n4", "12a;12b"));
    EXPECT_EQ(vc->lbLeft->text(), "Backward");
    EXPECT_EQ(vc->lbRight->text(), "Forward");

    ASSERT_TRUE(driver().tap("left side"));
    EXPECT_EQ(vc->currentSelectedLesson().lessonId(), "12b");
    EXPECT_TRUE(vc->lbLeft->isHighlighted());
    ASSERT_TRUE(driver().tap("left side"));  // the side already shown: nothing changes
    EXPECT_EQ(vc->currentSelectedLesson().lessonId(), "12b");
    ASSERT_TRUE(driver().tap("right side"));
    EXPECT_EQ(vc->currentSelectedLesson().lessonId(), "12a");
    EXPECT_TRUE(vc->lbRight->isHighlighted());
    EXPECT_FALSE(vc->lbLeft->isHighlighted());
}

TEST_F(ExerciseScreen, ASingleExerciseHidesTheSwitchAndLiftsTheVideoButton) {
    auto vc = push(table("n30", "30"));
    EXPECT_TRUE(vc->leftRightControls->isHidden());
    // With the switch hidden the video button moves up by 50 to 204, while the sound button keeps
    // its place at 254.
    EXPECT_EQ(vc->btnVideo->frame().y(), 254 - 50);  // 254 in the layout file
    EXPECT_EQ(vc->btnSound->frame().y(), 254);
}

TEST_F(ExerciseScreen, TheVoiceButtonPlaysPausesAndResumesThenTheEndResetsIt) {
    // With the file in place the first tap can start the voice directly, so the player can be
    // checked right after it without waiting for a download.
    copyMedia("sound_en.mp3", right.soundPath());
    auto vc = push(table("n12", "12a;12b"));
    auto tapVoice = [&] { ASSERT_TRUE(driver().tap("voice")); };

    tapVoice();
    ASSERT_TRUE(vc->audioPlayer());
    EXPECT_TRUE(vc->audioPlayer()->isPlaying());
    EXPECT_TRUE(vc->btnSound->isSelected());
    // The log holds the file name built from sound id 21, which proves that the right side was
    // played, and played from one start only.
    EXPECT_EQ(media::SoundLog::shared().whats(), (std::vector<std::string>{"sound_21.mp3"}));

    ui::TestDriver::advance(0.2);
    tapVoice();
    EXPECT_FALSE(vc->audioPlayer()->isPlaying());
    EXPECT_FALSE(vc->btnSound->isSelected());
    // Five simulated seconds must not move this position; a voice that was only muted would go on
    // counting.
    double pausedAt = vc->audioPlayer()->currentTime();
    ui::TestDriver::advance(5);
    EXPECT_DOUBLE_EQ(vc->audioPlayer()->currentTime(), pausedAt);

    tapVoice();
    EXPECT_TRUE(vc->audioPlayer()->isPlaying());
    EXPECT_TRUE(vc->btnSound->isSelected());
    // Three taps but a count of 2: starting and resuming are counted, pausing is not. The
    // analytics event follows the same rule.
    EXPECT_EQ(counter(ExerciseViewController::kCounterAudiosListened), 2);
    auto hits = analytics();
    EXPECT_EQ(std::count(hits.begin(), hits.end(), "exercise/select/audio"), 2);

    // Advancing by the whole length surely passes the end, since 0.2 seconds were already played
    // before the pause. At the end the player is dropped, not just stopped, and the button is no
    // longer selected.
    ui::TestDriver::advance(vc->audioPlayer()->duration());
    EXPECT_FALSE(vc->audioPlayer());
    EXPECT_FALSE(vc->btnSound->isSelected());
}

// Both voices are present, so the second tap can play at once. The path of the new player shows
// that the left file was loaded and the old player was not reused.
TEST_F(ExerciseScreen, SwitchingSidesStopsTheVoiceAndTheNextTapLoadsTheOtherSide) {
    copyMedia("sound_en.mp3", right.soundPath());
    copyMedia("sound_de.mp3", left.soundPath());
    auto vc = push(table("n12", "12a;12b"));
    ASSERT_TRUE(driver().tap("voice"));
    ASSERT_TRUE(vc->audioPlayer());
    ASSERT_TRUE(driver().tap("left side"));
    // The player must be gone after the switch; if it were only paused, the next tap would resume
    // the voice of the side no longer shown.
    EXPECT_FALSE(vc->audioPlayer());
    EXPECT_FALSE(vc->btnSound->isSelected());
    ASSERT_TRUE(driver().tap("voice"));
    ASSERT_TRUE(vc->audioPlayer());
    EXPECT_EQ(vc->audioPlayer()->path(), left.soundPath());
    EXPECT_EQ(counter(ExerciseViewController::kCounterAudiosListened), 2);
}

TEST_F(ExerciseScreen, AMissingVoiceIsFetchedFromTheContentServerAndThenPlays) {
    auto vc = push(table("n12", "12a;12b"));
    ASSERT_TRUE(driver().tap("voice"));
    EXPECT_FALSE(vc->audioPlayer());
    EXPECT_EQ(counter(ExerciseViewController::kCounterAudiosListened), 1);  // counted on the tap
    // The player appears only once the file has arrived, so its presence is the signal that the
    // download is over.
    ASSERT_TRUE(waitFor([&] { return vc->audioPlayer() != nullptr; }));
    settle();
    EXPECT_TRUE(vc->audioPlayer()->isPlaying());
    EXPECT_TRUE(vc->btnSound->isSelected());
    // Exactly one request: one tap must not ask for the file twice.
    ASSERT_EQ(peer->requests().size(), 1u);
    EXPECT_EQ(peer->requests()[0].path, ContentPeer::soundPath("en", 21));
    EXPECT_TRUE(DownloadFileManager::isFilePresent(right.soundPath(),
                                                   DownloadFileManager::MediaKind::Sound));
}

TEST_F(ExerciseScreen, AVoiceTheServerLacksLeavesTheScreenAsItWas) {
    // Replaces the peer from SetUp with one whose media folder is empty, so the voice cannot be
    // served. The new address has to be published before the tap that starts the download.
    peer.reset();
    ContentPeer::Options options;
    options.resourcesDir.clear();
    options.mediaDir = base::files::join(base::files::tmpPath(), "empty-media");
    ASSERT_TRUE(base::files::createDirectories(options.mediaDir).ok());
    peer = ContentPeer::start(options);
    ASSERT_TRUE(peer);
    setenv("CORVANA_CONTENT_URL", peer->baseUrl().c_str(), 1);

    auto vc = push(table("n12", "12a;12b"));
    ASSERT_TRUE(driver().tap("voice"));
    auto manager = DownloadFileManager::sharedManager();
    // Waits for the manager to become idle, because no player will appear here that could be
    // waited for.
    ASSERT_TRUE(waitFor([&] { return !manager->isRunning(); }));
    settle();
    EXPECT_FALSE(vc->audioPlayer());
    EXPECT_FALSE(vc->btnSound->isSelected());
    EXPECT_EQ(vc->currentSelectedLesson().lessonId(), "12a");
}

// A video is counted when it is shown, unlike a voice, which is counted on the tap even if its
// file is still missing. The wait can therefore use the counter as its signal.
TEST_F(ExerciseScreen, AMissingVideoIsFetchedThenShownFullScreenAndCounted) {
    auto vc = push(table("n12", "12a;12b"));
    ASSERT_TRUE(driver().tap("video"));
    EXPECT_EQ(counter(ExerciseViewController::kCounterVideosViewed), 0);  // not before the file
    ASSERT_TRUE(waitFor([&] { return counter(ExerciseViewController::kCounterVideosViewed) > 0; }));
    settle();
    EXPECT_EQ(peer->requests().back().path, ContentPeer::videoPath(31));
    EXPECT_TRUE(std::dynamic_pointer_cast<ExerciseVideoViewController>(nav->topViewController()));
    // The CRM gets one event for opening the screen and one for the video, in that order, both
    // under the table's title.
    EXPECT_EQ(exerciseEvents(),
              (std::vector<std::string>{"viewed/Table n12", "view video/Table n12"}));
}

// The first video tap finds no file and has to download, which ends the voice. The second finds
// the file left by that download, and the voice goes on playing behind the video screen.
TEST_F(ExerciseScreen, TheVideoDownloadStopsAPlayingVoiceButAPresentVideoDoesNot) {
    copyMedia("sound_en.mp3", right.soundPath());
    auto vc = push(table("n12", "12a;12b"));
    ASSERT_TRUE(driver().tap("voice"));
    ASSERT_TRUE(driver().tap("video"));
    ASSERT_TRUE(waitFor([&] { return counter(ExerciseViewController::kCounterVideosViewed) > 0; }));
    EXPECT_FALSE(vc->audioPlayer());
    EXPECT_FALSE(vc->btnSound->isSelected());

    settle();
    nav->popViewControllerAnimated(false);
    // Coming back must show the same controller, since the checks below read its player and not
    // that of a new screen.
    ASSERT_EQ(nav->topViewController(), vc);
    ASSERT_TRUE(driver().tap("voice"));
    ASSERT_TRUE(driver().tap("video"));  // the file is there now
    EXPECT_TRUE(vc->audioPlayer() && vc->audioPlayer()->isPlaying());
    // Both viewings count, the downloaded one and the one from the stored file.
    EXPECT_EQ(counter(ExerciseViewController::kCounterVideosViewed), 2);
}

TEST_F(ExerciseScreen, TheScreenIsReportedOnceEvenAfterTheVideoScreen) {
    copyMedia("video.mp4", right.videoPath());
    auto vc = push(table("n12", "12a;12b"));
    ASSERT_TRUE(driver().tap("video"));
    settle();
    ASSERT_TRUE(std::dynamic_pointer_cast<ExerciseVideoViewController>(nav->topViewController()));
    nav->popViewControllerAnimated(false);
    settle();
    // The comparison covers the whole list, so a second screen report on return from the video
    // would fail it. The video itself adds an event in the CRM list below but none here.
    EXPECT_EQ(analytics(), (std::vector<std::string>{"screen:exercise", "workout/select/n12"}));
    EXPECT_EQ(exerciseEvents(),
              (std::vector<std::string>{"viewed/Table n12", "view video/Table n12"}));
    EXPECT_TRUE(vc->isTracked());
}

TEST_F(ExerciseScreen, BackStopsTheVoiceAndPops) {
    copyMedia("sound_en.mp3", right.soundPath());
    auto vc = push(table("n12", "12a;12b"));
    ASSERT_TRUE(driver().tap("voice"));
    // Calls the handler of the bar button directly, with no sender. The voice has to be stopped as
    // well as the screen popped.
    vc->leftButtonPressed(nullptr);
    settle();
    EXPECT_FALSE(vc->audioPlayer());
    EXPECT_EQ(nav->topViewController(), home);
}

TEST_F(ExerciseScreen, LayoutFilesFollowTheDevice) {
    struct Case {
        bool pad;
        double height;
        std::string nib;
    };
    // The phone screens are created with the same base name and gain a suffix that depends on the
    // height, _5 for 568 and _4 for 480. The tablet name is used as given.
    const Case cases[] = {{false, 568, "ExerciseViewController_iPhone_5"},
                          {false, 480, "ExerciseViewController_iPhone_4"},
                          {true, 1024, "NewExerciseViewController_iPad"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nib);
        std::shared_ptr<ExerciseViewController> vc;
        if (c.pad) {
            ui::Device::current().setPad();
            vc = ExerciseViewController_iPad::create("NewExerciseViewController_iPad",
                                                     table("n12", "12a;12b"));
        } else {
            ui::Device::current().setPhone(c.height);
            vc = ExerciseViewController_iPhone::create("ExerciseViewController_iPhone",
                                                       table("n12", "12a;12b"));
        }
        EXPECT_EQ(vc->nibName(), c.nib);
        // Asking for the view makes the layout load; before that there would be no load error to
        // check.
        vc->view();
        EXPECT_FALSE(vc->loadError());
    }
}

TEST_F(ExerciseScreen, OnBothPhonesTheScreenStartsBelowTheBarAndShowsTheWholeDescription) {
    for (double height : {568.0, 480.0}) {
        SCOPED_TRACE(height);
        ui::Device::current().setPhone(height);
        // The window takes its size from the device, so a new one is needed after each change of
        // height, and with it a new navigation stack.
        window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
        nav = MyNavigationController::create(std::make_shared<BaseViewController>());
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        auto vc = push(table("n12", "12a;12b"));
        settle();
        // Frames are only worth measuring after a layout pass has run at the new size.
        window->layoutIfNeeded();
        // The rectangles are brought into window coordinates so that they can be compared with
        // each other and with the screen height. The screen starts at 64, which leaves 416 points
        // for the content on the 480 phone and 504 on the 568 one.
        gfx::Rect content =
            vc->contentView->convertRectToView(vc->contentView->bounds(), window.get());
        gfx::Rect description =
            vc->lessonDescription->convertRectToView(vc->lessonDescription->bounds(), window.get());
        gfx::Rect screen = vc->view()->convertRectToView(vc->view()->bounds(), window.get());
        EXPECT_EQ(content.minY(), screen.minY()) << "right below the bar";
        EXPECT_EQ(screen.minY(), 64);
        EXPECT_LE(content.maxY(), height);
        EXPECT_LE(description.maxY(), height) << "the description is cut off";
        EXPECT_TRUE(driver().reaches(vc->lessonDescription));
    }
}

// ---- tablet ----

namespace {

// Runs the phone set-up first and then replaces the window with a tablet-sized one that has the
// same home screen at its root. The nav field still holds the phone stack, so tests here present
// over home and do not push.
class TabletExerciseScreen : public ExerciseScreen {
  protected:
    void SetUp() override {
        ExerciseScreen::SetUp();
        ui::Device::current().setPad();
        window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
        window->setRootViewController(MyNavigationController::create(home));
        window->makeKeyAndVisible();
        // Only the right side gets its video, so an inline video can start there without a
        // download.
        copyMedia("video.mp4", right.videoPath());
    }
    // Presents the screen over home as a popup and lets the animation finish before a test taps
    // anything. The delegate is set before presenting, for the same reason as in push.
    std::shared_ptr<ExerciseViewController_iPad> popup(std::shared_ptr<Opener> opener) {
        auto vc = ExerciseViewController_iPad::create("NewExerciseViewController_iPad",
                                                      table("n12", "12a;12b"));
        vc->setDelegate(opener);
        ui::PopupPresenter::presentPopupViewController(home, vc, ui::PopupAnimation::Fade);
        settle();
        EXPECT_FALSE(vc->loadError());
        return vc;
    }
};

}  // namespace

TEST_F(TabletExerciseScreen, TheVideoButtonTogglesTheInlineVideoAndCountsEachTap) {
    auto opener = std::make_shared<Opener>();
    auto vc = popup(opener);
    EXPECT_EQ(vc->btnVideo->currentTitle(), "O");
    EXPECT_EQ(vc->exeTitleLabel->text(), "Table n12");

    ASSERT_TRUE(driver().tap("video"));
    ASSERT_TRUE(vc->videoView);
    EXPECT_EQ(vc->videoView->superview(), vc->videoPositionView);
    // The video takes exactly the frame of the exercise picture.
    EXPECT_EQ(vc->videoView->frame(), vc->imageLesson->frame());
    EXPECT_TRUE(vc->btnVideo->isSelected());
    EXPECT_EQ(vc->btnVideo->currentTitle(), "P");

    ASSERT_TRUE(driver().tap("video"));
    EXPECT_FALSE(vc->videoView);
    EXPECT_FALSE(vc->btnVideo->isSelected());
    // Both taps count here, including the one that closes the video.
    EXPECT_EQ(counter(ExerciseViewController::kCounterVideosViewed), 2);
    // The popup gets no appearance calls, so no screen report.
    for (const auto& hit : analytics()) EXPECT_NE(hit, "screen:exercise");
}

TEST_F(TabletExerciseScreen, TheInlineVideoEndsByItself) {
    auto vc = popup(std::make_shared<Opener>());
    ASSERT_TRUE(driver().tap("video"));
    ASSERT_TRUE(vc->videoView);
    // Long enough for the clip to run out, after which the view is removed and the button title
    // goes back without a tap.
    ui::TestDriver::advance(30);
    EXPECT_FALSE(vc->videoView);
    EXPECT_EQ(vc->btnVideo->currentTitle(), "O");
}

TEST_F(TabletExerciseScreen, SwitchingSidesOrSwipingStopsVoiceAndVideo) {
    copyMedia("sound_en.mp3", right.soundPath());
    // The left side needs a voice too, because it is tapped again after the switch.
    copyMedia("sound_en.mp3", left.soundPath());
    auto vc = popup(std::make_shared<Opener>());
    ASSERT_TRUE(driver().tap("voice"));
    ASSERT_TRUE(driver().tap("video"));
    ASSERT_TRUE(driver().tap("left side"));
    EXPECT_FALSE(vc->videoView);
    EXPECT_FALSE(vc->audioPlayer());

    ASSERT_TRUE(driver().tap("voice"));
    ASSERT_TRUE(driver().tap("video"));
    vc->onUserSwiped();
    EXPECT_FALSE(vc->videoView);
    EXPECT_FALSE(vc->audioPlayer());
    // A swipe ends the playback but must not dismiss the popup.
    EXPECT_EQ(ui::PopupPresenter::popupViewController(home), vc);  // still open
}

TEST_F(TabletExerciseScreen, TheCloseControlReachesOnlyAnOpenerThatAnswersIt) {
    copyMedia("sound_en.mp3", right.soundPath());
    for (bool answers : {false, true}) {
        SCOPED_TRACE(answers);
        auto opener = std::make_shared<Opener>();
        opener->answersClose = answers;
        auto vc = popup(opener);
        ASSERT_TRUE(driver().tap("voice"));
        ASSERT_TRUE(driver().tap("close"));
        EXPECT_EQ(opener->closes, answers ? 1 : 0);
        // The player must be gone exactly when the opener answers the close call; otherwise the
        // voice goes on and nothing is reported.
        EXPECT_EQ(vc->audioPlayer() == nullptr, answers);
        // The opener only counts the call and dismisses nothing, so the popup is taken down here
        // before the next pass presents its own.
        ui::PopupPresenter::dismissPopupViewController(home, ui::PopupAnimation::Fade);
        settle();
    }
}

// ---- from the pause screen ----

namespace {

// Tells the pause screen which exercise comes next and counts how often it hands control back. The
// table pointer is dereferenced without a check, so it must be set before the screen asks for it.
class PauseDelegate : public LessonImageInfoDelegate {
  public:
    FitnessLesson lessonInfoCurrentFitness() override { return coming; }
    TableLesson lessonInfoCurrentTableLesson() override { return *tableOf; }
    std::uint64_t lessonInfoCurrentIndex() override { return 1; }
    void lessonInfoDidClose() override { ++handBacks; }
    void lessonInfoBackButtonPressed() override {}
    FitnessLesson coming;
    std::shared_ptr<TableLesson> tableOf;
    int handBacks = 0;
};

class PauseScreenInfo : public ExerciseScreen {
  protected:
    // Works for the phone and the tablet pause screen alike. After 4 seconds 6 are left, so the
    // count starts at 10; stopping partway lets the tests tell a held count from one that started
    // over.
    template <class Pause>
    std::shared_ptr<Pause> showPause() {
        // The left side is chosen because it is second in the table's list: the info screen can
        // only open on 12b if it asks for the coming exercise.
        delegate->coming = left;
        delegate->tableOf = table("n12", "12a;12b");
        auto pause = std::make_shared<Pause>();
        pause->setDelegate(delegate);
        window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
        window->setRootViewController(MyNavigationController::create(pause));
        window->makeKeyAndVisible();
        EXPECT_FALSE(pause->loadError());
        EXPECT_TRUE(pause->isCounting());
        ui::TestDriver::advance(4.0);
        EXPECT_EQ(pause->timerValue(), 6u);
        return pause;
    }
    std::shared_ptr<PauseDelegate> delegate = std::make_shared<PauseDelegate>();
};

}  // namespace

TEST_F(PauseScreenInfo, PhoneHoldsTheCountWhileTheExerciseIsOpenAndResumesAtTheSameSecond) {
    auto pause = showPause<LessonImageInfoViewController_iPhone>();
    ASSERT_TRUE(driver().tap("info"));
    settle();
    auto pauseNav = pause->navigationController();
    auto exercise =
        std::dynamic_pointer_cast<ExerciseViewController_iPhone>(pauseNav->topViewController());
    ASSERT_TRUE(exercise);
    EXPECT_EQ(exercise->currentSelectedLesson().lessonId(), "12b");  // the side that comes next
    EXPECT_FALSE(pause->isCounting());

    // Far longer than the 6 seconds left, so a count that was still running would have reached its
    // end and handed back.
    ui::TestDriver::advance(30);
    EXPECT_EQ(pause->timerValue(), 6u);
    EXPECT_EQ(delegate->handBacks, 0);

    exercise->leftButtonPressed(nullptr);
    // Half a second after the return still reads 6 and one and a half seconds reads 5, so the
    // count neither jumps ahead for the time away nor starts again.
    ui::TestDriver::advance(0.5);
    EXPECT_EQ(pause->timerValue(), 6u);
    ui::TestDriver::advance(1.0);
    EXPECT_EQ(pause->timerValue(), 5u);
}

TEST_F(PauseScreenInfo, TabletPopupHoldsTheCountAndAnyDismissalResumesIt) {
    // Must come before showPause, which sizes its window from the device.
    ui::Device::current().setPad();
    for (bool byOverlay : {false, true}) {
        SCOPED_TRACE(byOverlay ? "overlay tap" : "close control");
        auto pause = showPause<LessonImageInfoViewController_iPad>();
        ASSERT_TRUE(driver().tap("info"));
        settle();
        ASSERT_TRUE(pause->vc);
        EXPECT_EQ(ui::PopupPresenter::popupViewController(pause), pause->vc);
        EXPECT_EQ(pause->vc->currentSelectedLesson().lessonId(), "12b");
        EXPECT_FALSE(pause->isCounting());
        ui::TestDriver::advance(30);
        EXPECT_EQ(pause->timerValue(), 6u);

        if (byOverlay)
            ASSERT_TRUE(driver().tapAt({20, 500}));  // the dimmed overlay beside the popup
        else
            ASSERT_TRUE(driver().tap("close"));
        // Advances just long enough for the popup to disappear, so the resumed count can still be
        // read as 6.
        ui::TestDriver::advance(ui::PopupPresenter::kAnimationDuration);
        EXPECT_FALSE(ui::PopupPresenter::popupViewController(pause));
        EXPECT_TRUE(pause->isCounting());
        EXPECT_EQ(pause->timerValue(), 6u);
        // Slightly more than the 6 seconds left, so the count runs out and hands back once.
        ui::TestDriver::advance(6.5);
        EXPECT_EQ(delegate->handBacks, 1);
        // The delegate is shared by both passes, so its count is cleared before the second way of
        // closing is tried.
        delegate->handBacks = 0;
    }
}
