#pragma once

#include <memory>
#include <string>

#include "app/look/BaseViewController.h"
#include "platform/base/Subscription.h"

namespace base {
struct Notification;
}

namespace ui {
class ImageView;
class Label;
class PopoverController;
class View;
}  // namespace ui

// A small popup that invites the user to share the application, then opens the device's
// activity sheet (full screen on a phone, a popover on a tablet) with the invitation text and
// the application's Open Graph link. Finishing the sheet closes the popup. Shown through the
// popup presenter.
class DXActivitySharingViewController : public BaseViewController {
  public:
    static constexpr const char* kTitleKey = "txt_ShareActivity";
    static constexpr const char* kTextKey = "txt_iosSharingText";
    static constexpr const char* kSubjectKey = "txt_iosSharingSubject";
    static constexpr const char* kPictureName = "share_pic";
    static constexpr double kCornerRadius = 10;

    static std::shared_ptr<DXActivitySharingViewController> create();
    DXActivitySharingViewController() = default;
    std::string className() const override { return "DXActivitySharingViewController"; }

    void bindOutlets(ui::OutletBinder& binder) override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    void showActivityController();
    // Closes the popup.
    void didClose();
    bool popoverControllerShouldDismissPopover();
    // After a turn the popup has moved: the popover goes back beside its anchor.
    void orientationDidChange(const base::Notification& notification);

    const std::shared_ptr<ui::View>& popoverView() const { return popoverView_; }
    const std::shared_ptr<ui::ImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<ui::ImageView>& backImageView() const { return backImageView_; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ui::PopoverController>& popover() const { return popover_; }

  private:
    std::shared_ptr<ui::View> popoverView_;
    std::shared_ptr<ui::ImageView> imageView_;
    std::shared_ptr<ui::ImageView> backImageView_;
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::PopoverController> popover_;
    base::Subscription turnObserver_;
};
