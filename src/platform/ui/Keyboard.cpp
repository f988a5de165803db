/*
 * Tracks which view has the keyboard and announces when it shows or hides. setFirstResponder() and
 * resign() change the shared state and post notifications around the change, with frames worked
 * out from the current device's screen.
 */
#include "platform/ui/Keyboard.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/SharedSlot.h"
#include "platform/ui/Device.h"
#include "platform/ui/PropertyValues.h"
#include "platform/ui/View.h"

namespace ui {

namespace {
struct State {
    // Weak, so the keyboard does not keep a view alive; firstResponder() gives null once it is
    // gone.
    std::weak_ptr<View> responder;
    bool visible = false;
};

State& state() {
    static base::SharedSlot<State> slot;
    return *slot.get();
}

double keyboardHeight() {
    return Device::current().isPad() ? 264 : 216;
}

base::Value rectValue(const gfx::Rect& r) {
    return base::Value::array({r.x(), r.y(), r.width(), r.height()});
}

void post(const char* name, bool showing) {
    gfx::Size screen = Device::current().screenSize();
    // On a 320x568 phone the shown frame starts at y 352 and the hidden one at 568, just below the
    // screen.
    gfx::Rect on{0, screen.height - keyboardHeight(), screen.width, keyboardHeight()};
    gfx::Rect off{0, screen.height, screen.width, keyboardHeight()};
    base::Value info;
    info[Keyboard::kFrameBeginUserInfoKey] = rectValue(showing ? off : on);
    info[Keyboard::kFrameEndUserInfoKey] = rectValue(showing ? on : off);
    info[Keyboard::kAnimationDurationUserInfoKey] = Keyboard::kAnimationDuration;
    info[Keyboard::kAnimationCurveUserInfoKey] = 7;
    base::NotificationCenter::defaultCenter().post(name, nullptr, info);
}
}  // namespace

std::shared_ptr<View> Keyboard::firstResponder() {
    return state().responder.lock();
}
bool Keyboard::isVisible() {
    return state().visible;
}

gfx::Rect Keyboard::frame() {
    if (!state().visible) return gfx::Rect::null();
    gfx::Size screen = Device::current().screenSize();
    return {0, screen.height - keyboardHeight(), screen.width, keyboardHeight()};
}

gfx::Rect Keyboard::rectFromUserInfo(const base::Value& value) {
    return props::rect(value).value_or(gfx::Rect::null());
}

void Keyboard::setFirstResponder(const std::shared_ptr<View>& view) {
    state().responder = view;
    // Moving between responders while the keyboard is up just swaps the view and posts nothing.
    if (!state().visible) {
        post(kWillShowNotification, true);
        // Set between the two posts, so during the first one frame() is still null.
        state().visible = true;
        post(kDidShowNotification, true);
    }
}

void Keyboard::resign(const View* view) {
    auto current = state().responder.lock();
    // A view that is no longer the responder must not hide the keyboard from the one that took
    // over.
    if (current.get() != view) return;
    state().responder.reset();
    if (state().visible) {
        post(kWillHideNotification, false);
        state().visible = false;
        post(kDidHideNotification, false);
    }
}

}  // namespace ui
