#pragma once

#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui

// The profile's placeholder for a person without photos: a picture and "no photos" under it,
// centred.
class QVSNoPhotosView : public ui::View {
  public:
    static constexpr const char* kStyleClass = "userProfile-noPhoto";
    static constexpr const char* kLabelClass = "userProfile-noPhotoLabel";
    static constexpr const char* kImageClass = "userProfile-noPhotoImage";
    static constexpr const char* kTextKey = "_loc:ProfileNoPhotos";

    static std::shared_ptr<QVSNoPhotosView> create();
    std::string className() const override { return "QVSNoPhotosView"; }

    void layoutSubviews() override;

    const std::shared_ptr<ui::ImageView>& image() const { return image_; }
    const std::shared_ptr<ui::Label>& label() const { return label_; }

  private:
    void build();

    std::shared_ptr<ui::ImageView> image_;
    std::shared_ptr<ui::Label> label_;
};
