#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/Subscription.h"
#include "platform/gfx/Geometry.h"
#include "platform/ui/LayoutLoader.h"
#include "platform/ui/View.h"
#include "social/core/QVSFeed.h"
#include "social/core/QVSPhoto.h"

namespace ui {
class Button;
}

// What the photo strip tells the home screen.
class DXSocialViewDelegate {
  public:
    virtual ~DXSocialViewDelegate() = default;
    virtual void didSelectPhoto(const std::shared_ptr<QVSPhoto>& photo) = 0;
    virtual void didSelectTakePhotoButton() = 0;
};

// The home screen's social photo strip, built from its layout file "DXSocialView": thumbnails of
// a feed page and a take-photo button. Signed in as someone who follows people it shows the
// user's own feed, else the week's top photos, 12 at most. Reloads when the social
// authorization changes.
class DXSocialView : public ui::View, public ui::LayoutOwner {
  public:
    static constexpr const char* kLayoutName = "DXSocialView";
    static constexpr int kPhotosCount = 12;
    static constexpr int kOwnFeedType = 0;
    static constexpr int kWeekTopFeedType = 1;
    static constexpr std::uint32_t kSocialSourceEvent = 16;

    // The frame is not used: the layout file gives it.
    static std::shared_ptr<DXSocialView> create(gfx::Rect frame);
    ~DXSocialView() override;

    std::string className() const override { return "DXSocialView"; }

    void setDelegate(std::weak_ptr<DXSocialViewDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    // Loads the strip again on a later turn of the main loop.
    void reload();
    // Shows the cached page at once, then loads a fresh one; nothing without social servers.
    void loadFeed();
    // Makes the layout file's root view of this class; the application calls it once.
    static void registerClass();
    const std::vector<std::shared_ptr<QVSPhoto>>& photos() const { return photos_; }
    int reloadCount() const { return reloadCount_; }
    // Tells the delegate about a tap on one of the strip's photos.
    void selectPhoto(const std::shared_ptr<QVSPhoto>& photo);

    const std::shared_ptr<ui::Button>& takePhotoButton() const { return takePhotoButton_; }
    const std::shared_ptr<ui::View>& photosView() const { return photosView_; }

    void bindOutlets(ui::OutletBinder& binder) override;
    std::weak_ptr<const void> layoutLifetime() const override { return weak_from_this(); }

  private:
    DXSocialView();
    // Set-up after loading: button look, authorization observers, first reload.
    void didLoad();
    void takePhoto();
    // The photos of the current page, one cell each.
    void updateCells();
    std::shared_ptr<ui::View> makeCell(const std::shared_ptr<QVSPhoto>& photo, gfx::Rect frame);

    std::weak_ptr<DXSocialViewDelegate> delegate_;
    QVSFeed currentFeed_;
    std::vector<std::shared_ptr<QVSPhoto>> photos_;
    std::shared_ptr<ui::View> photosView_;
    std::shared_ptr<ui::Button> takePhotoButton_;
    int reloadCount_ = 0;
    base::Subscription authorized_;
    base::Subscription failedToAuthorize_;
};
