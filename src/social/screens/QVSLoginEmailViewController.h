#pragma once

#include <memory>
#include <string>

#include "platform/ui/TextField.h"
#include "social/frame/QVSLoginViewController.h"

namespace ui {
class Button;
class Control;
}  // namespace ui

// Signs an existing account in with an e-mail address and a password; its forgot-password button
// opens the reset form with the address typed so far.
class QVSLoginEmailViewController : public QVSLoginViewController, public ui::TextFieldDelegate {
  public:
    static constexpr const char* kEmailFieldClass = "loginemail-email-field";
    static constexpr const char* kPasswordFieldClass = "loginemail-password-field";
    static constexpr const char* kLoginButtonClass = "loginemail-login-button";
    static constexpr const char* kResetButtonClass = "loginemail-resetpassword-button";
    static constexpr const char* kPageTitle = "Login with email";
    static constexpr const char* kAuthEmail = "email";
    // The shortest password the service takes, in UTF-16 units.
    static constexpr std::size_t kMinimumPasswordLength = 6;

    std::string className() const override { return "QVSLoginEmailViewController"; }

    void viewDidLoad() override;
    std::string trackPageTitle() const override { return kPageTitle; }
    void layoutPortrait() override;
    void layoutLandscape() override;
    // Again whenever the view's size changes (a sheet, a turn).
    void viewWillLayoutSubviews() override;

    void onLoginButton(const std::shared_ptr<ui::Control>& sender);
    void onResetPaswordButton(const std::shared_ptr<ui::Control>& sender);

    // Fills the e-mail field (before or after the view loads).
    void setEmail(const std::string& email);

    const std::shared_ptr<ui::TextField>& emailField() const { return emailField_; }
    const std::shared_ptr<ui::TextField>& passwordField() const { return passwordField_; }
    const std::shared_ptr<ui::View>& fieldsDelimiter() const { return fieldsDelimiter_; }
    const std::shared_ptr<ui::Button>& loginButton() const { return loginButton_; }
    const std::shared_ptr<ui::Button>& resetPasswordButton() const { return resetPasswordButton_; }

  private:
    void layoutViews();
    void loginDidEnd(const std::optional<base::Error>& error);

    std::string presetEmail_;
    std::shared_ptr<ui::TextField> emailField_;
    std::shared_ptr<ui::TextField> passwordField_;
    std::shared_ptr<ui::View> fieldsDelimiter_;
    std::shared_ptr<ui::Button> loginButton_;
    std::shared_ptr<ui::Button> resetPasswordButton_;
};
