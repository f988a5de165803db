/*
 * Shows a simple page with a product label and a done button. The identifier may arrive before or
 * after the view is loaded: both paths call updateLabel, which does nothing until the label
 * exists. The button leads to done, which only informs the delegate, so closing the page is left
 * to it.
 */
#include "platform/ui/StoreProductViewController.h"

#include "platform/base/Format.h"
#include "platform/base/RunLoop.h"
#include "platform/base/ThreadCheck.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/Label.h"
#include "platform/ui/SystemTexts.h"

namespace ui {

void StoreProductViewController::loadProductWithParameters(
    const std::string& itemIdentifier, std::function<void(bool loaded)> completion) {
    BASE_DCHECK_MAIN_THREAD();
    productIdentifier_ = itemIdentifier;
    updateLabel();
    // Posted to the main run loop and not called directly, so the caller gets control back before
    // its completion runs.
    if (completion) base::RunLoop::main().post([completion] { completion(true); });
}

void StoreProductViewController::done() {
    BASE_DCHECK_MAIN_THREAD();
    // The delegate is held weakly; if it is gone, the tap has no effect.
    if (auto delegate = delegate_.lock()) {
        auto self = std::static_pointer_cast<StoreProductViewController>(shared_from_this());
        delegate->productViewControllerDidFinish(self);
    }
}

void StoreProductViewController::loadView() {
    auto view = std::make_shared<View>(Device::current().screenBounds());
    view->setBackgroundColor(gfx::Color::white());
    // The 20 on the left and the 40 taken off the width leave equal margins: a 320-wide view gives
    // a label 280 wide.
    label_ = std::make_shared<Label>(gfx::Rect(20, 80, view->bounds().width() - 40, 30));
    label_->setOutletName("productLabel");
    view->addSubview(label_);
    // A system button: its title takes the tint colour, which shows on the white page.
    auto button = std::make_shared<Button>(gfx::Rect(20, 30, 80, 30), Button::Type::System);
    button->setTitle(systemText(kDoneTitle));
    button->setOutletName("doneButton");
    // Bound weakly because the controller owns the view that holds this button; a strong capture
    // would keep them all alive.
    button->addAction(base::bindWeak(this, [](StoreProductViewController& self,
                                              const std::shared_ptr<Control>&) { self.done(); }),
                      ControlEvent::TouchUpInside);
    view->addSubview(button);
    setView(view);
    // Fills in an identifier that was set before the label existed.
    updateLabel();
}

void StoreProductViewController::updateLabel() {
    if (label_)
        label_->setText(
            base::text::format(systemText(kItemFormat), productIdentifier_.value_or("-")));
}

}  // namespace ui
