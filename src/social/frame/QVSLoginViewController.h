#pragma once

#include <memory>
#include <string>

#include "social/frame/QVSViewController.h"

class QVSLoginViewController;

// Told by the sign-in screens that a sign-in or sign-up succeeded.
class QVSLoginViewControllerDelegate {
  public:
    virtual ~QVSLoginViewControllerDelegate() = default;
    virtual void loginViewControllerDidFinish(
        const std::shared_ptr<QVSLoginViewController>& controller) = 0;
};

// Base of the sign-in screens. Thin for now: a screen with a title and the left bar button the
// flow gives it. Closing it dismisses the sign-in stack, then runs and clears the default flow's
// login completion; a successful sign-in is reported to the delegate.
class QVSLoginViewController : public QVSViewController {
  public:
    // User defaults: YES once any sign-in screen has appeared on this installation.
    static constexpr const char* kLoginScreenDisplayedKey = "QVSLoginViewControllerDisplayed";

    QVSLoginViewController() = default;
    std::string className() const override { return "QVSLoginViewController"; }

    static bool loginScreenDisplayed();

    void setDelegate(std::weak_ptr<QVSLoginViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    std::shared_ptr<QVSLoginViewControllerDelegate> delegate() const { return delegate_.lock(); }

    // The left bar button as the base screen makes it, remembered for the tests and the flow.
    using QVSViewController::addLeftBarButtonWithTitle;
    void addLeftBarButtonWithTitle(const std::string& title, const std::string& andStyle);
    const std::string& leftBarButtonTitle() const { return leftTitle_; }
    const std::string& leftBarButtonStyle() const { return leftStyle_; }
    // Dismisses the sign-in stack, animated; then the default flow's login completion runs once.
    void leftBarButtonTouched(const std::shared_ptr<ui::Control>& sender = nullptr) override;

    // A sign-in succeeded: the delegate hears it.
    void finishLogin();

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

  protected:
    // The heading the screen shows.
    virtual std::string screenTitle() const { return "Sign in"; }

  private:
    std::weak_ptr<QVSLoginViewControllerDelegate> delegate_;
    std::string leftTitle_;
    std::string leftStyle_;
};
