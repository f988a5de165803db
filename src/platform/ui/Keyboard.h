#pragma once

#include <memory>

#include "platform/base/Value.h"
#include "platform/gfx/Geometry.h"

namespace ui {

class View;

// The on-screen keyboard: which view takes typing (the first responder), and the show and hide
// notifications with the keyboard's frames and animation duration.
class Keyboard {
  public:
    static constexpr const char* kWillShowNotification = "UIKeyboardWillShowNotification";
    static constexpr const char* kDidShowNotification = "UIKeyboardDidShowNotification";
    static constexpr const char* kWillHideNotification = "UIKeyboardWillHideNotification";
    static constexpr const char* kDidHideNotification = "UIKeyboardDidHideNotification";
    static constexpr const char* kFrameBeginUserInfoKey = "UIKeyboardFrameBeginUserInfoKey";
    static constexpr const char* kFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";
    static constexpr const char* kAnimationDurationUserInfoKey =
        "UIKeyboardAnimationDurationUserInfoKey";
    static constexpr const char* kAnimationCurveUserInfoKey = "UIKeyboardAnimationCurveUserInfoKey";
    static constexpr double kAnimationDuration = 0.25;

    static std::shared_ptr<View> firstResponder();
    static bool isVisible();
    // The keyboard's frame on screen while shown.
    static gfx::Rect frame();
    // A frame from the notifications' user info ([x, y, w, h]).
    static gfx::Rect rectFromUserInfo(const base::Value& value);

    // Used by text views: `view` now takes typing (shows the keyboard if hidden), or gives it up.
    static void setFirstResponder(const std::shared_ptr<View>& view);
    static void resign(const View* view);
};

}  // namespace ui
