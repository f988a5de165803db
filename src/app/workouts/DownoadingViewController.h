#pragma once

#include <memory>
#include <string>

#include "app/look/BaseViewController.h"
#include "platform/ui/AlertView.h"

namespace ui {
class Button;
class ImageView;
class Label;
}  // namespace ui
class WLMSpinnerView;

// The stop button and the dismissal of the error alert, told to the download manager.
class DownloadingAlertViewControllerViewDelegate {
  public:
    virtual ~DownloadingAlertViewControllerViewDelegate() = default;
    virtual void downloadingAlertViewControllerDidClose() = 0;
};

// The modal download dialog: "txt_wait" as title, a ring and a percentage under it, a stop
// button, and the error alert. Display only; the manager decides everything.
class DownoadingViewController : public BaseViewController, public ui::AlertViewDelegate {
  public:
    static constexpr const char* kIPhoneNibName = "DownoadingViewController_iPhone";
    static constexpr const char* kIPadNibName = "DownoadingViewController_iPad";
    // The ring's well, as the layout files draw it.
    static constexpr double kWellThickness = 4.0;

    // `nibName` is the device's base name; phones add "_5" or "_4" for the screen.
    DownoadingViewController(std::weak_ptr<DownloadingAlertViewControllerViewDelegate> delegate,
                             const std::string& nibName);
    std::string className() const override { return "DownoadingViewController"; }

    void bindOutlets(ui::OutletBinder& binder) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // 0...1: the ring moves there (animated) and the label reads "25.0%". A negative or
    // non-finite value means the length is unknown: the label shows no figure.
    void updatePercents(float progress);
    bool isIndeterminate() const { return indeterminate_; }
    // "txtError" / "txtTryLater" with one "OK" button over the dialog; when the disk had no room
    // for the files, the package's storage alert ("txt_storage_full_title" and its message)
    // instead: trying later does not help.
    static constexpr const char* kStorageFullTitleKey = "txt_storage_full_title";
    static constexpr const char* kStorageFullMessageKey = "txt_storage_full_message";
    void showError(bool noRoom = false);
    const std::shared_ptr<ui::AlertView>& errorAlert() const { return errorAlert_; }
    // The stop button.
    void didClose(const std::shared_ptr<ui::View>& sender);

    void didDismissWithButtonIndex(ui::AlertView& alert, int index) override;

    const std::shared_ptr<WLMSpinnerView>& spinnerView() const { return spinnerView_; }
    const std::shared_ptr<ui::Label>& lbProgress() const { return lbProgress_; }
    const std::shared_ptr<ui::Button>& stopButton() const { return stopButton_; }

  private:
    std::weak_ptr<DownloadingAlertViewControllerViewDelegate> delegate_;
    std::shared_ptr<WLMSpinnerView> spinnerView_;
    std::shared_ptr<ui::Label> lbProgress_;
    std::shared_ptr<ui::Button> stopButton_;
    std::shared_ptr<ui::AlertView> errorAlert_;
    bool indeterminate_ = false;
};
