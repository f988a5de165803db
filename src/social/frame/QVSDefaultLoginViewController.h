#pragma once

#include <memory>

#include "social/frame/QVSLoginViewController.h"

namespace ui {
class Button;
class Control;
}  // namespace ui

// The sign-in start screen (Facebook, e-mail and register choices). Thin for now: the register
// choice.
class QVSDefaultLoginViewController : public QVSLoginViewController {
  public:
    static constexpr const char* kRegisterButtonClass = "login-register-button";
    static constexpr const char* kRegisterTitleKey = "_loc:ProfileRegisterButton";
    // Room under the register button, and its inset from the side on a phone.
    static constexpr double kBottomMargin = 60;
    static constexpr double kSideMargin = 15;

    std::string className() const override { return "QVSDefaultLoginViewController"; }

    void viewDidLoad() override;
    void layoutPortrait() override;
    void layoutLandscape() override;

    // Pushes a new registration form that tells this screen's delegate.
    void onRegisterButton(const std::shared_ptr<ui::Control>& sender);

    const std::shared_ptr<ui::Button>& registerButton() const { return registerButton_; }

  private:
    // Phone: bottom left; tablet: bottom centre. Kept there as the screen's size changes.
    void layoutRegisterButton();

    std::shared_ptr<ui::Button> registerButton_;
};
