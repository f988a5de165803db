/*
 * Runs a video player behind a screen and keeps its picture in one stored rectangle. Once the
 * player reports that it is ready, its layer is wrapped in a fresh view, added to the screen and
 * given that rectangle. Player events pass on to a weakly held delegate and are dropped when it is
 * gone. Playback follows the screen, resuming as it appears and pausing as it leaves.
 */
#include "app/workouts/BaseVideoViewController.h"

#include "app/workouts/PlayerLayerView.h"
#include "platform/media/PlayerLayer.h"
#include "platform/ui/Device.h"
#include "platform/ui/View.h"

BaseVideoViewController::BaseVideoViewController(const std::string& layoutName)
    : BaseViewController(ui::Device::current().layoutName(layoutName)) {}

// The parent view shares ownership of the layer view, so dropping our pointer alone would leave it
// on screen. The player is released explicitly because player() lets others hold it too.
BaseVideoViewController::~BaseVideoViewController() {
    if (layerView_) layerView_->removeFromSuperview();
    if (player_) player_->releasePlayer();
}

// The screen must already be owned by a shared_ptr, so the init methods cannot be called from a
// constructor. The weak result adds no owner to the screen.
std::weak_ptr<CRVideoPlayerDelegate> BaseVideoViewController::selfAsPlayerDelegate() {
    return std::static_pointer_cast<BaseVideoViewController>(shared_from_this());
}

void BaseVideoViewController::initWithVideoName(const std::string& path, bool bRepeated) {
    player_ = CRVideoPlayer::initWithFile(path, selfAsPlayerDelegate(), bRepeated);
}

void BaseVideoViewController::initWithVideosName(const std::vector<std::string>& paths,
                                                 std::int64_t cycleBegin, std::int64_t cycleEnd) {
    player_ = CRVideoPlayer::initWithFiles(paths, selfAsPlayerDelegate(), cycleBegin, cycleEnd);
}

void BaseVideoViewController::reloadWithMovieName(const std::string& path, bool bRepeated) {
    if (player_) {
        player_->reloadWithFile(path, bRepeated);
        player_->setFrame(
            {videoRect_.x(), videoRect_.y(), videoRect_.width(), videoRect_.height()});
    } else {
        initWithVideoName(path, bRepeated);
        // Creating a player does not set its frame, so the stored rectangle is applied here.
        setVideoRect(videoRect_);
    }
}

void BaseVideoViewController::reloadWithMoviesName(const std::vector<std::string>& paths,
                                                   std::int64_t cycleBegin, std::int64_t cycleEnd) {
    if (player_) {
        player_->reloadWithFiles(paths, cycleBegin, cycleEnd);
        setVideoRect(videoRect_);
    } else {
        initWithVideosName(paths, cycleBegin, cycleEnd);
        setVideoRect(videoRect_);
    }
}

// The rectangle is kept even without a player, so one set early takes effect once a player is
// made.
void BaseVideoViewController::setVideoRect(const gfx::Rect& rect) {
    videoRect_ = rect;
    if (player_) player_->setFrame({rect.x(), rect.y(), rect.width(), rect.height()});
    if (layerView_) layerView_->sync();
}

// A size of 0 by 0 means there is no player yet.
gfx::Size BaseVideoViewController::videoSizeFitToSize(gfx::Size size) const {
    if (!player_) return {0, 0};
    media::Size s = player_->videoSizeFitToSize({size.width, size.height});
    return {s.width, s.height};
}

void BaseVideoViewController::pause() {
    if (player_) player_->pause();
}

void BaseVideoViewController::continue_() {
    if (player_) player_->resume();
}

void BaseVideoViewController::removeLayerView() {
    if (layerView_) layerView_->removeFromSuperview();
    // After the reset a second call does nothing.
    layerView_.reset();
}

void BaseVideoViewController::releasePlayer() {
    // The view goes first, so it does not stay on screen with a released player's layer.
    removeLayerView();
    if (player_) player_->releasePlayer();
    player_.reset();
}

void BaseVideoViewController::viewWillAppear(bool animated) {
    BaseViewController::viewWillAppear(animated);
    if (player_) player_->resume();
}

void BaseVideoViewController::viewWillDisappear(bool animated) {
    if (player_) player_->pause();
    BaseViewController::viewWillDisappear(animated);
}

void BaseVideoViewController::crVideoPlayerReady(const std::shared_ptr<media::PlayerLayer>& layer) {
    // Ready can be reported again after a reload, so the old view is removed first or views would
    // pile up.
    removeLayerView();
    layerView_ = std::make_shared<PlayerLayerView>(layer);
    view()->addSubview(layerView_);
    setVideoRect(videoRect_);
    if (auto d = videoDelegate_.lock()) d->baseViewControllerPlayBegan(*this);
}

void BaseVideoViewController::crVideoPlayerItemBegin() {
    if (auto d = videoDelegate_.lock()) d->baseViewControllerPlayItemBegin(*this);
}

void BaseVideoViewController::crVideoPlayerItemFinished(bool multipleItems) {
    // With several items only the end of the whole run is relayed, through crVideoPlayerFinished.
    if (multipleItems) return;
    if (auto d = videoDelegate_.lock()) d->baseViewControllerPlayItemStopped(*this);
}

void BaseVideoViewController::crVideoPlayerFinished() {
    if (auto d = videoDelegate_.lock()) d->baseViewControllerPlayFinished(*this);
}

void BaseVideoViewController::crVideoPlayerFailed(const base::Error& error) {
    if (auto d = videoDelegate_.lock()) d->baseViewControllerPlayFailed(*this, error);
}
