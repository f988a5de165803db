#pragma once

#include <string>

#include "platform/ui/ViewController.h"

// The image picker with fixed rotation rules: never rotates by itself; on a tablet only the two
// landscape orientations, on a phone any.
class CUIImagePickerController : public ui::ViewController {
  public:
    using ui::ViewController::ViewController;
    std::string className() const override { return "CUIImagePickerController"; }

    bool shouldAutorotate() const override { return false; }
    bool shouldAutorotateToInterfaceOrientation(unsigned orientation) const override;
};
