#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/base/Value.h"
#include "platform/svc/ImagePickerController.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/ScrollView.h"
#include "social/frame/QVSViewController.h"

namespace gfx {
class Image;
}
namespace ui {
class Button;
class ImageView;
class PopoverController;
class WebView;
}  // namespace ui

// The before/after collage: two zoomable areas of 302 × 612 proportions side by side, a Before
// and an After button that pick each side's photo, and Share, which joins what the areas show
// into one 612 × 612 picture for the completion (once) and closes the screen.
class QVSCollageViewController : public QVSViewController,
                                 public ui::ActionSheetDelegate,
                                 public svc::ImagePickerControllerDelegate,
                                 public ui::ScrollViewDelegate {
  public:
    using Completion = std::function<void(std::shared_ptr<gfx::Image>)>;

    static constexpr const char* kBeforeAction = "button-before";
    static constexpr const char* kAfterAction = "button-after";
    static constexpr const char* kShareAction = "button-share";
    static constexpr const char* kShareTitleKey = "_loc:ButtonShare";
    static constexpr const char* kPageTitle = "Before After page";
    // A half of the collage, in pixels, and the gap between the halves.
    static constexpr double kHalfWidth = 302;
    static constexpr double kHalfHeight = 612;
    static constexpr double kCollageSide = 612;
    static constexpr int kPickingBefore = 1;
    static constexpr int kPickingAfter = 2;

    QVSCollageViewController();
    std::string className() const override { return "QVSCollageViewController"; }

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    std::string trackPageTitle() const override { return kPageTitle; }
    // The areas and buttons fill the view's size in either orientation.
    void layoutPortrait() override;
    void layoutLandscape() override;

    // One photo area: zoom 0.1 to 2, no bounce, no indicators, hidden until it shows a photo.
    std::shared_ptr<ui::ScrollView> photoScrollView();
    void showPhotoPickingAlertSheet();
    void reloadPhoto();
    // "button-before", "button-after", "button-share"; any other id does nothing.
    void performSelectorWithId(const std::string& actionId, const base::Value& params = {},
                               const std::shared_ptr<ui::WebView>& webView = {});
    void leftBarButtonTouched(const std::shared_ptr<ui::Control>& sender) override;

    void willPresentActionSheet(ui::ActionSheet& sheet) override;
    void clickedButtonAtIndex(ui::ActionSheet& sheet, int index) override;
    void popoverControllerDidDismissPopover(const std::shared_ptr<ui::PopoverController>& popover);
    void imagePickerController(svc::ImagePickerController& picker,
                               const svc::PickedMedia& didFinishPickingMediaWithInfo) override;
    void imagePickerControllerDidCancel(svc::ImagePickerController& picker) override;
    std::shared_ptr<ui::View> viewForZoomingInScrollView(ui::ScrollView& scrollView) override;

    // The smallest size with the image's proportions that covers a 302 × 612 half.
    static gfx::Size targetSizeForImageSize(gfx::Size imageSize);

    const std::shared_ptr<ui::ImageView>& beforeImageView() const { return beforeImageView_; }
    const std::shared_ptr<ui::ImageView>& afterImageView() const { return afterImageView_; }
    const std::shared_ptr<ui::ScrollView>& beforeScrollView() const { return beforeScrollView_; }
    const std::shared_ptr<ui::ScrollView>& afterScrollView() const { return afterScrollView_; }
    const std::shared_ptr<gfx::Image>& beforeImage() const { return beforeImage_; }
    void setBeforeImage(std::shared_ptr<gfx::Image> image) { beforeImage_ = std::move(image); }
    const std::shared_ptr<gfx::Image>& afterImage() const { return afterImage_; }
    void setAfterImage(std::shared_ptr<gfx::Image> image) { afterImage_ = std::move(image); }
    void setCompletion(Completion completion) { completion_ = std::move(completion); }
    int photoPickingType() const { return photoPickingType_; }
    void setPhotoPickingType(int type) { photoPickingType_ = type; }
    const std::shared_ptr<ui::PopoverController>& popover() const { return popover_; }

  private:
    void buildAreas();
    void layoutAreas();
    void share();
    void close();
    void dismissPopover(bool animated);
    static gfx::Rect cropRect(const ui::ScrollView& area);

    std::shared_ptr<ui::ImageView> beforeImageView_;
    std::shared_ptr<ui::ImageView> afterImageView_;
    std::shared_ptr<ui::ScrollView> beforeScrollView_;
    std::shared_ptr<ui::ScrollView> afterScrollView_;
    std::shared_ptr<ui::Button> beforeButton_;
    std::shared_ptr<ui::Button> afterButton_;
    std::shared_ptr<ui::Button> shareButton_;
    std::shared_ptr<gfx::Image> beforeImage_;
    std::shared_ptr<gfx::Image> afterImage_;
    Completion completion_;
    int photoPickingType_ = 0;
    std::shared_ptr<ui::PopoverController> popover_;
};
