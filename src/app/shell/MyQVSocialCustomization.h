#pragma once

#include <memory>

#include "social/frame/QVSocialCustomization.h"

namespace ui {
class Button;
}

// The application's values for the social library: flags, colours, its stylesheet
// "DXSocial.nss" (loaded after the library's, so its styles win) and the follow, send and
// navigation buttons.
class MyQVSocialCustomization : public QVSocialCustomization {
  public:
    static constexpr const char* kStylesheetName = "DXSocial.nss";
    static constexpr const char* kBackgroundColor = "#f4f4f5";

    MyQVSocialCustomization();

    // A back button with the device's "arrow_back" picture.
    std::shared_ptr<ui::Button> navigationBackButton() const;
    std::shared_ptr<ui::Button> navigationAddPhotoButon() const;
    std::shared_ptr<ui::Button> navigationFeedButton() const;
    // Follow / unfollow, with the application's pictures and titles.
    std::shared_ptr<ui::Button> followButton() override;
    std::shared_ptr<ui::Button> sendButton() override;
};
