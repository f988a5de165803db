#pragma once

#include <memory>
#include <string>

#include "platform/ui/ViewController.h"

namespace ui {
class Button;
}

// Most screens derive from this: the icon-font back button as the left bar item, and a swipe
// to the right that goes back.
class BaseViewController : public ui::ViewController {
  public:
    static constexpr const char* kBackGlyph = "B";

    using ui::ViewController::ViewController;
    std::string className() const override { return "BaseViewController"; }

    void viewDidLoad() override;

    // Pops this screen, animated. Screens that must do more on the way back override it.
    virtual void leftButtonPressed(const std::shared_ptr<ui::Button>& sender);
    void onUserSwiped();
};
