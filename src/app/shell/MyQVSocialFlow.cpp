#include "app/shell/MyQVSocialFlow.h"

#include "platform/base/Log.h"
#include "platform/ui/Device.h"
#include "platform/ui/ViewController.h"
#include "social/core/QVSLocalizer.h"
#include "social/frame/QVSDefaultLoginViewController.h"

void MyQVSocialFlow::showSocialLoginViewControllerWithCompletion(std::function<void()> completion) {
    if (isAuthorized()) {
        if (completion) completion();
        return;
    }
    setLoginCompletion(std::move(completion));
    auto root = rootController();
    if (!root) {
        LOG_WARNING("social: no root screen to present the sign-in from");
        runLoginCompletion();
        return;
    }
    // Over whatever the root already presents (the share screen asks from its own modal).
    auto host = root;
    while (auto presented = host->presentedViewController()) host = presented;
    host->presentViewController(generateLoginController(), true);
}

std::shared_ptr<ui::ViewController> MyQVSocialFlow::generateLoginController() {
    auto login = std::make_shared<QVSDefaultLoginViewController>();
    login->setDelegate(weak_from_this());
    login->addLeftBarButtonWithTitle(
        QVSLocalizer::localizer()->localizedStringWithKey(kCloseTitleKey), kLoginCancelStyle);
    auto wrapped = wrapForDevice(login);
    // On a tablet the sign-in is a page sheet, as the social screens present their stacks.
    if (ui::Device::current().isPad())
        wrapped->setModalPresentationStyle(ui::ModalPresentationStyle::PageSheet);
    return wrapped;
}
