/*
 * Plays one exercise clip in a view by joining a CRVideoPlayer to a PlayerLayerView. The factory
 * creates the player with the view as its delegate; once the player hands over its layer, the view
 * wraps it, fits it and tells its own delegate. Leaving the superview drops both, and nothing here
 * makes a new player afterwards.
 */
#include "app/workouts/LessonVideoView.h"

#include "app/core/DXEventTracker.h"
#include "app/workouts/PlayerLayerView.h"
#include "platform/gfx/Color.h"

LessonVideoView::LessonVideoView(const gfx::Rect& frame) : ui::View(frame) {}

LessonVideoView::~LessonVideoView() {
    if (player_) player_->releasePlayer();
}

std::shared_ptr<LessonVideoView> LessonVideoView::initWithFrame(const gfx::Rect& frame,
                                                                const std::string& videoName,
                                                                bool useWhiteBackground) {
    // The view must already be owned by a shared_ptr when it is handed to the player as delegate,
    // which a constructor could not do.
    auto view = std::make_shared<LessonVideoView>(frame);
    DXEventTracker::trackAction(4);
    view->player_ = CRVideoPlayer::initWithFile(
        videoName, std::static_pointer_cast<CRVideoPlayerDelegate>(view), false);
    view->setVideoRect(frame);
    view->setBackgroundColor(useWhiteBackground ? gfx::Color::white() : gfx::Color::clear());
    return view;
}

void LessonVideoView::setVideoRect(const gfx::Rect& rect) {
    videoRect_ = rect;
    // The player's frame starts at zero because its layer lives inside this view: {20, 40, 300,
    // 200} becomes {0, 0, 300, 200}.
    if (player_) player_->setFrame({0, 0, rect.width(), rect.height()});
    if (layerView_) layerView_->sync();
}

gfx::Size LessonVideoView::videoSizeFitToSize(gfx::Size size) const {
    if (!player_) return {0, 0};
    media::Size s = player_->videoSizeFitToSize({size.width, size.height});
    return {s.width, s.height};
}

void LessonVideoView::releasePlayer() {
    if (layerView_) layerView_->removeFromSuperview();
    layerView_.reset();
    if (player_) player_->releasePlayer();
    player_.reset();
}

void LessonVideoView::willMoveToSuperview(ui::View* newSuperview) {
    if (!newSuperview) releasePlayer();
}

void LessonVideoView::crVideoPlayerReady(const std::shared_ptr<media::PlayerLayer>& layer) {
    // A repeated ready report replaces the old layer view instead of stacking a second one.
    if (layerView_) layerView_->removeFromSuperview();
    layerView_ = std::make_shared<PlayerLayerView>(layer);
    addSubview(layerView_);
    setVideoRect(videoRect_);
    if (auto d = videoDelegate_.lock()) d->lessonViewControllerPlayBegan();
}

void LessonVideoView::crVideoPlayerFinished() {
    if (auto d = videoDelegate_.lock()) d->lessonViewControllerPlayFinished();
}
