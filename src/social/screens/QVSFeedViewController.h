#pragma once

#include <memory>
#include <string>

#include "social/frame/QVSViewController.h"

// The social feed screen.
class QVSFeedViewController : public QVSViewController {
  public:
    static constexpr const char* kTitle = "Feed";

    QVSFeedViewController() { setTitle(kTitle); }
    std::string className() const override { return "QVSFeedViewController"; }
};
