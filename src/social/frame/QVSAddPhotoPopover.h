#pragma once

#include <memory>
#include <string>

#include "platform/gfx/Geometry.h"
#include "platform/ui/ViewController.h"

namespace ui {
class TableView;
}

// Told which photo source the user picked in an add-photo popover.
class QVSAddPhotoPopoverControllerDelegate {
  public:
    // Item types.
    static constexpr int kItemCamera = 0;
    static constexpr int kItemAlbums = 1;

    virtual ~QVSAddPhotoPopoverControllerDelegate() = default;
    virtual void addPhotoPopoverControllerDidSelectItem(int type) = 0;
};

// Base of the popover content that lists photo sources: a table screen with a delegate. The
// popover never closes itself; the delegate does.
class QVSAddPhotoPopover : public ui::ViewController {
  public:
    QVSAddPhotoPopover() = default;
    std::string className() const override { return "QVSAddPhotoPopover"; }

    std::shared_ptr<QVSAddPhotoPopoverControllerDelegate> delegate() const {
        return delegate_.lock();
    }
    void setDelegate(std::weak_ptr<QVSAddPhotoPopoverControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    // The screen's view is its table.
    std::shared_ptr<ui::TableView> tableView();
    void loadView() override;

  private:
    std::weak_ptr<QVSAddPhotoPopoverControllerDelegate> delegate_;
};
