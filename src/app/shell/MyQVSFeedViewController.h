#pragma once

#include <string>

#include "platform/ui/SlideOutViewController.h"
#include "social/screens/QVSFeedViewController.h"

// The social feed in the slide-out container's front: the menu button in its bar, the
// container's pan on the bar; leaving it while the menu shows closes the menu.
class MyQVSFeedViewController : public QVSFeedViewController,
                                public ui::SlideOutViewControllerDelegate {
  public:
    std::string className() const override { return "MyQVSFeedViewController"; }
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    void willMoveToPosition(ui::SlideOutViewController&, ui::FrontViewPosition position) override;

    bool isLeftActive() const { return isLeftActive_; }
    void setIsLeftActive(bool active) { isLeftActive_ = active; }

  private:
    bool isLeftActive_ = false;
};
