#include "social/core/QVSocialCustomization.h"

#include "platform/ui/Device.h"

namespace {
std::shared_ptr<QVSocialCustomization>& slot() {
    static std::shared_ptr<QVSocialCustomization> s;
    return s;
}
}  // namespace

QVSocialCustomization::QVSocialCustomization()
    : doneButtonColor_(gfx::Color::rgba(0, 131 / 255.0, 214 / 255.0)) {
    if (ui::Device::current().isPhone()) welcomeScreen_ = "views/welcome/welcome";
}

std::shared_ptr<QVSocialCustomization> QVSocialCustomization::customization() {
    if (!slot()) slot() = std::make_shared<QVSocialCustomization>();
    return slot();
}

void QVSocialCustomization::setCustomization(std::shared_ptr<QVSocialCustomization> customization) {
    slot() = std::move(customization);
}
