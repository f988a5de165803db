#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/gfx/Color.h"

class QVSLoaderView;

// The library's feature flags, colours and default gender, replaceable by the host.
class QVSocialCustomization {
  public:
    static constexpr int kGenderMale = 1;
    static constexpr int kGenderFemale = 2;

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
    // None: the library's patterned background.
    std::optional<gfx::Color> backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(std::optional<gfx::Color> c) { backgroundColor_ = c; }
    // Empty on tablets.
    const std::string& welcomeScreen() const { return welcomeScreen_; }
    void setWelcomeScreen(std::string screen) { welcomeScreen_ = std::move(screen); }

    // The loader every social screen shows (the hexagon loader by default).
    virtual std::shared_ptr<QVSLoaderView> loaderView() const;

  private:
    bool showProfileInFeed_ = true;
    bool showAppIcon_ = true;
    bool showBeforeAfter_ = true;
    bool showMoPubBanner_ = false;
    std::string cssFile_;
    int defaultGender_ = kGenderMale;
    gfx::Color doneButtonColor_;
    std::optional<gfx::Color> backgroundColor_;
    std::string welcomeScreen_;
};
