#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/base/Error.h"
#include "social/core/QVSSession.h"
#include "social/frame/QVSLoginViewController.h"

namespace ui {
class Button;
class Control;
class ImageView;
class Label;
}  // namespace ui

// Offers to go on as the user of the last login shared by the maker's applications, or to choose
// another way ("not you", which puts the start screen in its place).
class QVSLastUserLoginViewController : public QVSLoginViewController {
  public:
    static constexpr const char* kGreetingClass = "loginlastuser-greeting-label";
    static constexpr const char* kDescriptionClass = "loginlastuser-description-label";
    static constexpr const char* kLoginButtonClass = "loginlastuser-login-button";
    static constexpr const char* kNotYouButtonClass = "loginlastuser-notyou-button";
    static constexpr const char* kUserImageClass = "loginlastuser-user-image";
    static constexpr const char* kPageTitle = "Login email verification";
    static constexpr const char* kAuthKeychain = "keychain";

    std::string className() const override { return "QVSLastUserLoginViewController"; }

    const QVSUserInfo& userInfo() const { return userInfo_; }
    void setUserInfo(QVSUserInfo info) { userInfo_ = std::move(info); }

    void viewDidLoad() override;
    std::string trackPageTitle() const override { return kPageTitle; }
    void layoutPortrait() override;
    void layoutLandscape() override;

    void updateProfileImage();
    // Signs in with this application's kept session of the shared e-mail; without one, the
    // e-mail form opens with the address filled in.
    void onLoginButton(const std::shared_ptr<ui::Control>& sender);
    void onNotYouButton(const std::shared_ptr<ui::Control>& sender);

    // The secure-store key of the newest kept session of the e-mail that can sign in again
    // (it holds a password); none when there is none.
    static std::optional<std::string> keptSessionKeyForEmail(const std::string& email);

    const std::shared_ptr<ui::ImageView>& userImage() const { return userImage_; }
    const std::shared_ptr<ui::Label>& greetingLabel() const { return greetingLabel_; }
    const std::shared_ptr<ui::Label>& descriptionLabel() const { return descriptionLabel_; }
    const std::shared_ptr<ui::Button>& loginButton() const { return loginButton_; }
    const std::shared_ptr<ui::Button>& notYouButton() const { return notYouButton_; }

  private:
    void layoutViews();
    void loginDidEnd(const std::optional<base::Error>& error);
    void openEmailForm(const std::string& email);

    QVSUserInfo userInfo_;
    std::shared_ptr<ui::ImageView> userImage_;
    std::shared_ptr<ui::Label> greetingLabel_;
    std::shared_ptr<ui::Label> descriptionLabel_;
    std::shared_ptr<ui::Button> loginButton_;
    std::shared_ptr<ui::Button> notYouButton_;
};
