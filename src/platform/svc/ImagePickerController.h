#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/base/Value.h"
#include "platform/gfx/Color.h"
#include "platform/ui/ViewController.h"

namespace gfx {
class Image;
}
namespace ui {
class ActivityIndicatorView;
}

namespace svc {

class ImagePickerController;
class PhotoLibrary;

// What a finished pick hands over. The images are upright; the edited one is the centred square
// of the original, present only when editing is allowed.
struct PickedMedia {
    std::shared_ptr<gfx::Image> editedImage;
    std::shared_ptr<gfx::Image> originalImage;
    base::Value metadata;      // the asset's or the camera's metadata
    std::string referenceURL;  // the library asset; empty for the camera
};

class ImagePickerControllerDelegate {
  public:
    virtual ~ImagePickerControllerDelegate() = default;
    virtual void imagePickerController(ImagePickerController& /*picker*/,
                                       const PickedMedia& /*didFinishPickingMediaWithInfo*/) {}
    virtual void imagePickerControllerDidCancel(ImagePickerController& /*picker*/) {}
};

// The system's photo picker over the photo library folder (one button per asset, titled by its
// file name) or the camera stand-in (a shutter button). A tapped asset is read off the main thread
// with the activity indicator running; one that cannot be read (damaged, cut short, too many
// pixels) shows the owner's alert texts, when set, and the picker stays for another pick. Cancel
// tells the delegate; the picker never dismisses itself. Main thread.
class ImagePickerController : public ui::ViewController {
  public:
    enum class SourceType { PhotoLibrary = 0, Camera = 1 };
    static constexpr const char* kCancelTitle = "Cancel";
    static constexpr const char* kShutterTitle = "Take Photo";
    static constexpr const char* kLibraryTitle = "Photos";

    ImagePickerController();
    std::string className() const override { return "ImagePickerController"; }

    // A source is available when it has something to give: the library at least one asset, the
    // camera a picture.
    static bool isSourceTypeAvailable(SourceType type);

    SourceType sourceType() const { return sourceType_; }
    void setSourceType(SourceType type) { sourceType_ = type; }
    bool allowsEditing() const { return allowsEditing_; }
    void setAllowsEditing(bool on) { allowsEditing_ = on; }
    std::optional<gfx::Color> navigationBarTintColor() const { return tint_; }
    void setNavigationBarTintColor(std::optional<gfx::Color> color) { tint_ = color; }
    std::shared_ptr<ImagePickerControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ImagePickerControllerDelegate> d) { delegate_ = std::move(d); }
    // What the alert says when a tapped asset cannot be read; the alert shows only with a message.
    struct UnreadableAlert {
        std::string title;
        std::string message;
        std::string button;
    };
    void setUnreadableAlert(UnreadableAlert texts) { unreadableAlert_ = std::move(texts); }
    bool isPicking() const { return picking_; }
    // The library read (none: the default folder's).
    void setPhotoLibrary(std::shared_ptr<PhotoLibrary> library) { library_ = std::move(library); }

    void loadView() override;

    // What the buttons do.
    void pickAssetWithURL(const std::string& url);
    void takePicture();
    void cancel();

  private:
    std::shared_ptr<PhotoLibrary> library();
    void finish(std::shared_ptr<gfx::Image> original, base::Value metadata, std::string url);
    void setPicking(bool picking);

    SourceType sourceType_ = SourceType::PhotoLibrary;
    bool allowsEditing_ = false;
    bool picking_ = false;
    std::optional<gfx::Color> tint_;
    std::weak_ptr<ImagePickerControllerDelegate> delegate_;
    std::shared_ptr<PhotoLibrary> library_;
    UnreadableAlert unreadableAlert_;
    std::shared_ptr<ui::ActivityIndicatorView> activity_;
};

}  // namespace svc
