#include "social/core/QVSLoginViewController.h"

#include "platform/base/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/View.h"
#include "social/core/QVSocialFlow.h"

void QVSLoginViewController::loadView() {
    auto bounds = ui::Device::current().screenBounds();
    auto root = std::make_shared<ui::View>(bounds);
    root->setBackgroundColor(gfx::Color::white());
    closeButton_ = ui::Button::create(ui::Button::Type::System, {{10, 20}, {80, 44}});
    closeButton_->setTitle(std::string(kCloseTitle));
    closeButton_->setOutletName("closeButton");
    closeButton_->addAction(base::bindWeak(this, &QVSLoginViewController::close),
                            ui::ControlEvent::TouchUpInside);
    root->addSubview(closeButton_);
    setView(root);
}

void QVSLoginViewController::close() {
    // Keep the screen alive through its own dismissal.
    auto self = base::sharedFrom(this);
    auto tell = [self] {
        if (auto flow = self->delegate_.lock()) flow->loginViewControllerDidClose();
    };
    if (presentingViewController()) {
        dismissViewControllerAnimated(true, tell);
    } else {
        tell();
    }
}

void QVSLoginViewController::finishLogin() {
    if (auto flow = delegate_.lock()) flow->loginViewControllerDidFinish(shared_from_this());
}
