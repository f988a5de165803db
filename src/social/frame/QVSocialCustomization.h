#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/gfx/Color.h"

namespace ui {
class Button;
}
class QVSAddPhotoPopover;
class QVSLoaderView;
class QVSLoginViewController;
class QVSUploadProgressView;

// The library's feature flags, colours, default gender and stylesheet, and the factories of the
// controls a host may replace. The host installs its subclass with setCustomization; every
// screen asks customization().
class QVSocialCustomization {
  public:
    static constexpr int kGenderMale = 1;
    static constexpr int kGenderFemale = 2;
    // The library's stylesheet, a resource of the application package.
    static constexpr const char* kStylesheetName = "Social.nss";
    static constexpr const char* kWelcomeScreen = "views/welcome/welcome";
    static constexpr const char* kFollowButtonClass = "FollowButton";
    static constexpr const char* kSendButtonClass = "SendButton";
    static constexpr const char* kFollowTitleKey = "_loc:ButtonFollow";
    static constexpr const char* kUnfollowTitleKey = "_loc:ButtonUnfollow";
    static constexpr const char* kSendTitleKey = "_loc:ButtonSend";
    // The picture tiled behind every social screen.
    static constexpr const char* kBackgroundPatternName = "socialImages/back@2x.png";
    // The loader's grey.
    static constexpr double kLoaderWhiteLevel = 187 / 255.0;

    // The defaults; loads the library's stylesheet.
    QVSocialCustomization();
    virtual ~QVSocialCustomization() = default;

    // The customization in use, created on first use.
    static std::shared_ptr<QVSocialCustomization> customization();
    // Replaces it (null: make a new one on next use).
    static void setCustomization(std::shared_ptr<QVSocialCustomization> customization);

    bool showProfileInFeed() const { return showProfileInFeed_; }
    void setShowProfileInFeed(bool on) { showProfileInFeed_ = on; }
    bool showAppIcon() const { return showAppIcon_; }
    void setShowAppIcon(bool on) { showAppIcon_ = on; }
    bool showBeforeAfter() const { return showBeforeAfter_; }
    void setShowBeforeAfter(bool on) { showBeforeAfter_ = on; }
    bool showMoPubBanner() const { return showMoPubBanner_; }
    void setShowMoPubBanner(bool on) { showMoPubBanner_ = on; }
    const std::string& cssFile() const { return cssFile_; }
    void setCssFile(std::string file) { cssFile_ = std::move(file); }
    int defaultGender() const { return defaultGender_; }
    void setDefaultGender(int gender) { defaultGender_ = gender; }
    gfx::Color doneButtonColor() const { return doneButtonColor_; }
    void setDoneButtonColor(gfx::Color c) { doneButtonColor_ = c; }
    // The pattern of kBackgroundPatternName (none when the picture is missing), made on first
    // ask: a host that sets its own colour never decodes the picture.
    std::optional<gfx::Color> backgroundColor() const;
    void setBackgroundColor(std::optional<gfx::Color> c) {
        backgroundColor_ = c;
        backgroundColorPending_ = false;
    }
    // Empty on tablets.
    const std::string& welcomeScreen() const { return welcomeScreen_; }
    void setWelcomeScreen(std::string screen) { welcomeScreen_ = std::move(screen); }

    // Follow / unfollow: styled "FollowButton", sized to its background image; no title when
    // disabled.
    virtual std::shared_ptr<ui::Button> followButton();
    // Styled "SendButton", titled with the send text.
    virtual std::shared_ptr<ui::Button> sendButton();
    // The support mail (the composer, else a "mailto:" link).
    virtual void mailToSupport();
    // The loader every social screen shows (the hexagon loader in grey 187/255 by default).
    virtual std::shared_ptr<QVSLoaderView> loaderView() const;
    // A new upload progress bar (the feed's and the share screens'), made by the screen
    // makers; none before they are registered.
    virtual std::shared_ptr<QVSUploadProgressView> uploadProgressView() const;
    // A new list of photo sources for a tablet's popover.
    virtual std::shared_ptr<QVSAddPhotoPopover> addPhotoPopover() const;
    // A new account form (a QVSRegisterViewController of social/screens, through the screen
    // makers) in the mode (0 register ... 4 change the e-mail address).
    virtual std::shared_ptr<QVSLoginViewController> registerViewControllerWithMode(int mode) const;

  private:
    bool showProfileInFeed_ = true;
    bool showAppIcon_ = true;
    bool showBeforeAfter_ = true;
    bool showMoPubBanner_ = false;
    std::string cssFile_;
    int defaultGender_ = kGenderMale;
    gfx::Color doneButtonColor_;
    mutable std::optional<gfx::Color> backgroundColor_;
    mutable bool backgroundColorPending_ = true;
    std::string welcomeScreen_;
};
