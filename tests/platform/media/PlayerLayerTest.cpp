/*
 * Checks where a layer places its video for a given frame and gravity. The layer takes the picture
 * size from its player's item, so its rectangle stays empty until the loop turns and the item is
 * ready. After that the same layer is given a new gravity and frame for each case.
 */
#include <gtest/gtest.h>

#include "MediaTestSupport.h"
#include "platform/base/RunLoop.h"
#include "platform/media/PlayerLayer.h"

using namespace media;

TEST(PlayerLayer, VideoRectFollowsTheGravity) {
    PlayerItem::setLoadsOnMainLoop(true);
    auto player =
        Player::playerWithPlayerItem(PlayerItem::playerItemWithPath(media_test::videoFile()));
    auto layer = PlayerLayer::playerLayerWithPlayer(player);
    layer->setVideoGravity(VideoGravity::ResizeAspectFill);
    layer->setFrame({10, 20, 320, 480});
    EXPECT_FALSE(layer->isReadyForDisplay());
    EXPECT_EQ(layer->videoRect(), Rect{});  // nothing to show before the item is ready

    // The item loads in this pass; without it the layer would have no picture size to work with.
    base::RunLoop::main().runPending();
    ASSERT_TRUE(layer->isReadyForDisplay());

    // The video is 320 x 180 (16:9).
    struct Case {
        VideoGravity gravity;
        Rect frame;
        Rect expected;
    };
    // In the first case the width is 480 * 16 / 9 = 853.33, so x is 10 + (320 - 853.33) / 2 =
    // -256.67. In the second the height is 320 * 9 / 16 = 180, and the 300 left over is split into
    // bars of 150.
    const Case cases[] = {
        // Fill covers a portrait frame: height rules, the sides overflow equally.
        {VideoGravity::ResizeAspectFill,
         {10, 20, 320, 480},
         {10 + (320 - 480 * 16.0 / 9) / 2, 20, 480 * 16.0 / 9, 480}},
        // Fit leaves bars above and below.
        {VideoGravity::ResizeAspect, {0, 0, 320, 480}, {0, 150, 320, 180}},
        {VideoGravity::ResizeAspectFill, {0, 0, 640, 360}, {0, 0, 640, 360}},
        {VideoGravity::Resize, {5, 5, 100, 100}, {5, 5, 100, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(PlayerLayer::gravityName(c.gravity));
        layer->setVideoGravity(c.gravity);
        layer->setFrame(c.frame);
        Rect r = layer->videoRect();
        EXPECT_NEAR(r.x, c.expected.x, 1e-9);
        EXPECT_NEAR(r.y, c.expected.y, 1e-9);
        EXPECT_NEAR(r.width, c.expected.width, 1e-9);
        EXPECT_NEAR(r.height, c.expected.height, 1e-9);
    }
    EXPECT_STREQ(PlayerLayer::gravityName(VideoGravity::ResizeAspectFill),
                 "AVLayerVideoGravityResizeAspectFill");
}
