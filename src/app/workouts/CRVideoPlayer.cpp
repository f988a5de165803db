/*
 * Builds a media player, item and layer for a list of video files and turns the item's events into
 * delegate reports. The factories create the object and build() starts watching the first file's
 * status; once it is ready, statusChanged() subscribes to end and failure notifications, hands
 * over the layer and starts playback. playedToEnd() then rewinds or reports the end, and a reload
 * is releasePlayer() followed by a new build(). bPaused_ records what the owner asked for, while
 * bPlaying_ records that the item became ready.
 */
#include "app/workouts/CRVideoPlayer.h"

#include <algorithm>

#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/WeakCallback.h"
#include "platform/media/Player.h"
#include "platform/media/PlayerItem.h"
#include "platform/media/PlayerLayer.h"

std::shared_ptr<CRVideoPlayer> CRVideoPlayer::initWithFile(
    const std::string& path, std::weak_ptr<CRVideoPlayerDelegate> delegate, bool bRepeatable) {
    // Index 0 makes both cycle items the current item, so repeating() holds; -1 fails the range
    // check in build() and leaves them null.
    std::int64_t range = bRepeatable ? 0 : -1;
    return initWithFiles({path}, std::move(delegate), range, range);
}

std::shared_ptr<CRVideoPlayer> CRVideoPlayer::initWithFiles(
    const std::vector<std::string>& files, std::weak_ptr<CRVideoPlayerDelegate> delegate,
    std::int64_t cycleBeginIndex, std::int64_t cycleEndIndex) {
    auto player = std::make_shared<CRVideoPlayer>(Key{});
    player->delegate_ = std::move(delegate);
    // Building waits until make_shared is done, because statusChanged() calls shared_from_this(),
    // which needs an owner.
    player->build(files, cycleBeginIndex, cycleEndIndex);
    return player;
}

CRVideoPlayer::~CRVideoPlayer() {
    releasePlayer();
}

void CRVideoPlayer::reloadWithFile(const std::string& path, bool bRepeatable) {
    std::int64_t range = bRepeatable ? 0 : -1;
    reloadWithFiles({path}, range, range);
}

// The delegate, the frame and bPaused_ survive a reload, so a paused player reports the new video
// ready but does not start it.
void CRVideoPlayer::reloadWithFiles(const std::vector<std::string>& files,
                                    std::int64_t cycleBeginIndex, std::int64_t cycleEndIndex) {
    if (player_) player_->pause();
    releasePlayer();
    build(files, cycleBeginIndex, cycleEndIndex);
}

void CRVideoPlayer::build(const std::vector<std::string>& files, std::int64_t begin,
                          std::int64_t end) {
    files_ = files;
    cycleBeginIndex_ = begin;
    cycleEndIndex_ = end;
    currentItemIndex_ = 0;
    failureReported_ = false;
    if (files_.empty()) {
        LOG_ERROR("video player built without a file");
        return;
    }
    // One item per file is enough here: only single-file ranges are ever built.
    currentItem_ = media::PlayerItem::playerItemWithPath(files_[0]);
    auto inRange = [&](std::int64_t i) {
        return i >= 0 && static_cast<std::size_t>(i) < files_.size();
    };
    // repeating() compares pointers, so equal indexes must share one item. Range 0-0 gives three
    // pointers to one item; range 1-1 creates a second item and does not repeat.
    if (inRange(begin))
        cycleBeginItem_ =
            begin == 0 ? currentItem_ : media::PlayerItem::playerItemWithPath(files_[begin]);
    if (inRange(end))
        cycleEndItem_ =
            end == begin ? cycleBeginItem_ : media::PlayerItem::playerItemWithPath(files_[end]);
    player_ = media::Player::playerWithPlayerItem(currentItem_);
    // The player takes no action of its own at the end; playedToEnd() decides between rewinding
    // and finishing.
    player_->setActionAtItemEnd(media::PlayerActionAtItemEnd::None);
    player_->pause();
    layer_ = media::PlayerLayer::playerLayerWithPlayer(player_);
    layer_->setVideoGravity(media::VideoGravity::ResizeAspectFill);
    resize();
    statusWatch_ =
        currentItem_->observeStatus(base::bindWeak(this, &CRVideoPlayer::statusChanged), true);
}

bool CRVideoPlayer::repeating() const {
    return cycleBeginItem_ && cycleEndItem_ && cycleBeginItem_ == currentItem_ &&
           cycleEndItem_ == currentItem_;
}

void CRVideoPlayer::statusChanged() {
    if (!currentItem_) return;
    switch (currentItem_->status()) {
        case media::PlayerItemStatus::ReadyToPlay: {
            auto keep = shared_from_this();  // the delegate may drop us while we report
            if (!bPlaying_) {
                subscribe();
                // Sized again because the picture size may still have been 0 by 0 when build()
                // sized the layer.
                resize();
                if (auto d = delegate_.lock()) d->crVideoPlayerReady(layer_);
            }
            if (!player_) return;  // released from inside the report
            // A player paused before readiness still counts as playing afterwards; resume() then
            // starts it without a begin report.
            if (!bPaused_) {
                player_->play();
                if (auto d = delegate_.lock()) d->crVideoPlayerItemBegin();
            }
            bPlaying_ = true;
            break;
        }
        case media::PlayerItemStatus::Failed:
            failed(currentItem_->error().value_or(
                base::Error::withDescription(media::kMediaErrorDomain, media::kMediaUnreadableError,
                                             "the video cannot be played")));
            break;
        case media::PlayerItemStatus::Unknown:
            break;
    }
}

void CRVideoPlayer::failed(const base::Error& error) {
    // An item can fail through its status and through a notification; only the first failure is
    // reported until build() clears the flag.
    if (failureReported_) return;
    failureReported_ = true;
    LOG_WARNING("video {} cannot be played: {}", currentFile(), error.description());
    if (auto d = delegate_.lock()) d->crVideoPlayerFailed(error);
}

void CRVideoPlayer::subscribe() {
    unsubscribe();
    auto& center = base::NotificationCenter::defaultCenter();
    std::vector<const void*> items;
    // For a repeating file all three pointers are equal; without the duplicate check one end would
    // call playedToEnd() three times.
    for (const auto* item : {currentItem_.get(), cycleBeginItem_.get(), cycleEndItem_.get()})
        if (item && std::find(items.begin(), items.end(), item) == items.end())
            items.push_back(item);
    for (const void* item : items) {
        itemObservers_.push_back(
            center.addObserver(media::kPlayerItemDidPlayToEndTimeNotification, item,
                               base::bindWeak(this, &CRVideoPlayer::playedToEnd)));
        itemObservers_.push_back(center.addObserver(
            media::kPlayerItemFailedToPlayToEndTimeNotification, item,
            base::bindWeak(this, [](CRVideoPlayer& self, const base::Notification& n) {
                std::string why = "playback failed";
                if (n.userInfo.isDictionary())
                    if (const auto* text =
                            n.userInfo[media::kPlayerItemFailedToPlayToEndTimeErrorKey].getString())
                        why = *text;
                self.failed(base::Error::withDescription(media::kMediaErrorDomain,
                                                         media::kMediaUnreadableError, why));
            })));
    }
}

void CRVideoPlayer::unsubscribe() {
    itemObservers_.clear();
}

void CRVideoPlayer::playedToEnd() {
    if (!bPlaying_ || !player_) return;
    auto keep = shared_from_this();
    if (repeating()) {
        // The argument is false here, as repeating() holds only when both indexes are 0.
        if (auto d = delegate_.lock())
            d->crVideoPlayerItemFinished(cycleBeginIndex_ != cycleEndIndex_);
        // The delegate may have released the player during the report.
        if (!player_) return;
        player_->seekToTime(0);
        if (!bPaused_) {
            player_->play();
            if (auto d = delegate_.lock()) d->crVideoPlayerItemBegin();
        }
        return;
    }
    auto d = delegate_.lock();
    if (d && d->respondsToCrVideoPlayerFinished()) {
        bPlaying_ = false;
        d->crVideoPlayerFinished();
    }
}

void CRVideoPlayer::pause() {
    bPaused_ = true;
    if (player_) player_->pause();
}

void CRVideoPlayer::resume() {
    bPaused_ = false;
    if (player_) player_->play();
}

void CRVideoPlayer::setFrame(const media::Rect& frame) {
    frame_ = frame;
    resize();
}

void CRVideoPlayer::resize() {
    if (!layer_ || frame_.width == 0 || frame_.height == 0) return;
    media::Size s = videoSizeFitToSize({frame_.width, frame_.height});
    // Centres the fitted picture: 1600 by 900 in a 400 by 400 frame becomes 400 by 225, moved down
    // by 87.5.
    layer_->setFrame({frame_.x + (frame_.width - s.width) / 2,
                      frame_.y + (frame_.height - s.height) / 2, s.width, s.height});
}

std::string CRVideoPlayer::currentFile() const {
    return currentItemIndex_ < files_.size() ? files_[currentItemIndex_] : std::string();
}

media::Size CRVideoPlayer::videoSizeFitToSize(media::Size size) const {
    return fit(currentItem_ ? currentItem_->presentationSize() : media::Size{}, size);
}

// Matches the video's longer side to the target first, then scales down if the other side
// overflows. 1600 by 900 into 320 by 100 gives 320 by 180, then about 178 by 100. A 0 by 0 video
// returns before any division.
media::Size CRVideoPlayer::fit(media::Size video, media::Size target) {
    double vw = video.width, vh = video.height, tw = target.width, th = target.height;
    if (vw == 0 && vh == 0) return {0, 0};
    double w, h;
    if (vw >= vh) {
        w = tw;
        h = vh * tw / vw;
        if (h >= th) {
            w = w * (th / h);
            h = th;
        }
    } else {
        h = th;
        w = vw * th / vh;
        if (w >= tw) {
            h = h * (tw / w);
            w = tw;
        }
    }
    return {w, h};
}

// A second call finds only empty members and does nothing more. currentFile() returns an empty
// string afterwards, because the file list is cleared too.
void CRVideoPlayer::releasePlayer() {
    unsubscribe();
    bPlaying_ = false;
    files_.clear();
    cycleBeginItem_.reset();
    cycleEndItem_.reset();
    if (player_) player_->pause();
    player_.reset();
    layer_.reset();
    statusWatch_.reset();
    currentItem_.reset();
}
