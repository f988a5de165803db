#pragma once

#include <memory>
#include <string>

namespace ui {
class Button;
class ImageView;
class Label;
class View;
}  // namespace ui

// Standard views styled by a named class of the shared stylesheet (the customization loads
// "Social.nss"). They come out unsized; callers set their frames.
class QVSStyleRenderer {
  public:
    static std::shared_ptr<ui::Button> buildCustomButtonWithClass(const std::string& styleClass);
    static std::shared_ptr<ui::Label> buildLabelWithClass(const std::string& styleClass);
    static std::shared_ptr<ui::ImageView> buildImageViewWithClass(const std::string& styleClass);
    static std::shared_ptr<ui::View> buildViewWithClass(const std::string& styleClass);
};
