#pragma once

#include <memory>

#include "platform/ui/View.h"

namespace media {
class PlayerLayer;
}

// Puts a video player's layer on screen: a view that takes the layer's frame and draws where the
// picture lies. Like a layer it takes no touches.
class PlayerLayerView : public ui::View {
  public:
    explicit PlayerLayerView(std::shared_ptr<media::PlayerLayer> layer);
    std::string className() const override { return "PlayerLayerView"; }

    const std::shared_ptr<media::PlayerLayer>& playerLayer() const { return layer_; }
    // Takes the layer's current frame.
    void sync();

    void drawContent(gfx::Context& ctx) const override;
    void describeState(std::vector<std::string>& parts) const override;

  private:
    std::shared_ptr<media::PlayerLayer> layer_;
};
