#include "app/shell/MyQVSocialCustomization.h"

#include "app/shell/MyQVSNavigationController.h"

MyQVSocialCustomization::MyQVSocialCustomization() {
    setShowProfileInFeed(false);
    setShowAppIcon(true);
    setShowBeforeAfter(false);
    setShowMoPubBanner(false);
    setDefaultGender(kGenderFemale);
    setDoneButtonColor(gfx::Color::white());
    setWelcomeScreen("views/welcome/welcome");
    setBackgroundColor(gfx::Color::fromHex("#f4f4f5"));
    MyQVSNavigationController::setup();
}
