#pragma once

#include <memory>
#include <string>

#include "platform/ui/ViewController.h"

// The social feed screen. Thin for now: a titled screen that puts link targets, the profile and
// the share screen over itself with pushControllerModalOnPad.
class QVSFeedViewController : public ui::ViewController {
  public:
    static constexpr const char* kTitle = "Feed";

    QVSFeedViewController();
    std::string className() const override { return "QVSFeedViewController"; }

    // Phone: pushed on this screen's stack. Tablet: pushed when the stack is already a page
    // sheet, else presented in a stack of its own.
    void pushControllerModalOnPad(const std::shared_ptr<ui::ViewController>& controller);
};
