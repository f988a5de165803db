#pragma once

#include <memory>

#include "platform/ui/Button.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui

// A button showing a number over a badge image; it widens to fit the number around its centre.
class QVBadgeView : public ui::Button {
  public:
    static std::shared_ptr<QVBadgeView> create();
    std::string className() const override { return "QVBadgeView"; }

    int value() const { return value_; }
    void setValue(int value);
    const std::shared_ptr<ui::ImageView>& badgeImageView() const { return imageView_; }
    const std::shared_ptr<ui::Label>& valueLabel() const { return valueLabel_; }

  private:
    int value_ = 0;
    std::shared_ptr<ui::ImageView> imageView_;
    std::shared_ptr<ui::Label> valueLabel_;
};
