#include "social/screens/QVSUserViewController.h"

#include "platform/ui/NavigationController.h"
#include "social/frame/QVSLoginViewController.h"
#include "social/frame/QVSocialCustomization.h"

void QVSUserViewController::viewDidLoad() {
    QVSViewController::viewDidLoad();
    if (user_ && user_.isCurrentUser())
        addRightBarButtonWithTitle(localizedStringWithKey(kEditTitleKey));
}

void QVSUserViewController::rightBarButtonTouched(const std::shared_ptr<ui::Control>&) {
    auto form =
        QVSocialCustomization::customization()->registerViewControllerWithMode(kEditProfileMode);
    auto nav = navigationController();
    if (form && nav) nav->pushViewController(form, true);
}
