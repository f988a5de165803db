#pragma once

#include <memory>

#include "platform/media/MediaTypes.h"
#include "platform/media/Player.h"

namespace media {

enum class VideoGravity { ResizeAspect, ResizeAspectFill, Resize };

constexpr const char* kLayerVideoGravityResizeAspect = "AVLayerVideoGravityResizeAspect";
constexpr const char* kLayerVideoGravityResizeAspectFill = "AVLayerVideoGravityResizeAspectFill";
constexpr const char* kLayerVideoGravityResize = "AVLayerVideoGravityResize";

// What a screen shows of a player: the player, how the video fills the frame, and the frame in
// the coordinates of whatever holds it. Plain data; the ui layer draws it. Main thread only.
class PlayerLayer {
  public:
    static std::shared_ptr<PlayerLayer> playerLayerWithPlayer(std::shared_ptr<Player> player);

    std::shared_ptr<Player> player() const { return player_; }
    void setPlayer(std::shared_ptr<Player> player) { player_ = std::move(player); }

    VideoGravity videoGravity() const { return gravity_; }
    void setVideoGravity(VideoGravity gravity) { gravity_ = gravity; }
    static const char* gravityName(VideoGravity gravity);

    Rect frame() const { return frame_; }
    void setFrame(Rect frame) { frame_ = frame; }

    // The player's item is ready, so there is a picture to show.
    bool isReadyForDisplay() const;
    // Where the video picture lies, in the frame's coordinates: the frame itself (Resize), the
    // largest rectangle of the video's shape inside it (ResizeAspect), or the smallest covering it
    // (ResizeAspectFill, drawn clipped to the frame); both centred. Zero until ready.
    Rect videoRect() const;

  private:
    std::shared_ptr<Player> player_;
    VideoGravity gravity_ = VideoGravity::ResizeAspect;
    Rect frame_;
};

}  // namespace media
