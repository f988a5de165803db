#include "social/frame/QVSLoginViewController.h"

#include "platform/base/UserDefaults.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "social/frame/QVSocialFlow.h"

bool QVSLoginViewController::loginScreenDisplayed() {
    return base::UserDefaults::standard()->boolForKey(kLoginScreenDisplayedKey).value_or(false);
}

void QVSLoginViewController::addLeftBarButtonWithTitle(const std::string& title,
                                                       const std::string& andStyle) {
    leftTitle_ = title;
    leftStyle_ = andStyle;
    QVSViewController::addLeftBarButtonWithTitle(title, andStyle);
}

void QVSLoginViewController::leftBarButtonTouched(const std::shared_ptr<ui::Control>&) {
    auto after = [] {
        if (auto flow = QVSocialFlow::defaultFlow()) flow->runLoginCompletion();
    };
    if (!presentingViewController()) {
        after();
        return;
    }
    dismissViewControllerAnimated(true, after);
}

void QVSLoginViewController::finishLogin() {
    if (auto delegate = delegate_.lock())
        delegate->loginViewControllerDidFinish(base::sharedFrom(this));
}

void QVSLoginViewController::viewDidLoad() {
    QVSViewController::viewDidLoad();
    auto heading = std::make_shared<ui::Label>(gfx::Rect{{20, 40}, {280, 30}});
    heading->setText(screenTitle());
    heading->setOutletName("titleLabel");
    contentView()->addSubview(heading);
}

void QVSLoginViewController::viewDidAppear(bool animated) {
    QVSViewController::viewDidAppear(animated);
    auto defaults = base::UserDefaults::standard();
    (void)defaults->set(kLoginScreenDisplayedKey, base::Value(true));
    defaults->synchronizeSoon();
}
