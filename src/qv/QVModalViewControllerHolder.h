#pragma once

#include "platform/ui/ViewController.h"

// The transparent screen over a tab container from which its modal screens are presented; its
// view goes away once the presented screen is dismissed.
class QVModalViewControllerHolder : public ui::ViewController {
  public:
    std::string className() const override { return "QVModalViewControllerHolder"; }
    bool isDismissed() const { return dismissed_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    // Any orientation on a tablet, else portrait only.
    bool shouldAutorotateToInterfaceOrientation(unsigned orientation) const override;

  private:
    bool dismissed_ = false;
};
