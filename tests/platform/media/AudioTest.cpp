/*
 * Plays sounds against a clock that the tests move by hand through the main run loop, and checks
 * finish callbacks, playback position, volume and the shared sound log. The fixture clears the
 * log, opens a player and attaches a recording delegate, so a test only has to play, advance and
 * compare. Time passes for playback during an advance, and finishes are delivered there too. The
 * log is shared by all tests in the process, so those that count its entries start from a cleared
 * one.
 */
#include <gtest/gtest.h>

#include "MediaTestSupport.h"
#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/media/AudioPlayer.h"
#include "platform/media/AudioSession.h"
#include "platform/media/SoundLog.h"
#include "platform/media/SystemSound.h"

using namespace media;

namespace {

// Notes when each finish arrives and checks that the player already reports itself stopped. The
// hook runs last, after the time is stored, because it may restart the player or drop the owner's
// reference to it.
struct FinishRecorder : AudioPlayerDelegate {
    std::vector<double> finishedAt;  // clock uptime of each finish
    std::function<void(AudioPlayer&)> onFinish;
    void audioPlayerDidFinishPlaying(AudioPlayer& player, bool successfully) override {
        EXPECT_TRUE(successfully);
        EXPECT_FALSE(player.isPlaying());
        finishedAt.push_back(base::Clock::current()->uptime());
        if (onFinish) onFinish(player);
    }
};

class AudioPlayerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SoundLog::shared().clear();
        auto made = AudioPlayer::initWithContentsOfFile(media_test::soundFile("ru"));
        // A fatal failure in SetUp keeps the test body from running, so tests can use the player
        // without checking it.
        ASSERT_TRUE(made) << made.error().description();
        player = *made;
        player->setDelegate(delegate);
        // Finish times are compared as differences from this uptime.
        start = base::Clock::current()->uptime();
    }
    void advance(double s) { base::RunLoop::main().advance(s); }

    std::shared_ptr<AudioPlayer> player;
    std::shared_ptr<FinishRecorder> delegate = std::make_shared<FinishRecorder>();
    double start = 0;
};

}  // namespace

TEST_F(AudioPlayerTest, FinishesOnTheClockAtTheProbedDuration) {
    ASSERT_NEAR(player->duration(), media_test::kSoundSeconds, 0.05);
    EXPECT_TRUE(player->prepareToPlay());
    EXPECT_TRUE(player->play());
    EXPECT_TRUE(player->isPlaying());
    advance(1);
    EXPECT_DOUBLE_EQ(player->currentTime(), 1.0);
    // This stops 0.01 s before the end, and the next advance of 0.02 s goes 0.01 s past it.
    advance(player->duration() - 1 - 0.01);
    EXPECT_TRUE(delegate->finishedAt.empty());
    advance(0.02);
    ASSERT_EQ(delegate->finishedAt.size(), 1u);
    // The finish carries the exact end time, not the later moment at which the advance stopped.
    EXPECT_NEAR(delegate->finishedAt[0] - start, player->duration(), 1e-9);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_DOUBLE_EQ(player->currentTime(), 0.0);  // ready to play again from the start
}

TEST_F(AudioPlayerTest, PauseHoldsTheTimeAndStopEndsWithoutFinishing) {
    player->play();
    advance(1);
    player->pause();
    advance(20);
    EXPECT_DOUBLE_EQ(player->currentTime(), 1.0);
    EXPECT_TRUE(delegate->finishedAt.empty());
    player->play();  // resumes from 1 s
    // The extra microsecond keeps rounding from leaving the clock just short of the end.
    advance(player->duration() - 1 + 1e-6);
    ASSERT_EQ(delegate->finishedAt.size(), 1u);
    // 21 is 1 s played plus 20 s paused; adding the remaining duration - 1 gives the duration plus
    // 20.
    EXPECT_NEAR(delegate->finishedAt[0] - start, 21 + player->duration() - 1, 1e-6);

    player->play();
    advance(0.5);
    player->stop();
    advance(20);
    // Still the one finish from before: the clock ran on for 20 s after the stop and added none.
    EXPECT_EQ(delegate->finishedAt.size(), 1u);
    EXPECT_DOUBLE_EQ(player->currentTime(), 0.5);  // stop keeps the time
}

TEST_F(AudioPlayerTest, ReplayFromTheFinishCallbackAndDropFromIt) {
    int finishes = 0;
    // Finishes one and two start the sound again and the third releases the player, so there are
    // three plays in total.
    delegate->onFinish = [&](AudioPlayer& p) {
        if (++finishes < 3)
            p.play();
        else
            player.reset();  // the owner lets go inside the callback
    };
    player->play();
    // All three plays chain within this single advance; the extra second is slack.
    advance(media_test::kSoundSeconds * 3 + 1);
    EXPECT_EQ(finishes, 3);
    EXPECT_EQ(SoundLog::shared().whats(), (std::vector<std::string>(3, "sound_ru.mp3")));
}

TEST_F(AudioPlayerTest, VolumeIsClampedAndLogged) {
    player->setVolume(3.0f);
    EXPECT_EQ(player->volume(), 1.0f);
    player->setVolume(-1.0f);
    EXPECT_EQ(player->volume(), 0.0f);
    player->setVolume(0.25f);
    player->play();
    // Stops here if the log is empty, since the next lines index its first entry.
    ASSERT_EQ(SoundLog::shared().count(), 1u);
    EXPECT_EQ(SoundLog::shared().entries()[0].volume, 0.25f);
    EXPECT_EQ(SoundLog::shared().entries()[0].kind, SoundLogEntry::Kind::AudioFile);
}

TEST_F(AudioPlayerTest, SeekingWhilePlayingMovesTheEndNotTheLog) {
    player->play();
    // Half a second is left after the seek, so the finish is due 0.5 s later whatever the full
    // duration is.
    player->setCurrentTime(player->duration() - 0.5);
    advance(0.5);
    EXPECT_EQ(delegate->finishedAt.size(), 1u);
    EXPECT_EQ(SoundLog::shared().count(), 1u);
}

TEST(AudioPlayer, FilesWithoutSoundAreRefused) {
    SoundLog::shared().clear();
    struct Case {
        const char* name;
        std::string path;
        // An absent path, bytes that are not media and a file with no audio track each give their
        // own code.
        std::int64_t code;
    };
    const Case cases[] = {
        {"missing", base::files::join(base::files::tmpPath(), "smallSvist.m4a"),
         kMediaFileNotFoundError},
        {"garbage", media_test::writeTempFile("svist.mp3", std::string(12000, '\x01')),
         kMediaUnreadableError},
        {"video only", media_test::videoFile(), kMediaNoAudioError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto made = AudioPlayer::initWithContentsOfFile(c.path);
        ASSERT_FALSE(made);
        EXPECT_EQ(made.error().code(), c.code);
    }
    EXPECT_EQ(SoundLog::shared().count(), 0u);
}

TEST(SoundLog, KeepsOrderAndClockTimesAcrossSystemSoundsAndPlayers) {
    SoundLog::shared().clear();
    auto whistle = AudioPlayer::initWithContentsOfFile(media_test::soundFile("en"));
    ASSERT_TRUE(whistle);
    std::vector<std::string> observed;
    // The observer stays registered while this handle is held; resetting it ends the calls.
    auto subscription =
        SoundLog::shared().addObserver([&](const SoundLogEntry& e) { observed.push_back(e.what); });
    double t0 = base::Clock::current()->uptime();

    // Logged under its number, 1104, so the first two entries have the same name.
    SystemSound::play(SystemSound::kKeyPressClick);
    base::RunLoop::main().advance(1);
    SystemSound::play(1104);
    base::RunLoop::main().advance(1);
    (*whistle)->play();
    base::RunLoop::main().advance(1);
    subscription.reset();
    SystemSound::play(1005);

    auto entries = SoundLog::shared().entries();
    ASSERT_EQ(entries.size(), 4u);
    const std::vector<std::string> whats = {"1104", "1104", "sound_en.mp3", "1005"};
    const std::vector<double> at = {0, 1, 2, 3};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].what, whats[i]);
        EXPECT_DOUBLE_EQ(entries[i].uptime - t0, at[i]);
        // Both clocks must move together: the entries lie 0, 1, 2 and 3 s from the first in wall
        // time as well as in uptime.
        EXPECT_DOUBLE_EQ(entries[i].time - entries[0].time, at[i]);
    }
    EXPECT_EQ(entries[0].soundId, 1104u);
    EXPECT_EQ(entries[2].kind, SoundLogEntry::Kind::AudioFile);
    EXPECT_EQ(observed,
              std::vector<std::string>(whats.begin(), whats.begin() + 3));  // none after removal

    SoundLog::shared().clear();
    EXPECT_EQ(SoundLog::shared().count(), 0u);
}

TEST(AudioSession, KeepsAKnownCategoryAndRefusesOthers) {
    auto& session = AudioSession::sharedInstance();
    // Relies on the shared session still having its starting category.
    EXPECT_EQ(session.category(), kAudioSessionCategorySoloAmbient);
    EXPECT_TRUE(session.setCategory(kAudioSessionCategoryAmbient));
    EXPECT_EQ(session.category(), kAudioSessionCategoryAmbient);
    auto refused = session.setCategory("AVAudioSessionCategoryLoud");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code(), kMediaUnknownCategoryError);
    // A refused category leaves the last accepted one in place.
    EXPECT_EQ(session.category(), kAudioSessionCategoryAmbient);
}
