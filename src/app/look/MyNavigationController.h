#pragma once

#include <memory>
#include <string>

#include "platform/ui/NavigationController.h"

// The application's navigation stack; `setup` styles every bar inside one.
class MyNavigationController : public ui::NavigationController {
  public:
    static constexpr const char* kClassName = "MyNavigationController";

    using ui::NavigationController::NavigationController;
    static std::shared_ptr<MyNavigationController> create(std::shared_ptr<ui::ViewController> root);
    std::string className() const override { return kClassName; }

    // Light status bar and the red bar look. Run once at start-up, before any stack is made.
    static void setup();
};
