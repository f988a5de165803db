#pragma once

#include <memory>
#include <vector>

#include "platform/base/Subscription.h"
#include "platform/gfx/Geometry.h"
#include "platform/ui/LayoutLoader.h"
#include "platform/ui/View.h"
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

// The home screen's social photo strip, built from its layout file "DXSocialView": recent photos
// and a take-photo button. Reloads when the social authorization changes.
class DXSocialView : public ui::View, public ui::LayoutOwner {
  public:
    static constexpr const char* kLayoutName = "DXSocialView";

    // The frame is not used: the layout file gives it.
    static std::shared_ptr<DXSocialView> create(gfx::Rect frame);
    ~DXSocialView() override;

    std::string className() const override { return "DXSocialView"; }

    void setDelegate(std::weak_ptr<DXSocialViewDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    // Shows the photos of the strip again. Least form: no feed yet, so the strip stays empty.
    void reload();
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

    std::weak_ptr<DXSocialViewDelegate> delegate_;
    std::vector<std::shared_ptr<QVSPhoto>> photos_;
    std::shared_ptr<ui::View> photosView_;
    std::shared_ptr<ui::Button> takePhotoButton_;
    int reloadCount_ = 0;
    base::Subscription authorized_;
    base::Subscription failedToAuthorize_;
};
