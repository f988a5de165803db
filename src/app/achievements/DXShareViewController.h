#pragma once

#include <memory>
#include <string>

#include "app/look/BaseViewController.h"

namespace ui {
class Button;
class Label;
}  // namespace ui

// Told when the phone's share-result screen closes; the receiver dismisses the modal screen.
class ShareViewControllerDelegate {
  public:
    virtual ~ShareViewControllerDelegate() = default;
    virtual void shareViewControllerDidClose() {}
};

// The share-result screen after a finished workout. For now a title and a close button; the
// photo, the text and the upload come later.
class DXShareViewController : public BaseViewController {
  public:
    static constexpr const char* kIPhoneNibName = "DXShareViewController_iPhone";
    static constexpr const char* kIPadNibName = "DXShareViewController_iPad";
    static constexpr const char* kTitleKey = "txt_shareTo";

    using BaseViewController::BaseViewController;
    std::string className() const override { return "DXShareViewController"; }

    void setDelegate(std::weak_ptr<ShareViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    std::shared_ptr<ShareViewControllerDelegate> delegate() const { return delegate_.lock(); }

    void bindOutlets(ui::OutletBinder& binder) override;
    void viewDidLoad() override;

    // Closes the screen; each device closes its own way.
    virtual void didClose() {}

    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ui::Button>& closeButton() const { return closeButton_; }

  private:
    std::weak_ptr<ShareViewControllerDelegate> delegate_;
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::Button> closeButton_;
};

// The phone's screen, presented modally. Its layout takes "_4" on a phone screen that is not
// 568 points tall and "_5" otherwise. Closing tells the delegate.
class DXShareViewController_iPhone : public DXShareViewController {
  public:
    static std::shared_ptr<DXShareViewController_iPhone> create(const std::string& nibName);
    explicit DXShareViewController_iPhone(const std::string& nibName);
    std::string className() const override { return "DXShareViewController_iPhone"; }

    void didClose() override;
};

// The tablet's screen, shown as a popup over its host. Closing removes that popup; the
// delegate is not told (it dismisses modal screens only).
class DXShareViewController_iPad : public DXShareViewController {
  public:
    static std::shared_ptr<DXShareViewController_iPad> create(const std::string& nibName);
    explicit DXShareViewController_iPad(const std::string& nibName);
    std::string className() const override { return "DXShareViewController_iPad"; }

    // The screen the popup shows over. Unset, the delegate is taken for it when it is a
    // screen (whoever shows the popup is its delegate).
    void setPopupHost(std::weak_ptr<ui::ViewController> host) { popupHost_ = std::move(host); }
    void didClose() override;

  private:
    std::weak_ptr<ui::ViewController> popupHost_;
};
