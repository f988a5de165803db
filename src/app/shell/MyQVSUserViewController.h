#pragma once

#include <string>

#include "platform/ui/SlideOutViewController.h"
#include "social/screens/QVSUserViewController.h"

// The social user in the slide-out container's front: the menu button in its bar, the
// container's pan on the bar; leaving it while the menu shows closes the menu.
class MyQVSUserViewController : public QVSUserViewController,
                                public ui::SlideOutViewControllerDelegate {
  public:
    std::string className() const override { return "MyQVSUserViewController"; }
    void viewDidLoad() override;
    // Reports the screen "profile" on every appearance.
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    static constexpr const char* kScreenName = "profile";
    void willMoveToPosition(ui::SlideOutViewController&, ui::FrontViewPosition position) override;

    bool isLeftActive() const { return isLeftActive_; }
    void setIsLeftActive(bool active) { isLeftActive_ = active; }

  private:
    bool isLeftActive_ = false;
};
