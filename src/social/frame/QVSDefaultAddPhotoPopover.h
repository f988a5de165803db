#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/TableView.h"
#include "social/frame/QVSAddPhotoPopover.h"

namespace gfx {
class Image;
}

// One photo source the popover lists.
struct QVSAddPhotoPopoverItem {
    std::string title;
    std::shared_ptr<gfx::Image> image;
    int type = QVSAddPhotoPopoverControllerDelegate::kItemCamera;
};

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

    const std::vector<QVSAddPhotoPopoverItem>& items() const { return items_; }
    void setItems(std::vector<QVSAddPhotoPopoverItem> items) { items_ = std::move(items); }

  private:
    std::vector<QVSAddPhotoPopoverItem> items_;
};
