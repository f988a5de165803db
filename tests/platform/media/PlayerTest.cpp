/*
 * Drives a player by hand through time and watches its position and its end notifications. The
 * fixture makes an item ready, gives it to a player and records the sender of each end
 * notification. Tests then move time with advance and compare the position with the rate and the
 * time passed. No real time has to pass, so the checks can stop just short of the end and then
 * step onto it.
 */
#include <gtest/gtest.h>

#include "MediaTestSupport.h"
#include "platform/base/Clock.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/media/Player.h"

using namespace media;

namespace {

// A player on the committed 4-second video, its item ready, on the manual clock.
class PlayerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Must come before the item is created, so that the single pass below settles it.
        PlayerItem::setLoadsOnMainLoop(true);
        item = PlayerItem::playerItemWithPath(media_test::videoFile());
        player = Player::playerWithPlayerItem(item);
        base::RunLoop::main().runPending();
        ASSERT_EQ(item->status(), PlayerItemStatus::ReadyToPlay);
        ASSERT_NEAR(item->duration(), media_test::kVideoSeconds, 0.05);
        // The measured length is used from here on, since it may differ from the constant by up to
        // 0.05 and the tests aim at the exact end.
        duration = item->duration();
        // No sender is given, so ends of other items are recorded too; a test can then tell which
        // item ended.
        endObserver = base::NotificationCenter::defaultCenter().addObserver(
            kPlayerItemDidPlayToEndTimeNotification, [this](const base::Notification& n) {
                ends.push_back(n.object);
                // Runs inside the notification, after the end is recorded, so a test can seek from
                // within it.
                if (onEnd) onEnd();
            });
    }

    void advance(double s) { base::RunLoop::main().advance(s); }

    std::shared_ptr<PlayerItem> item;
    std::shared_ptr<Player> player;
    double duration = 0;
    // Addresses kept for comparison; they do not keep the items alive.
    std::vector<const void*> ends;
    std::function<void()> onEnd;
    // Declared last, so it is destroyed before the members its callback uses.
    base::Subscription endObserver;
};

}  // namespace

TEST_F(PlayerTest, PlayFollowsTheClockAndEndsAtTheDuration) {
    player->play();
    advance(1.5);
    EXPECT_DOUBLE_EQ(player->currentTime(), 1.5);
    // Brings the position to 0.01 before the end, where nothing may be posted yet.
    advance(duration - 1.5 - 0.01);
    EXPECT_TRUE(ends.empty());
    advance(0.01);
    ASSERT_EQ(ends, std::vector<const void*>{item.get()});
    EXPECT_DOUBLE_EQ(player->currentTime(), duration);
    EXPECT_EQ(player->rate(), 0.0f);  // Pause at the end by default
    advance(10);
    EXPECT_EQ(ends.size(), 1u);
}

TEST_F(PlayerTest, RateAndPauseStretchTheTimeToTheEnd) {
    // Setting a rate other than zero starts playback without a call to play.
    player->setRate(2.0f);
    advance(1.0);  // 2 s of video
    EXPECT_DOUBLE_EQ(player->currentTime(), 2.0);
    player->pause();
    advance(30);
    EXPECT_DOUBLE_EQ(player->currentTime(), 2.0);
    EXPECT_TRUE(ends.empty());
    player->setRate(0.5f);  // the remaining 2 s take 4
    advance((duration - 2.0) / 0.5 - 0.01);
    EXPECT_TRUE(ends.empty());
    advance(0.01);
    EXPECT_EQ(ends.size(), 1u);
}

TEST_F(PlayerTest, TheCallerLoopsBySeekingToZeroOnTheEnd) {
    player->setActionAtItemEnd(PlayerActionAtItemEnd::None);
    // The seek happens during the end notification, and the player must carry on from zero at the
    // same rate.
    onEnd = [this] {
        EXPECT_EQ(player->rate(), 1.0f);  // None keeps the rate
        player->seekToTime(0);
    };
    player->play();
    // For a 4 s video this is 12.5 s in one step: ends at 4, 8 and 12, then 0.5 s into the fourth
    // round. Time beyond an end must not be lost.
    advance(duration * 3 + 0.5);
    EXPECT_EQ(ends.size(), 3u);
    EXPECT_NEAR(player->currentTime(), 0.5, 1e-9);
}

TEST_F(PlayerTest, WithoutASeekThePlayerStaysAtTheEnd) {
    player->setActionAtItemEnd(PlayerActionAtItemEnd::None);
    player->play();
    // Long enough for three rounds, yet one end is posted, because nothing moved the position
    // back.
    advance(duration * 3);
    EXPECT_EQ(ends.size(), 1u);
    EXPECT_DOUBLE_EQ(player->currentTime(), duration);
}

TEST_F(PlayerTest, TimeStartsWhenALateItemBecomesReady) {
    auto late = PlayerItem::playerItemWithPath(media_test::videoFile());
    player->replaceCurrentItemWithPlayerItem(late);
    // Play is asked for while the item is still Unknown; the clock alone is then moved, without
    // turning the loop, so the item stays that way.
    player->play();
    // Time passes while the probe has not yet come back.
    std::static_pointer_cast<base::ManualClock>(base::Clock::current())->advanceBy(5);
    EXPECT_DOUBLE_EQ(player->currentTime(), 0.0);
    base::RunLoop::main().runPending();
    ASSERT_EQ(late->status(), PlayerItemStatus::ReadyToPlay);
    // The 5 s that passed before the item was ready are not counted.
    EXPECT_DOUBLE_EQ(player->currentTime(), 0.0);
    advance(2);
    EXPECT_DOUBLE_EQ(player->currentTime(), 2.0);
    advance(duration - 2.0);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0], late.get());  // the replaced item never ends
}

TEST_F(PlayerTest, AFailedItemNeverPlaysNorEnds) {
    // Loading is still pending when play is called; the failure comes as the loop turns during the
    // advance.
    auto bad =
        PlayerItem::playerItemWithPath(media_test::writeTempFile("video_9.mp4", "not a video"));
    player->replaceCurrentItemWithPlayerItem(bad);
    player->play();
    advance(60);
    EXPECT_EQ(bad->status(), PlayerItemStatus::Failed);
    EXPECT_DOUBLE_EQ(player->currentTime(), 0.0);
    EXPECT_TRUE(ends.empty());
}

TEST_F(PlayerTest, ADroppedPlayerPostsNothing) {
    player->play();
    advance(1);
    // Dropped with 3 s still to play, while the fixture keeps the item itself alive.
    player.reset();
    advance(60);
    EXPECT_TRUE(ends.empty());
}

TEST_F(PlayerTest, SeekIsClampedToTheItem) {
    player->seekToTime(-3);
    EXPECT_DOUBLE_EQ(player->currentTime(), 0.0);
    player->seekToTime(duration + 5);
    EXPECT_DOUBLE_EQ(player->currentTime(), duration);
    player->seekToTime(duration - 1);
    player->play();
    advance(1);
    // Exactly one end also shows that the earlier seek to the duration, made while paused, posted
    // none.
    EXPECT_EQ(ends.size(), 1u);
}
