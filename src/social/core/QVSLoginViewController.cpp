/*
 * Shows the base login screen and reports how it ends. The left bar button dismisses the presented
 * stack and then runs the flow's login completion, while finishLogin only tells the delegate.
 * Appearing once sets a stored flag that loginScreenDisplayed reads.
 */
#include "social/core/QVSLoginViewController.h"

#include "platform/base/UserDefaults.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Device.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/View.h"
#include "social/core/QVSocialFlow.h"

bool QVSLoginViewController::loginScreenDisplayed() {
    return base::UserDefaults::standard()->boolForKey(kLoginScreenDisplayedKey).value_or(false);
}

void QVSLoginViewController::addLeftBarButtonWithTitle(const std::string& title,
                                                       const std::string& andStyle) {
    leftTitle_ = title;
    leftStyle_ = andStyle;
    auto item = std::make_shared<ui::BarButtonItem>(
        title, ui::BarButtonItem::Style::Plain,
        base::bindWeak(this, [](QVSLoginViewController& self) { self.leftBarButtonTouched(); }));
    navigationItem()->setLeftBarButtonItem(item);
}

void QVSLoginViewController::leftBarButtonTouched() {
    // Captures nothing of the screen, so it can still run once the dismissal has released it.
    auto after = [] {
        if (auto flow = QVSocialFlow::defaultFlow()) flow->runLoginCompletion();
    };
    // The stack this screen stands in is what was presented.
    auto presenter = presentingViewController();
    // With nothing to dismiss, the completion runs at once, so the flow hears of the touch either
    // way.
    if (!presenter) {
        after();
        return;
    }
    presenter->dismissViewControllerAnimated(true, after);
}

void QVSLoginViewController::finishLogin() {
    if (auto delegate = delegate_.lock())
        delegate->loginViewControllerDidFinish(base::sharedFrom(this));
}

void QVSLoginViewController::loadView() {
    auto root = std::make_shared<ui::View>(ui::Device::current().screenBounds());
    root->setBackgroundColor(gfx::Color::white());
    auto heading = std::make_shared<ui::Label>(gfx::Rect{{20, 80}, {280, 30}});
    heading->setText(screenTitle());
    heading->setOutletName("titleLabel");
    root->addSubview(heading);
    setView(root);
}

void QVSLoginViewController::viewDidAppear(bool animated) {
    ui::ViewController::viewDidAppear(animated);
    auto defaults = base::UserDefaults::standard();
    (void)defaults->set(kLoginScreenDisplayedKey, base::Value(true));
    // The flag records that the screen was shown, whether or not a login followed.
    defaults->synchronizeSoon();
}
