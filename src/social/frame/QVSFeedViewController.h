#pragma once

#include <memory>
#include <string>

#include "social/frame/QVSViewController.h"

// The social feed screen. Thin for now: a titled social screen; the flow puts link targets, the
// profile and the share screen over it with pushControllerModalOnPad.
class QVSFeedViewController : public QVSViewController {
  public:
    static constexpr const char* kTitle = "Feed";

    QVSFeedViewController() { setTitle(kTitle); }
    std::string className() const override { return "QVSFeedViewController"; }
};
