/*
 * Plays a short real video through the raw player, the inline lesson view and the full-screen
 * exercise screen, and checks what each reports, shows and releases. Time moves only when a test
 * calls advance(), so loading, playing, looping and animations happen inside those calls and the
 * order of events can be compared exactly. Recorder and InlineDelegate collect the reports as
 * lists of words. The exercise tests add a window and a navigation stack on top of the common
 * set-up, to see the screen close itself.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/core/CRFileUtils.h"
#include "app/core/FitnessLesson.h"
#include "app/look/MyNavigationController.h"
#include "app/workouts/CRVideoPlayer.h"
#include "app/workouts/ExerciseVideoViewController.h"
#include "app/workouts/LessonVideoView.h"
#include "app/workouts/PlayerLayerView.h"
#include "content/ContentPeer.h"
#include "platform/base/BaseTestSupport.h"
#include "platform/gfx/Image.h"
#include "platform/media/Player.h"
#include "platform/media/PlayerItem.h"
#include "platform/media/PlayerLayer.h"
#include "platform/ui/Device.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"

namespace {

namespace fs = std::filesystem;

// The content peer's video: 4 s, 320x180.
constexpr double kVideoSeconds = 4.0;

// Copies the video into the documents folder on the first call and returns the same path
// afterwards. The existence check is needed because copy_file throws when its target is already
// there, and some tests call this more than once.
std::string videoFile() {
    std::string docs = CRFileUtils::documentsDirectory();
    fs::create_directories(docs);
    std::string path = docs + "/video_1.mp4";
    if (!fs::exists(path))
        fs::copy_file(peers::ContentPeer::defaultMediaDir() + "/video.mp4", path);
    return path;
}

// Nothing here creates this file, so the path is well formed but leads nowhere. The exercise tests
// also compare against it to pick the lesson's video id.
std::string missingFile() {
    return CRFileUtils::documentsDirectory() + "/video_404.mp4";
}

// Writes down every report of the player, in order.
class Recorder : public CRVideoPlayerDelegate {
  public:
    // With false the recorder says it does not take the finished report, which lets a test see how
    // the player behaves when nobody wants to hear about the end.
    explicit Recorder(bool answersFinished = true) : answersFinished_(answersFinished) {}
    // The event and the layer are stored before the hook runs, so a hook that releases the player
    // still leaves "ready" on record.
    void crVideoPlayerReady(const std::shared_ptr<media::PlayerLayer>& l) override {
        events.push_back("ready");
        layer = l;
        if (onReady) onReady();
    }
    void crVideoPlayerItemBegin() override { events.push_back("begin"); }
    void crVideoPlayerItemFinished(bool multiple) override {
        events.push_back(multiple ? "loop-multiple" : "loop");
    }
    bool respondsToCrVideoPlayerFinished() const override { return answersFinished_; }
    void crVideoPlayerFinished() override { events.push_back("finished"); }
    void crVideoPlayerFailed(const base::Error&) override { events.push_back("failed"); }

    std::vector<std::string> events;
    std::shared_ptr<media::PlayerLayer> layer;
    std::function<void()> onReady;

  private:
    bool answersFinished_;
};

class VideoScreens : public ::testing::Test {
  protected:
    void SetUp() override {
        // Loading is tied to the main loop, which advance() drives. Otherwise readiness could come
        // at a moment the tests do not control, and the exact event lists would not hold.
        media::PlayerItem::setLoadsOnMainLoop(true);
        ui::Device::current().setPhone(568);
    }
    static void advance(double s) { ui::TestDriver::advance(s); }
};

using Events = std::vector<std::string>;

}  // namespace

TEST_F(VideoScreens, AReadyVideoIsFittedIntoTheFrameAndStarts) {
    auto recorder = std::make_shared<Recorder>();
    auto player = CRVideoPlayer::initWithFile(videoFile(), recorder, true);
    // The frame is set before the video is ready. The 320x180 picture already fills the width, so
    // it stays 180 high and starts at (568 - 180) / 2 = 194.
    player->setFrame({0, 0, 320, 568});
    EXPECT_TRUE(recorder->events.empty());  // readiness never comes inside the call
    advance(0.1);
    EXPECT_EQ(recorder->events, (Events{"ready", "begin"}));
    ASSERT_TRUE(recorder->layer);
    EXPECT_EQ(recorder->layer->frame(), (media::Rect{0, 194, 320, 180}));  // 16:9, centred
    EXPECT_TRUE(player->isPlaying());
    EXPECT_GT(player->player()->rate(), 0.0f);
}

TEST_F(VideoScreens, AnUnplayableFileIsReportedOnceAndNeverReady) {
    basetest::LogCapture log;
    auto recorder = std::make_shared<Recorder>();
    auto player = CRVideoPlayer::initWithFile(missingFile(), recorder, true);
    // Ten seconds is far more than loading takes and more than twice the video's length, so a
    // second failure or a late "ready" would show up in the list.
    advance(10);
    EXPECT_EQ(recorder->events, (Events{"failed"}));
    EXPECT_FALSE(player->isPlaying());
    EXPECT_TRUE(log.contains("cannot be played"));

    // The same player takes a good file afterwards.
    player->reloadWithFile(videoFile(), true);
    // The earlier "failed" stays in the recorder, so the new reports are expected after it, in the
    // same list.
    advance(0.1);
    EXPECT_EQ(recorder->events, (Events{"failed", "ready", "begin"}));
}

TEST_F(VideoScreens, TheEndOfTheItemLoopsOrFinishesAsAsked) {
    struct Case {
        bool repeating;
        bool answersFinished;
        Events events;
        bool playingAfter;
    };
    // Each row gives the reports expected over two lengths of the video. A repeating player
    // reports each end as "loop" followed by a new "begin"; one that does not repeat says
    // "finished" once, and only to a delegate that answers it.
    const Case cases[] = {
        {true, true, {"ready", "begin", "loop", "begin", "loop", "begin"}, true},
        {false, true, {"ready", "begin", "finished"}, false},
        {false, false, {"ready", "begin"}, true},  // nobody to tell: it keeps counting as playing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "repeating " << c.repeating << ", answers " << c.answersFinished);
        auto recorder = std::make_shared<Recorder>(c.answersFinished);
        auto player = CRVideoPlayer::initWithFile(videoFile(), recorder, c.repeating);
        advance(0.1);
        // The position is read after the first 0.1 s because playing has already begun somewhere
        // inside that step.
        const double start = player->player()->currentTime();
        // Another 8.5 s crosses the end of the 4 s video twice, at 4 and 8 s, which gives the two
        // loops in the first row. Half a second is left over, hence start + 0.5 in the check
        // below.
        advance(kVideoSeconds * 2 + 0.5);
        EXPECT_EQ(recorder->events, c.events) << c.repeating << c.answersFinished;
        EXPECT_EQ(player->isPlaying(), c.playingAfter) << c.repeating << c.answersFinished;
        if (c.repeating) {
            EXPECT_NEAR(player->player()->currentTime(), start + 0.5, 0.01);  // started over at 0
        }
    }
}

TEST_F(VideoScreens, APausedPlayerStaysStillWhenItsVideoBecomesReady) {
    auto recorder = std::make_shared<Recorder>();
    auto player = CRVideoPlayer::initWithFile(videoFile(), recorder, true);
    // The pause comes before the video is ready. Readiness must still be reported, but it must not
    // start the playing, so no "begin" follows.
    player->pause();
    advance(1.0);
    EXPECT_EQ(recorder->events, (Events{"ready"}));
    EXPECT_EQ(player->player()->rate(), 0.0f);
    player->resume();
    advance(1.0);
    // The second spent paused does not count: only the second after resume() moves the position,
    // from 0 to about 1.0.
    EXPECT_NEAR(player->player()->currentTime(), 1.0, 0.01);
}

TEST_F(VideoScreens, AnOwnerMayReleaseThePlayerFromItsReadyReport) {
    auto recorder = std::make_shared<Recorder>();
    auto player = CRVideoPlayer::initWithFile(videoFile(), recorder, true);
    // The hook runs inside the player's own ready report, so the player is released while it is
    // still in the middle of that call.
    recorder->onReady = [&] { player->releasePlayer(); };
    // Five seconds covers the whole video, so a "begin" or "loop" from a released player would
    // have had time to appear.
    advance(kVideoSeconds + 1);
    EXPECT_EQ(recorder->events, (Events{"ready"}));
    EXPECT_FALSE(player->player());
}

TEST_F(VideoScreens, ThePlayerViewDrawsTheVideoPictureInsideItsFrame) {
    auto recorder = std::make_shared<Recorder>();
    auto player = CRVideoPlayer::initWithFile(videoFile(), recorder, true);
    player->setFrame({0, 100, 320, 400});
    advance(0.1);
    auto view = std::make_shared<PlayerLayerView>(recorder->layer);
    // The frame starts at 100 and is 400 high, so the 180 high picture begins at 100 + (400 - 180)
    // / 2 = 210 and ends at 390.
    EXPECT_EQ(view->frame(), (gfx::Rect{0, 210, 320, 180}));
    auto picture = view->currentPicture();
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->pixelWidth(), 320);
    EXPECT_EQ(picture->pixelHeight(), 180);

    auto root = std::make_shared<ui::View>(gfx::Rect{0, 0, 320, 568});
    root->setBackgroundColor(gfx::Color::black());
    root->addSubview(view);
    ui::TestDriver driver(root);
    auto shot = driver.screenshot();
    ASSERT_TRUE(shot);
    // Share of pixels that are not black in a band of rows (points).
    auto litShare = [&](double top, double bottom) {
        // Bands are given in points but the screenshot is read in pixels, so the rows are
        // multiplied by the scale.
        const double scale = shot->scale();
        int lit = 0, all = 0;
        // Every second row and column is enough for a share and makes the scan four times shorter.
        for (int y = int(top * scale); y < int(bottom * scale); y += 2)
            for (int x = 0; x < shot->pixelWidth(); x += 2, ++all) {
                gfx::Color c = shot->pixel(x, y);
                // The three channels are added up and must pass 0.15, so a pixel that is only
                // nearly black does not count as lit.
                if (c.r() + c.g() + c.b() > 0.15) ++lit;
            }
        return double(lit) / all;
    };
    // The picture covers rows 210 to 390. The bands stop one or two points short of those edges,
    // so blended edge pixels cannot upset the exact zeros.
    EXPECT_EQ(litShare(0, 209), 0.0);    // above the picture
    EXPECT_GT(litShare(212, 388), 0.5);  // the test picture: colour bars and a pattern
    EXPECT_EQ(litShare(391, 568), 0.0);  // below it
}

TEST_F(VideoScreens, AVideoWhosePicturesCannotBeDecodedShowsAPlainPicture) {
    // The container reads (so the player is ready), but every byte of the pictures is zero.
    std::string path = CRFileUtils::documentsDirectory() + "/video_zeroed.mp4";
    {
        // The inner block closes the reading stream before the player opens the new file; the
        // writing stream is a temporary and closes at the end of its own statement.
        std::ifstream in(videoFile(), std::ios::binary);
        std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        auto at = bytes.find("mdat");
        ASSERT_NE(at, std::string::npos);
        // In an MP4 file "mdat" names the box with the media data. Skipping its four letters keeps
        // the box header intact. All that follows is wiped, so the movie's description has to lie
        // before this box for the file to become ready.
        std::fill(bytes.begin() + std::ptrdiff_t(at + 4), bytes.end(), '\0');
        std::ofstream(path, std::ios::binary) << bytes;
    }
    basetest::LogCapture log;
    auto recorder = std::make_shared<Recorder>();
    auto player = CRVideoPlayer::initWithFile(path, recorder, true);
    player->setFrame({0, 0, 320, 568});
    advance(0.1);
    ASSERT_TRUE(recorder->layer);
    auto view = std::make_shared<PlayerLayerView>(recorder->layer);
    // The layer exists because the player got ready, yet there is no picture to hand out. The view
    // logs that and draws a plain colour instead.
    EXPECT_FALSE(view->currentPicture());
    EXPECT_TRUE(log.contains("shows no picture"));
    auto root = std::make_shared<ui::View>(gfx::Rect{0, 0, 320, 568});
    root->addSubview(view);
    auto shot = ui::TestDriver(root).screenshot();
    ASSERT_TRUE(shot);
    // The point (160, 284) is the middle of the 320x568 root. The video takes rows 194 to 374
    // there, so the pixel belongs to the view and not to the background.
    EXPECT_TRUE(shot->pixel(int(160 * shot->scale()), int(284 * shot->scale()))
                    .isClose(gfx::Color::from8Bit(0x2b, 0x2f, 0x36)));
}

// ---- the inline view ----

class InlineDelegate : public LessonVideoViewDelegate {
  public:
    void lessonViewControllerPlayBegan() override { events.push_back("began"); }
    void lessonViewControllerPlayFinished() override { events.push_back("finished"); }
    Events events;
};

TEST_F(VideoScreens, TheInlineVideoPlaysOnceInItsOwnBoundsAndReleasesWhenRemoved) {
    auto delegate = std::make_shared<InlineDelegate>();
    auto parent = std::make_shared<ui::View>(gfx::Rect{0, 0, 768, 1024});
    auto view = LessonVideoView::initWithFrame({100, 50, 300, 200}, videoFile(), true);
    view->setVideoDelegate(delegate);
    parent->addSubview(view);
    // The player's frame is in the view's own coordinates: it starts at 0, 0 although the view
    // sits at 100, 50 in its parent.
    EXPECT_EQ(view->player()->frame(), (media::Rect{0, 0, 300, 200}));
    advance(0.1);
    EXPECT_EQ(delegate->events, (Events{"began"}));
    ASSERT_TRUE(view->layerView());
    EXPECT_EQ(view->layerView()->superview(), std::static_pointer_cast<ui::View>(view));
    // A 16:9 picture in 300x200 comes to 300x168.75. The limits have a tiny allowance because such
    // fractions may not add up exactly.
    gfx::Rect f = view->layerView()->frame();
    EXPECT_GE(f.x(), 0);
    EXPECT_LE(f.maxX(), 300.0 + 1e-9);
    EXPECT_LE(f.maxY(), 200.0 + 1e-9);

    // Together with the first 0.1 s this goes half a second past the end. One "finished" and no
    // second "began" shows that the view does not loop.
    advance(kVideoSeconds + 0.5);
    EXPECT_EQ(delegate->events, (Events{"began", "finished"}));

    // Leaving the parent is enough to let go of the player and its layer view; the test makes no
    // separate release call.
    view->removeFromSuperview();
    EXPECT_FALSE(view->player());
    EXPECT_FALSE(view->layerView());
}

// ---- the full-screen exercise video ----

class ExerciseVideo : public VideoScreens {
  protected:
    void SetUp() override {
        // The common set-up goes first because it chooses the phone, and the window below takes
        // its size from that device.
        VideoScreens::SetUp();
        MyNavigationController::setup();
        window_ = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
        home_ = std::make_shared<ui::ViewController>();
        nav_ = MyNavigationController::create(home_);
        window_->setRootViewController(nav_);
        window_->makeKeyAndVisible();
    }

    // The controller gets only a lesson with a video id, not the path: 404 for the missing file
    // and 1 for any other. Calling videoFile() for the argument still matters, since that puts
    // video_1.mp4 in place before the screen opens.
    std::shared_ptr<ExerciseVideoViewController> push(const std::string& videoPath) {
        auto lesson = FitnessLesson::createObject();
        lesson.setTitle("Wall sit");
        lesson.setVideoId(videoPath == missingFile() ? 404 : 1);
        auto vc = ExerciseVideoViewController::initWithLesson(lesson);
        nav_->pushViewController(vc, false);
        return vc;
    }

    std::shared_ptr<ui::Window> window_;
    std::shared_ptr<ui::ViewController> home_;
    std::shared_ptr<MyNavigationController> nav_;
};

TEST_F(ExerciseVideo, PlaysOnceFullScreenAndClosesAtTheEnd) {
    auto vc = push(videoFile());
    EXPECT_EQ(vc->title(), "Wall sit");
    EXPECT_EQ(vc->nibName(), "ExerciseVideoViewController_5");
    advance(0.1);
    ASSERT_TRUE(vc->layerView());
    EXPECT_GT(vc->player()->player()->rate(), 0.0f);
    EXPECT_EQ(nav_->topViewController(), vc);
    // With the 0.1 s above, this passes the end of the video, and the screen starts to close
    // without a tap.
    advance(kVideoSeconds);
    advance(1.0);  // the pop's animation
    EXPECT_EQ(nav_->topViewController(), home_);
}

TEST_F(ExerciseVideo, TheBackButtonClosesAtAnyTime) {
    struct Case {
        double after;  // seconds before the tap: before and after the video is ready
    };
    // A tap at 0 s comes while the video is still loading, and one at 1.5 s comes in the middle of
    // playing. Each round pushes a new screen on the stack that the round before has emptied down
    // to home.
    for (const auto& c : {Case{0}, Case{1.5}}) {
        SCOPED_TRACE(::testing::Message() << "after " << c.after);
        auto vc = push(videoFile());
        advance(c.after);
        vc->leftButtonPressed(nullptr);
        // Player and layer view are checked before time moves on, so they must be gone at the tap
        // itself, not after the closing animation.
        EXPECT_FALSE(vc->player()) << c.after;
        EXPECT_FALSE(vc->layerView()) << c.after;
        advance(1.0);
        EXPECT_EQ(nav_->topViewController(), home_) << c.after;
        advance(kVideoSeconds * 2);  // nothing comes back from the released player
        // Only the home controller is left, so nothing was pushed or popped late.
        EXPECT_EQ(nav_->viewControllers().size(), 1u) << c.after;
    }
}

TEST_F(ExerciseVideo, AVideoThatCannotPlayIsReportedAndTheScreenCloses) {
    basetest::LogCapture log;
    auto vc = push(missingFile());
    // One second has to cover the failed loading, the report and the closing animation. No button
    // is pressed, so the screen must close by itself.
    advance(1.0);
    EXPECT_TRUE(log.contains("cannot be played"));
    EXPECT_FALSE(vc->layerView());
    EXPECT_EQ(nav_->topViewController(), home_);
}
