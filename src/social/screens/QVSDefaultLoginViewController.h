/*
 * Declares the login screen as a specialisation of the general login controller, together with the
 * style classes, text keys and page names it uses. The overrides hook into the base class's
 * loading, layout and tracking, while the button handlers are public and take the sender, so they
 * can also be called directly. The views are shared pointers filled in by viewDidLoad, and their
 * getters return null pointers before that.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/base/Time.h"
#include "social/frame/QVSLoginViewController.h"

namespace ui {
class Button;
class Control;
class ImageView;
}  // namespace ui

// The first sign-in screen: logo, Facebook, register, e-mail sign-in and the terms page.
class QVSDefaultLoginViewController : public QVSLoginViewController {
  public:
    // Style class names, looked up by their exact text: the logo's goes to QVSStyleRenderer and
    // the others to the shared button helper along with a title key. A changed letter asks for a
    // different style.
    static constexpr const char* kLogoClass = "login-logo";
    static constexpr const char* kTermsButtonClass = "login-terms-button";
    static constexpr const char* kFacebookButtonClass = "login-faceboook-button";
    static constexpr const char* kRegisterButtonClass = "login-register-button";
    static constexpr const char* kLoginEmailButtonClass = "login-loginemail-button";
    static constexpr const char* kTermsTitleKey = "_loc:ButtonTermsOfService";
    static constexpr const char* kFacebookTitleKey = "_loc:ProfileFBLogin";
    static constexpr const char* kRegisterTitleKey = "_loc:ProfileRegisterButton";
    static constexpr const char* kLoginEmailTitleKey = "_loc:ProfileEmailLogin";
    // Sent with both the start and the completion of a registration, through trackPageTitle, so
    // the two events carry the same page name.
    static constexpr const char* kPageTitle = "Login page";
    // The placeholder takes the localizer's current language.
    static constexpr const char* kTermsPageFormat = "social_terms.html?lang=%@";

    std::string className() const override { return "QVSDefaultLoginViewController"; }

    void viewDidLoad() override;
    std::string trackPageTitle() const override { return kPageTitle; }
    void layoutPortrait() override;
    void layoutLandscape() override;

    void onTermsButton(const std::shared_ptr<ui::Control>& sender);
    void onFacebookButton(const std::shared_ptr<ui::Control>& sender);
    void onLoginEmailButton(const std::shared_ptr<ui::Control>& sender);
    void onRegisterButton(const std::shared_ptr<ui::Control>& sender);
    // Notes the start of a Facebook sign-up for the registration events.
    void startLoginWithFacebook();
    // A successful Facebook sign-in also completes a registration, timed from the tap.
    void trackAuthWithType(const std::string& type,
                           const std::optional<base::Error>& error) override;

    // The terms page in the current language, over HTTPS.
    static std::string termsPageUrl();

    const std::shared_ptr<ui::ImageView>& logoView() const { return logoView_; }
    const std::shared_ptr<ui::Button>& facebookButton() const { return facebookButton_; }
    const std::shared_ptr<ui::Button>& termsButton() const { return termsButton_; }
    const std::shared_ptr<ui::Button>& registerButton() const { return registerButton_; }
    const std::shared_ptr<ui::Button>& loginEmailButton() const { return loginEmailButton_; }
    const std::optional<base::Time>& startLoginDate() const { return startLoginDate_; }

  private:
    // Needs the views to exist and returns early without them; it can be repeated freely, since
    // positions are computed from the current area.
    void layoutViews();

    std::shared_ptr<ui::ImageView> logoView_;
    std::shared_ptr<ui::Button> facebookButton_;
    std::shared_ptr<ui::Button> termsButton_;
    std::shared_ptr<ui::Button> registerButton_;
    std::shared_ptr<ui::Button> loginEmailButton_;
    // Empty until startLoginWithFacebook first runs, and not cleared after a sign-in.
    std::optional<base::Time> startLoginDate_;
};
