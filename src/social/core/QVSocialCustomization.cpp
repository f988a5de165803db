/*
 * Keeps one process-wide customization in a function-local static slot and fills in the defaults
 * that depend on the device. Constructing an instance, even one never installed, also runs the
 * navigation controller's setup.
 */
#include "social/core/QVSocialCustomization.h"

#include "platform/base/SharedSlot.h"
#include "platform/ui/Device.h"
#include "social/core/QVSDefaultLoaderView.h"
#include "social/core/QVSNavigationController.h"

namespace {
base::SharedSlot<QVSocialCustomization>& slot() {
    static base::SharedSlot<QVSocialCustomization> slot;
    return slot;
}
}  // namespace

// The 255.0 divisors matter: 131 / 255 in integers would be 0, not about 0.51.
QVSocialCustomization::QVSocialCustomization()
    : doneButtonColor_(gfx::Color::rgba(0, 131 / 255.0, 214 / 255.0)) {
    if (ui::Device::current().isPhone()) welcomeScreen_ = "views/welcome/welcome";
    QVSNavigationController::setup();
}

std::shared_ptr<QVSocialCustomization> QVSocialCustomization::customization() {
    return slot().get();
}

void QVSocialCustomization::setCustomization(std::shared_ptr<QVSocialCustomization> customization) {
    slot().set(std::move(customization));
}

// Builds a new loader on each call, so callers do not share one view.
std::shared_ptr<QVSLoaderView> QVSocialCustomization::loaderView() const {
    return std::make_shared<QVSDefaultLoaderView>();
}
