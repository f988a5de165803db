#pragma once

#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace gfx {
class Image;
}
namespace media {
class PlayerLayer;
class VideoFrameReader;
struct VideoFrame;
}  // namespace media

// Puts a video player's layer on screen: a view that takes the layer's frame and draws the
// picture the player is at, where the layer puts it. A file whose pictures cannot be decoded
// shows a plain dark picture instead. Like a layer it takes no touches.
class PlayerLayerView : public ui::View {
  public:
    explicit PlayerLayerView(std::shared_ptr<media::PlayerLayer> layer);
    ~PlayerLayerView() override;
    std::string className() const override { return "PlayerLayerView"; }

    const std::shared_ptr<media::PlayerLayer>& playerLayer() const { return layer_; }
    // Takes the layer's current frame.
    void sync();

    // The picture drawn for the player's current time; none when there is no decodable video.
    std::shared_ptr<gfx::Image> currentPicture() const;

    void drawContent(gfx::Context& ctx) const override;
    void describeState(std::vector<std::string>& parts) const override;

  private:
    std::shared_ptr<media::PlayerLayer> layer_;
    // Drawing is const to the view tree; the decoded picture is a cache of what the player shows.
    mutable std::unique_ptr<media::VideoFrameReader> reader_;
    mutable std::string readerPath_;
    mutable bool readerFailed_ = false;
    mutable std::shared_ptr<gfx::Image> picture_;
    mutable std::shared_ptr<const media::VideoFrame> pictureFrame_;  // what picture_ shows
};
