#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/gfx/Color.h"
#include "platform/gfx/Geometry.h"
#include "platform/svc/ImagePickerController.h"
#include "platform/ui/ActionSheet.h"

namespace gfx {
class Image;
}
namespace ui {
class PopoverController;
class ViewController;
}  // namespace ui

// Takes a photo with the camera or picks one from the library (or opens the before/after
// collage instead) and hands the caller one image of `imageSize` pixels, centre-cropped and
// upright, at most once, on the main loop. Keeps itself alive until the pick ends.
class QVSCaptureController : public std::enable_shared_from_this<QVSCaptureController>,
                             public ui::ActionSheetDelegate,
                             public svc::ImagePickerControllerDelegate {
  public:
    using Completion = std::function<void(std::shared_ptr<gfx::Image>)>;
    using SourceType = svc::ImagePickerController::SourceType;

    static constexpr int kActionSheetTag = 10;
    static constexpr const char* kCameraTitleKey = "_loc:CaptureCamera";
    static constexpr const char* kAlbumsTitleKey = "_loc:CaptureAlbums";
    static constexpr const char* kBeforeTitleKey = "_loc:CaptureBefore";
    static constexpr const char* kAfterTitleKey = "_loc:CaptureAfter";
    static constexpr const char* kCancelTitleKey = "_loc:ButtonCancel";
    static constexpr const char* kSheetStyleClass = "capturePhoto-acionSheet";
    // What a picker says of a photo that cannot be read: the package's text for a picture that
    // cannot be prepared.
    static constexpr const char* kUnreadableTitleKey = "_loc:AlertTitleError";
    static constexpr const char* kUnreadableMessageKey = "_loc:AlertMessagePhotoNotEncoded";
    static constexpr const char* kUnreadableButtonKey = "_loc:ButtonOK";
    static svc::ImagePickerController::UnreadableAlert unreadablePhotoAlert();

    // A sheet (tag 10) with Camera and Albums for the sources available, in that order.
    static std::shared_ptr<ui::ActionSheet> defaultActionSheet();
    // A controller that holds itself; `popoverRect` points at the top middle of the view.
    static std::shared_ptr<QVSCaptureController> captureControllerWithPresentingController(
        const std::shared_ptr<ui::ViewController>& controller, gfx::Size size,
        Completion completion);
    // The capture sheet, shown from `fromRect` on a tablet (the zero rectangle: in the view).
    // Without any source nothing shows and the completion never runs.
    static std::shared_ptr<ui::ActionSheet> captureImageFromController(
        const std::shared_ptr<ui::ViewController>& controller, gfx::Size size,
        bool beforeAfterEnabled, gfx::Rect fromRect, Completion completion);
    static void captureImageFromController(const std::shared_ptr<ui::ViewController>& controller,
                                           gfx::Size size, bool beforeAfterEnabled,
                                           Completion completion);

    QVSCaptureController();

    std::shared_ptr<svc::ImagePickerController> defaultImagePickerController();
    // Opens the picker for one source at once; an unavailable source lets the controller go.
    void captureImageWithSourceType(SourceType sourceType);

    void willPresentActionSheet(ui::ActionSheet& sheet) override;
    void clickedButtonAtIndex(ui::ActionSheet& sheet, int index) override;
    void imagePickerController(svc::ImagePickerController& picker,
                               const svc::PickedMedia& didFinishPickingMediaWithInfo) override;
    void imagePickerControllerDidCancel(svc::ImagePickerController& picker) override;
    void popoverControllerDidDismissPopover(const std::shared_ptr<ui::PopoverController>& popover);

    gfx::Rect popoverRect() const { return popoverRect_; }
    void setPopoverRect(gfx::Rect rect) { popoverRect_ = rect; }
    std::shared_ptr<ui::ViewController> presentingController() const { return presenting_; }
    const std::shared_ptr<ui::PopoverController>& popoverContoller() const { return popover_; }
    gfx::Color captureColor() const { return captureColor_; }
    void setCaptureColor(gfx::Color color) { captureColor_ = color; }
    gfx::Size imageSize() const { return imageSize_; }
    void setImageSize(gfx::Size size) { imageSize_ = size; }
    void setCompletion(Completion completion) { completion_ = std::move(completion); }
    bool isRetained() const { return retainedSelf_ != nullptr; }

  private:
    void presentPicker(const std::shared_ptr<svc::ImagePickerController>& picker, bool queued);
    void presentLibraryPopover(const std::shared_ptr<svc::ImagePickerController>& picker);
    void openCollage();
    void deliver(std::shared_ptr<gfx::Image> image);
    void clearPresentersPopover();
    void release() { retainedSelf_.reset(); }

    gfx::Rect popoverRect_;
    std::shared_ptr<ui::ViewController> presenting_;
    std::shared_ptr<ui::PopoverController> popover_;
    gfx::Color captureColor_ = gfx::Color::black();
    gfx::Size imageSize_;
    Completion completion_;
    std::shared_ptr<QVSCaptureController> retainedSelf_;
};
