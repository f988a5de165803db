#pragma once

#include <memory>

#include "platform/ui/Button.h"

// A ready-made Facebook log-in button: the "fb_button" background with a centred title and the
// "fb_logo" right of it ("_ipad" images on a tablet). Its size is the background image's.
class QVFacebookButton : public ui::Button {
  public:
    static constexpr const char* kStringsTable = "Localizable_QVFacebook";
    static constexpr const char* kTitleKey = "LoginButtonTitle";
    static constexpr double kLabelHeight = 26;

    QVFacebookButton() : ui::Button(gfx::Rect{}, ui::Button::Type::Custom) {}
    std::string className() const override { return "QVFacebookButton"; }

    static std::shared_ptr<QVFacebookButton> button();
};
