#pragma once

#include <memory>
#include <string>

#include "platform/ui/Control.h"

namespace ui {
class ImageView;
}
class QVSCell;

// A control showing an image, filling it, that knows the cell it sits in.
class QVSPhotoButton : public ui::Control {
  public:
  private:
    struct Key {};

  public:
    // Sized to the main screen, the image view filling it.
    static std::shared_ptr<QVSPhotoButton> create();
    explicit QVSPhotoButton(Key);
    std::string className() const override { return "QVSPhotoButton"; }

    const std::shared_ptr<ui::ImageView>& imageView() const { return imageView_; }
    void setImageView(std::shared_ptr<ui::ImageView> imageView) {
        imageView_ = std::move(imageView);
    }
    std::shared_ptr<QVSCell> cell() const { return cell_.lock(); }
    void setCell(std::weak_ptr<QVSCell> cell) { cell_ = std::move(cell); }

  private:
    std::shared_ptr<ui::ImageView> imageView_;
    std::weak_ptr<QVSCell> cell_;
};
