#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/look/BaseViewController.h"
#include "app/workouts/CRVideoPlayer.h"
#include "platform/gfx/Geometry.h"

class BaseVideoViewController;
class PlayerLayerView;

// What a video screen relays of its player. All optional.
class BaseVideoControllerProtocol {
  public:
    virtual ~BaseVideoControllerProtocol() = default;
    virtual void baseViewControllerPlayBegan(BaseVideoViewController& /*controller*/) {}
    virtual void baseViewControllerPlayFinished(BaseVideoViewController& /*controller*/) {}
    virtual void baseViewControllerPlayItemStopped(BaseVideoViewController& /*controller*/) {}
    virtual void baseViewControllerPlayItemBegin(BaseVideoViewController& /*controller*/) {}
    // The video cannot be played; the screen shows nothing of it.
    virtual void baseViewControllerPlayFailed(BaseVideoViewController& /*controller*/,
                                              const base::Error& /*error*/) {}
};

// A screen whose background is an exercise video: makes the player, shows its layer when the
// video is ready, pauses it while the screen is away, and relays the reports.
class BaseVideoViewController : public BaseViewController, public CRVideoPlayerDelegate {
  public:
    static constexpr const char* kClassName = "BaseVideoViewController";

    // `layoutName` is the class name; the device's suffix is added here (`Device::layoutName`:
    // "_5" or "_4" on phones, nothing on a tablet).
    explicit BaseVideoViewController(const std::string& layoutName);
    ~BaseVideoViewController() override;
    std::string className() const override { return kClassName; }

    // Creates the player for the file with this screen as its delegate.
    void initWithVideoName(const std::string& path, bool bRepeated);
    void initWithVideosName(const std::vector<std::string>& paths, std::int64_t cycleBegin,
                            std::int64_t cycleEnd);
    void reloadWithMovieName(const std::string& path, bool bRepeated);
    void reloadWithMoviesName(const std::vector<std::string>& paths, std::int64_t cycleBegin,
                              std::int64_t cycleEnd);

    const std::shared_ptr<CRVideoPlayer>& player() const { return player_; }
    gfx::Rect videoRect() const { return videoRect_; }
    void setVideoRect(const gfx::Rect& rect);
    gfx::Size videoSizeFitToSize(gfx::Size size) const;

    std::weak_ptr<BaseVideoControllerProtocol> videoDelegate() const { return videoDelegate_; }
    void setVideoDelegate(std::weak_ptr<BaseVideoControllerProtocol> d) {
        videoDelegate_ = std::move(d);
    }

    virtual void pause();
    virtual void continue_();
    void releasePlayer();
    // The view that shows the current layer, when it is on screen.
    const std::shared_ptr<PlayerLayerView>& layerView() const { return layerView_; }
    // Takes the current layer off the screen (before a reload).
    void removeLayerView();

    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // CRVideoPlayerDelegate
    void crVideoPlayerReady(const std::shared_ptr<media::PlayerLayer>& layer) override;
    void crVideoPlayerItemBegin() override;
    void crVideoPlayerItemFinished(bool multipleItems) override;
    bool respondsToCrVideoPlayerFinished() const override { return true; }
    void crVideoPlayerFinished() override;
    void crVideoPlayerFailed(const base::Error& error) override;

  private:
    std::weak_ptr<CRVideoPlayerDelegate> selfAsPlayerDelegate();

    std::shared_ptr<CRVideoPlayer> player_;
    std::shared_ptr<PlayerLayerView> layerView_;
    gfx::Rect videoRect_;
    std::weak_ptr<BaseVideoControllerProtocol> videoDelegate_;
};
