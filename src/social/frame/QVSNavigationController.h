#pragma once

#include <memory>

#include "platform/ui/NavigationController.h"

// The navigation controller of every social stack: the top screen answers the rotation
// questions, and the bars take the library's background.
class QVSNavigationController : public ui::NavigationController {
  public:
    static constexpr const char* kClassName = "QVSNavigationController";
    static constexpr const char* kBackgroundImageName = "socialImages/navigation_background.png";
    static constexpr double kBackgroundCapInset = 5;

    explicit QVSNavigationController(std::shared_ptr<ui::ViewController> root = {});
    static std::shared_ptr<QVSNavigationController> create(
        std::shared_ptr<ui::ViewController> root);
    std::string className() const override { return kClassName; }

    // A subclass's bars take the library's look first, then their own class's.
    void loadView() override;
    bool shouldAutorotate() const override;
    unsigned supportedInterfaceOrientations() const override;

    // The look of every bar inside a QVSNavigationController.
    static void setup();
};
