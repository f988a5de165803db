/*
 * Holds the player, gravity and frame, and works out from the item's status and picture size where
 * the video lies each time it is asked.
 */
#include "platform/media/PlayerLayer.h"

#include <algorithm>

namespace media {

std::shared_ptr<PlayerLayer> PlayerLayer::playerLayerWithPlayer(std::shared_ptr<Player> player) {
    auto layer = std::make_shared<PlayerLayer>();
    layer->setPlayer(std::move(player));
    return layer;
}

const char* PlayerLayer::gravityName(VideoGravity gravity) {
    switch (gravity) {
        case VideoGravity::ResizeAspect:
            return kLayerVideoGravityResizeAspect;
        case VideoGravity::ResizeAspectFill:
            return kLayerVideoGravityResizeAspectFill;
        case VideoGravity::Resize:
            return kLayerVideoGravityResize;
    }
    return kLayerVideoGravityResizeAspect;
}

bool PlayerLayer::isReadyForDisplay() const {
    auto item = player_ ? player_->currentItem() : nullptr;
    return item && item->status() == PlayerItemStatus::ReadyToPlay;
}

Rect PlayerLayer::videoRect() const {
    if (!isReadyForDisplay()) return {};
    Size video = player_->currentItem()->presentationSize();
    // A ready item may still report no size; this also keeps zero out of the divisions below.
    if (video.width <= 0 || video.height <= 0) return {};
    if (gravity_ == VideoGravity::Resize) return frame_;
    double sx = frame_.width / video.width;
    double sy = frame_.height / video.height;
    // A 1600 by 900 video in an 800 by 900 frame has sx 0.5 and sy 1. Fitting takes 0.5 and gives
    // 800 by 450, 225 down; filling takes 1 and gives 1600 by 900, starting 400 left of the frame.
    double scale = gravity_ == VideoGravity::ResizeAspectFill ? std::max(sx, sy) : std::min(sx, sy);
    double w = video.width * scale;
    double h = video.height * scale;
    return {frame_.x + (frame_.width - w) / 2, frame_.y + (frame_.height - h) / 2, w, h};
}

}  // namespace media
