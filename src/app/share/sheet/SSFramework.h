#pragma once

#include <memory>
#include <string>

#include "platform/base/Value.h"

namespace gfx {
class Image;
}
namespace ui {
class View;
class ViewController;
}  // namespace ui

class SSFrameworkViewController;

// The share sheet's entry: one object that makes the sheet from its layout file the first time
// and shows it again at every opening.
class SSFramework {
  public:
    static constexpr const char* kLayoutPhone = "SSFramework_iPhone";
    static constexpr const char* kLayoutTablet = "SSFramework_iPad";

    static std::shared_ptr<SSFramework> instance();

    const std::shared_ptr<SSFrameworkViewController>& viewController() const {
        return viewController_;
    }
    void setViewController(std::shared_ptr<SSFrameworkViewController> vc) {
        viewController_ = std::move(vc);
    }

    // Opens the sheet over `viewController` with the destinations of `place` in the parameters.
    // Without the sheet's layout file nothing is shown.
    void showSharingControllerWithView(const std::shared_ptr<ui::View>& view,
                                       const std::string& place,
                                       const base::Value& socialSharingParams,
                                       const std::shared_ptr<ui::ViewController>& viewController);
    // The same, with the picture the panel shows.
    void showSharingControllerWithView(const std::shared_ptr<ui::View>& view,
                                       const std::string& place,
                                       const base::Value& socialSharingParams,
                                       const std::shared_ptr<ui::ViewController>& viewController,
                                       const std::shared_ptr<gfx::Image>& image);

  private:
    std::shared_ptr<SSFrameworkViewController> viewController_;
};
