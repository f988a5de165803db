#include "app/workouts/PlayerLayerView.h"

#include <cmath>
#include <filesystem>

#include "platform/gfx/Color.h"
#include "platform/gfx/Context.h"
#include "platform/media/Player.h"
#include "platform/media/PlayerLayer.h"

PlayerLayerView::PlayerLayerView(std::shared_ptr<media::PlayerLayer> layer)
    : layer_(std::move(layer)) {
    setUserInteractionEnabled(false);
    setClipsToBounds(true);
    sync();
}

void PlayerLayerView::sync() {
    if (!layer_) return;
    media::Rect f = layer_->frame();
    setFrame({f.x, f.y, f.width, f.height});
}

void PlayerLayerView::drawContent(gfx::Context& ctx) const {
    if (!layer_ || !layer_->isReadyForDisplay()) return;
    media::Rect r = layer_->videoRect();
    ctx.save();
    ctx.clipToRect(bounds());
    // No decoder here: a dark picture with a band that moves with the video time.
    ctx.setFillColor(gfx::Color::from8Bit(0x2b, 0x2f, 0x36));
    ctx.fillRect({r.x, r.y, r.width, r.height});
    if (auto player = layer_->player(); player && player->currentItem()) {
        double d = player->currentItem()->duration();
        double t = d > 0 ? std::fmod(player->currentTime(), d) / d : 0;
        ctx.setFillColor(gfx::Color::from8Bit(0x4a, 0x52, 0x5e));
        ctx.fillRect({r.x + t * r.width * 0.8, r.y, r.width * 0.2, r.height});
    }
    ctx.restore();
}

void PlayerLayerView::describeState(std::vector<std::string>& parts) const {
    if (!layer_) return;
    auto player = layer_->player();
    if (!player || !player->currentItem()) return;
    parts.push_back("video " +
                    std::filesystem::path(player->currentItem()->path()).filename().string());
    parts.push_back(player->rate() > 0 ? "playing" : "paused");
}
