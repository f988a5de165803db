/*
 * Shows a single exercise clip inline and reports its start and end to a delegate. A view is made
 * with initWithFrame, which also sets up the player; the plain constructor leaves it without one.
 * From then on the player's callbacks drive it, until releasePlayer or removal from the superview
 * ends playback for good.
 */
#pragma once

#include <memory>
#include <string>

#include "app/workouts/CRVideoPlayer.h"
#include "platform/ui/View.h"

class PlayerLayerView;

// Told when the inline video starts and ends.
class LessonVideoViewDelegate {
  public:
    virtual ~LessonVideoViewDelegate() = default;
    // Empty defaults let a delegate take just the report it needs.
    virtual void lessonViewControllerPlayBegan() {}
    virtual void lessonViewControllerPlayFinished() {}
};

// A view that plays one exercise video once inside its own bounds.
class LessonVideoView : public ui::View, public CRVideoPlayerDelegate {
  public:
    static std::shared_ptr<LessonVideoView> initWithFrame(const gfx::Rect& frame,
                                                          const std::string& videoName,
                                                          bool useWhiteBackground);
    explicit LessonVideoView(const gfx::Rect& frame);
    ~LessonVideoView() override;
    std::string className() const override { return "LessonVideoView"; }

    const std::shared_ptr<CRVideoPlayer>& player() const { return player_; }
    gfx::Rect videoRect() const { return videoRect_; }
    void setVideoRect(const gfx::Rect& rect);
    gfx::Size videoSizeFitToSize(gfx::Size size) const;
    void setVideoDelegate(std::weak_ptr<LessonVideoViewDelegate> d) {
        videoDelegate_ = std::move(d);
    }
    const std::shared_ptr<PlayerLayerView>& layerView() const { return layerView_; }

    void releasePlayer();
    void willMoveToSuperview(ui::View* newSuperview) override;

    void crVideoPlayerReady(const std::shared_ptr<media::PlayerLayer>& layer) override;
    bool respondsToCrVideoPlayerFinished() const override { return true; }
    void crVideoPlayerFinished() override;

  private:
    std::shared_ptr<CRVideoPlayer> player_;
    // Null until the player reports its layer, and again after releasePlayer.
    std::shared_ptr<PlayerLayerView> layerView_;
    gfx::Rect videoRect_;
    // Held weakly and locked for each report, so a delegate that is gone is skipped.
    std::weak_ptr<LessonVideoViewDelegate> videoDelegate_;
};
