/*
 * Follows a player item from creation to its final status. An item starts as Unknown and is
 * settled by a turn of the main loop, either as ready, with duration and picture size, or as
 * failed, with an error and a notification. The tests therefore register their observers right
 * after creation and then turn the loop. Loading is covered both by waiting with a time limit and
 * by a single pass over pending work.
 */
#include <gtest/gtest.h>

#include "MediaTestSupport.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/media/PlayerItem.h"

using namespace media;

namespace {

// Failed counts as settled too, so a wait on this ends early on a failure and the caller must
// still check which status it got.
bool settled(const PlayerItem& item) {
    return item.status() != PlayerItemStatus::Unknown;
}

}  // namespace

TEST(PlayerItem, BecomesReadyOnTheRunLoopWithTheProbedFile) {
    auto item = PlayerItem::playerItemWithPath(media_test::videoFile());
    std::vector<PlayerItemStatus> seen;
    // Asking for the initial value calls the lambda during registration, which is why one entry is
    // there before the loop turns.
    auto watch =
        item->observeStatus([&](PlayerItem& i) { seen.push_back(i.status()); }, /*initial=*/true);
    ASSERT_EQ(seen, std::vector{PlayerItemStatus::Unknown});  // never settled inside creation

    ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return settled(*item); }, 10));
    // Compares the whole list, so a repeated report of the same status would fail as well.
    EXPECT_EQ(seen, (std::vector{PlayerItemStatus::Unknown, PlayerItemStatus::ReadyToPlay}));
    EXPECT_NEAR(item->duration(), media_test::kVideoSeconds, 0.05);
    EXPECT_EQ(item->presentationSize(), (Size{320, 180}));
    EXPECT_FALSE(item->error());
}

TEST(PlayerItem, FilesThatCannotPlayFailAndPostFailedToPlay) {
    struct Case {
        const char* name;
        std::string path;
        std::int64_t code;
    };
    const Case cases[] = {
        {"missing", base::files::join(base::files::tmpPath(), "video_404.mp4"),
         kMediaFileNotFoundError},
        {"not media", media_test::writeTempFile("video_1.mp4", std::string(9500, 'z')),
         kMediaUnreadableError},
        {"sound only", media_test::soundFile("de"), kMediaNoVideoError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto item = PlayerItem::playerItemWithPath(c.path);
        int failures = 0;
        std::shared_ptr<PlayerItem> carried;
        auto& center = base::NotificationCenter::defaultCenter();
        // Limited to this item as sender, and registered before the loop turns, because the
        // failure is posted during those turns.
        auto failed = center.addObserver(
            kPlayerItemFailedToPlayToEndTimeNotification, item.get(),
            [&](const base::Notification& n) {
                ++failures;
                carried = n.userInfo[kPlayerItemKey].getObject<PlayerItem>();
                const std::string* why =
                    n.userInfo[kPlayerItemFailedToPlayToEndTimeErrorKey].getString();
                // The pointer is tested before the text, so a missing reason fails the check
                // instead of being dereferenced.
                EXPECT_TRUE(why && !why->empty());
            });
        ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return settled(*item); }, 10));
        // Ends the observation before the locals that the lambda refers to go out of scope.
        failed.reset();

        EXPECT_EQ(item->status(), PlayerItemStatus::Failed);
        ASSERT_TRUE(item->error());
        EXPECT_EQ(item->error()->code(), c.code);
        EXPECT_EQ(failures, 1);
        // Compares pointers: the notification must carry this very item.
        EXPECT_EQ(carried, item);
        EXPECT_EQ(item->presentationSize(), Size{});
    }
}

TEST(PlayerItem, MainLoopLoadingSettlesOnThePendingTurn) {
    PlayerItem::setLoadsOnMainLoop(true);
    auto item = PlayerItem::playerItemWithPath(media_test::videoFile());
    EXPECT_EQ(item->status(), PlayerItemStatus::Unknown);
    // One pass is enough in this mode, with no waiting on another thread.
    base::RunLoop::main().runPending();
    EXPECT_EQ(item->status(), PlayerItemStatus::ReadyToPlay);
}

TEST(PlayerItem, ADroppedItemIsNeverReported) {
    int calls = 0;
    {
        // The block's end releases the watch and then the item, before the loop has had a turn to
        // report anything.
        auto item = PlayerItem::playerItemWithPath(media_test::videoFile());
        auto watch = item->observeStatus([&](PlayerItem&) { ++calls; });
    }
    // The condition is never true, so the loop runs for the full 0.3.
    base::RunLoop::main().runUntil([] { return false; }, 0.3);  // let the probe finish and post
    EXPECT_EQ(calls, 0);
}
