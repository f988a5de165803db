#pragma once

#include <memory>
#include <string>

#include "platform/ui/ViewController.h"

// The side menu, the rear screen of the slide-out container. Least form: an empty rear screen
// built from the device class's layout file; the menu rows and routes come with the shell's
// own work. Never made itself: start-up makes a device subclass.
class LeftMenuViewController : public ui::ViewController {
  public:
    // The width of the container's rear that the menu fills.
    static constexpr double kRearWidth = 272;

    using ui::ViewController::ViewController;
    std::string className() const override { return "LeftMenuViewController"; }

    void bindOutlets(ui::OutletBinder& binder) override;

    // The menu's background (optional in the layout file).
    const std::shared_ptr<ui::View>& backFon() const { return backFon_; }

  private:
    std::shared_ptr<ui::View> backFon_;
};
