#pragma once

#include <functional>
#include <memory>

#include "social/core/QVSocialFlow.h"

// The application's social flow, installed as the default flow at start-up.
class MyQVSocialFlow : public QVSocialFlow {
  public:
    // Signed in: runs the completion at once and leaves any pending one alone. Otherwise keeps it
    // (replacing one still pending) and presents the login screen, animated, from the root
    // screen; it runs when that screen is done with: signed in, or closed by the user.
    void showSocialLoginViewControllerWithCompletion(std::function<void()> completion) override;
};
