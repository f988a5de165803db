#pragma once

#include <functional>
#include <memory>

#include "social/frame/QVSocialFlow.h"

// Posted, with no object, when a sign-in the flow started for the feed or the profile ended
// signed in.
inline constexpr const char* DXQVSocialLoginCompletedNotification = "SocialUserLoginCompleted";

// The application's social flow, installed as the default flow at start-up: the sign-in over
// the slide-out container, the feed as the container's front, the signed-in user's profile.
class MyQVSocialFlow : public QVSocialFlow {
  public:
    // Signed in: runs the completion at once and leaves any pending one alone. Otherwise keeps it
    // (replacing one still pending) and presents the sign-in, animated, over what the root
    // presents; it runs when the sign-in screens close, signed in or not.
    void showSocialLoginViewControllerWithCompletion(std::function<void()> completion) override;
    // The same, presented from `controller`.
    void showSocialLoginViewControllerInViewController(
        const std::shared_ptr<ui::ViewController>& controller, std::function<void()> completion);
    // The sign-in this application shows: always the default sign-in screen with a close button,
    // in a navigation stack (in a social container on a tablet).
    std::shared_ptr<ui::ViewController> generateLoginController();
    // A finished sign-in: the user's profile is read first; then the sign-in stack that held
    // `controller` closes if it is still up (only that stack: a screen under it stays) and the
    // login completion runs, even when the profile could not be read.
    void loginViewControllerDidFinish(
        const std::shared_ptr<QVSLoginViewController>& controller) override;
    void showFeedViewController() override;
    // The feed as the container's front (in a social stack in a social container); when a feed
    // is already on top of a plain front stack, only the menu toggles. Then the pending feed
    // completion runs with the feed.
    void presentFeedViewController() override;
    void showProfileViewController() override;
    // The library's profile of the signed-in user: over the feed on a tablet, presented in its
    // own stack on a phone. Without a profile read, the network alert instead.
    void presentProfileViewController() override;
    // Whether the signed-in user's profile is at hand; when it is not, shows the network alert.
    static bool hasProfileElseAlert();

  private:
    // Signs in first when needed; a sign-in that ends signed in posts the login notice.
    void afterLoginNotifying(void (MyQVSocialFlow::*present)());
    void presentLogin(const std::shared_ptr<ui::ViewController>& host,
                      std::function<void()> completion);
};
