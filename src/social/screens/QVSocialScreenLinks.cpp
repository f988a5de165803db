#include "social/screens/QVSocialScreenLinks.h"

#include <memory>

#include "platform/base/Log.h"
#include "platform/base/ThreadCheck.h"
#include "platform/ui/Device.h"
#include "platform/ui/TerminalLinks.h"
#include "social/core/QVSLocalizer.h"
#include "social/core/QVSSession.h"
#include "social/frame/QVSContainerController.h"
#include "social/frame/QVSNavigationController.h"
#include "social/frame/QVSocialFlow.h"
#include "social/screens/QVSLastUserLoginViewController.h"

namespace {

void handle(const ui::TerminalLinks::Link& link) {
    BASE_DCHECK_MAIN_THREAD();
    if (link.path == "lastuser") {
        QVSocialScreenLinks::openLastUserLogin();
    } else {
        LOG_WARNING("social link: no screen is called '{}'", link.path);
    }
}

}  // namespace

void QVSocialScreenLinks::registerTerminalLinks(const std::string& scheme) {
    ui::TerminalLinks::registerHandler(scheme, kHost, handle);
}

void QVSocialScreenLinks::openLastUserLogin() {
    auto flow = QVSocialFlow::defaultFlow();
    auto host = flow->rootController();
    while (host && host->presentedViewController()) host = host->presentedViewController();
    if (!host) {
        LOG_WARNING("social link: no screen to open the last-user sign-in from");
        return;
    }
    auto login = std::make_shared<QVSLastUserLoginViewController>();
    if (auto shared = QVSSession::userInfoFromSharedSecureStore())
        login->setUserInfo(QVSUserInfo::userInfoFromDictionary(*shared));
    login->setDelegate(flow);
    login->addLeftBarButtonWithTitle(
        QVSLocalizer::localizer()->localizedStringWithKey(QVSocialFlow::kCloseTitleKey),
        QVSocialFlow::kLoginCancelStyle);
    std::shared_ptr<ui::ViewController> stack = QVSNavigationController::create(login);
    if (ui::Device::current().isPad()) {
        stack = QVSContainerController::create(stack);
        stack->setModalPresentationStyle(ui::ModalPresentationStyle::PageSheet);
    }
    host->presentViewController(stack, true);
}
