/*
 * Describes a form screen whose caller may prefill the address before the view loads. The load and
 * layout hooks share the private layoutViews, and a tap runs through onResetPasswordButton to
 * resetDidEnd, which handles both success and failure.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/base/Error.h"
#include "social/frame/QVSViewController.h"

namespace ui {
class Button;
class Control;
class TextField;
}  // namespace ui

// Asks the service to mail a password reset to an address; pops itself once the service took it.
class QVSResetPasswordViewController : public QVSViewController {
  public:
    static constexpr const char* kEmailFieldClass = "resetpassword-email-field";
    static constexpr const char* kResetButtonClass = "resetpassword-reset-button";
    static constexpr const char* kPageTitle = "Reset Password";
    static constexpr const char* kResetEvent = "Reset Password";

    std::string className() const override { return "QVSResetPasswordViewController"; }

    void viewDidLoad() override;
    std::string trackPageTitle() const override { return kPageTitle; }
    void layoutPortrait() override;
    void layoutLandscape() override;
    // Again whenever the view's size changes (a sheet, a turn).
    void viewWillLayoutSubviews() override;

    void onResetPasswordButton(const std::shared_ptr<ui::Control>& sender);

    const std::string& email() const { return email_; }
    // Has an effect on the form only before viewDidLoad, which copies the value into the field.
    void setEmail(std::string email) { email_ = std::move(email); }
    const std::shared_ptr<ui::TextField>& emailField() const { return emailField_; }
    const std::shared_ptr<ui::View>& fieldsDelimiter() const { return fieldsDelimiter_; }
    const std::shared_ptr<ui::Button>& resetButton() const { return resetButton_; }

  private:
    void layoutViews();
    // Takes the address as it was at the tap; an empty error means success.
    void resetDidEnd(const std::string& sentEmail, const std::optional<base::Error>& error);

    // The starting address only; what the user types stays in emailField_.
    std::string email_;
    // This and the two views below are null until viewDidLoad.
    std::shared_ptr<ui::TextField> emailField_;
    std::shared_ptr<ui::View> fieldsDelimiter_;
    std::shared_ptr<ui::Button> resetButton_;
};
