#pragma once

#include <memory>
#include <string>

#include "platform/gfx/Geometry.h"
#include "platform/ui/LayoutLoader.h"
#include "platform/ui/View.h"

namespace ui {
class Label;
}

class PlayNextRecentViewDelegate {
  public:
    virtual ~PlayNextRecentViewDelegate() = default;
    virtual void playViewDidNext() = 0;
    virtual void playViewDidPrevious() = 0;
};

// A one-button overlay over the player offering the next exercise, or the previous one. Its
// size is that of the next group in the layout file (named after the device class), whichever
// group it shows. The owner shows, hides and removes it.
class PlayNextRecentView : public ui::View, public ui::LayoutOwner {
  public:
    std::string className() const override { return "PlayNextRecentView"; }
    // Loads the layout; false when it cannot be loaded.
    virtual bool initWithFrame(gfx::Rect frame,
                               const std::shared_ptr<PlayNextRecentViewDelegate>& d, bool forNext);

    void drawContent(gfx::Context&) const override {}
    // Both act on the whole overlay.
    void hideNextView(bool hide);
    void hidePrevView(bool hide);
    void didPrevious();
    void didNext();

    void bindOutlets(ui::OutletBinder& binder) override;
    std::weak_ptr<const void> layoutLifetime() const override { return weak_from_this(); }

    std::shared_ptr<PlayNextRecentViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<PlayNextRecentViewDelegate>& d) { delegate_ = d; }

    std::shared_ptr<ui::View> playPreviousView, playNextView;
    std::shared_ptr<ui::Label> lbRecent, lbNext;

  private:
    void hide(bool hide);

    std::weak_ptr<PlayNextRecentViewDelegate> delegate_;
};

class PlayNextRecentView_iPhone : public PlayNextRecentView {
  public:
    static constexpr const char* kClassName = "PlayNextRecentView_iPhone";
    std::string className() const override { return kClassName; }
};

class PlayNextRecentView_iPad : public PlayNextRecentView {
  public:
    static constexpr const char* kClassName = "PlayNextRecentView_iPad";
    std::string className() const override { return kClassName; }
};

// The device's overlay, or none when its layout cannot be loaded.
std::shared_ptr<PlayNextRecentView> makePlayNextRecentView(
    gfx::Rect frame, const std::shared_ptr<PlayNextRecentViewDelegate>& d, bool forNext);
