#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/base/Value.h"
#include "platform/ui/TableView.h"
#include "social/frame/QVSAddPhotoPopover.h"

namespace gfx {
class Image;
}

// The keys of one item, a dictionary per listed photo source: its title (text), its icon (a
// gfx::Image object) and its type (QVSAddPhotoPopoverControllerDelegate's item types). A host's
// own popover builds its items with them.
inline constexpr const char* kQVSAddPhotoPopoverControllerItemTitle =
    "kQVSAddPhotoPopoverControllerItemTitle";
inline constexpr const char* kQVSAddPhotoPopoverControllerItemImage =
    "kQVSAddPhotoPopoverControllerItemImage";
inline constexpr const char* kQVSAddPhotoPopoverControllerItemType =
    "kQVSAddPhotoPopoverControllerItemType";

// The library's add-photo popover: camera and albums rows, 60 points each; a tap reports the
// row's type to the delegate.
class QVSDefaultAddPhotoPopover : public QVSAddPhotoPopover,
                                  public ui::TableViewDataSource,
                                  public ui::TableViewDelegate {
  public:
    static constexpr const char* kCellIdentifier = "Cell";
    static constexpr const char* kCameraTitleKey = "_loc:CaptureCamera";
    static constexpr const char* kAlbumsTitleKey = "_loc:CaptureAlbums";
    static constexpr const char* kCameraImageName = "socialImages/PhotoMenu_takePhoto.png";
    static constexpr const char* kAlbumsImageName = "socialImages/PhotoMenu_choose.png";
    static constexpr double kRowHeight = 60;
    static constexpr double kContentWidth = 320;

    QVSDefaultAddPhotoPopover() = default;
    std::string className() const override { return "QVSDefaultAddPhotoPopover"; }

    void viewDidLoad() override;

    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                             const ui::IndexPath& ip) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& ip) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView,
                                                  const ui::IndexPath& ip) override;

    // An item with the keys above.
    static base::Value item(const std::string& title, std::shared_ptr<gfx::Image> image, int type);

    const base::Array& items() const { return items_; }
    void setItems(base::Array items) { items_ = std::move(items); }

  private:
    base::Array items_;
};
