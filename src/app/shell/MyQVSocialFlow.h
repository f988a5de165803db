#pragma once

#include <functional>
#include <memory>

#include "social/frame/QVSocialFlow.h"

// The application's social flow, installed as the default flow at start-up.
class MyQVSocialFlow : public QVSocialFlow {
  public:
    // Signed in: runs the completion at once and leaves any pending one alone. Otherwise keeps it
    // (replacing one still pending) and presents the sign-in, animated, over the topmost screen
    // the root presents; it runs when the sign-in screens close, signed in or not.
    void showSocialLoginViewControllerWithCompletion(std::function<void()> completion) override;
    // The sign-in this application shows: always the default sign-in screen with a close button.
    std::shared_ptr<ui::ViewController> generateLoginController();
};
