/*
 * Draws a media::PlayerLayer by hand: a draw asks for the frame at the player's current time,
 * turns it into an image and paints it where the layer places its video. The reader, the image and
 * its source frame are cached between draws. sync() must follow a change of the layer's frame, as
 * the view does not watch for one.
 */
#include "app/workouts/PlayerLayerView.h"

#include <cmath>
#include <filesystem>

#include "platform/base/Log.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "platform/media/Player.h"
#include "platform/media/PlayerItem.h"
#include "platform/media/PlayerLayer.h"
#include "platform/media/VideoFrameReader.h"

PlayerLayerView::PlayerLayerView(std::shared_ptr<media::PlayerLayer> layer)
    : layer_(std::move(layer)) {
    setUserInteractionEnabled(false);
    setClipsToBounds(true);
    sync();
}

PlayerLayerView::~PlayerLayerView() = default;

void PlayerLayerView::sync() {
    if (!layer_) return;
    media::Rect f = layer_->frame();
    setFrame({f.x, f.y, f.width, f.height});
}

std::shared_ptr<gfx::Image> PlayerLayerView::currentPicture() const {
    if (!layer_ || !layer_->isReadyForDisplay()) return nullptr;
    auto player = layer_->player();
    auto item = player ? player->currentItem() : nullptr;
    if (!item) return nullptr;
    if (item->path() != readerPath_) {  // a new file: start over
        reader_.reset();
        picture_.reset();
        pictureFrame_.reset();
        readerFailed_ = false;
        readerPath_ = item->path();
    }
    // One failure holds for the whole file, so a broken video is opened and logged once and not on
    // each redraw; a new path clears it.
    if (readerFailed_) return nullptr;
    if (!reader_) {
        auto opened = media::VideoFrameReader::open(readerPath_);
        if (!opened) {
            readerFailed_ = true;
            LOG_WARNING("video {} shows no picture: {}", readerPath_, opened.error().description());
            return nullptr;
        }
        reader_ = std::move(*opened);
    }
    auto frame = reader_->frameAt(player->currentTime());
    if (!frame) {
        readerFailed_ = true;
        LOG_WARNING("video {} shows no picture: {}", readerPath_, frame.error().description());
        return nullptr;
    }
    // Frames are compared by pointer. Holding the old one in pictureFrame_ keeps its address from
    // being reused, so equal pointers mean the same frame and the image need not be rebuilt.
    if (!picture_ || *frame != pictureFrame_) {
        picture_ = gfx::Image::fromRgba((*frame)->width, (*frame)->height, (*frame)->rgba);
        pictureFrame_ = *frame;
    }
    return picture_;
}

void PlayerLayerView::drawContent(gfx::Context& ctx) const {
    if (!layer_ || !layer_->isReadyForDisplay()) return;
    // The layer gives the picture in its frame's coordinates; this view's origin is that frame's.
    media::Rect f = layer_->frame();
    media::Rect r = layer_->videoRect();
    // With the frame at (10, 20) and the video at (10, 60), the picture is drawn at (0, 40).
    gfx::Rect picture{r.x - f.x, r.y - f.y, r.width, r.height};
    ctx.save();
    ctx.clipToRect(bounds());
    if (auto image = currentPicture()) {
        ctx.drawImage(*image, picture);
    } else {
        ctx.setFillColor(gfx::Color::from8Bit(0x2b, 0x2f, 0x36));
        ctx.fillRect(picture);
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
