#include "app/shell/MyQVSocialFlow.h"

void MyQVSocialFlow::showSocialLoginViewControllerWithCompletion(std::function<void()> completion) {
    if (isAuthorized()) {
        if (completion) completion();
        return;
    }
    setLoginCompletion(std::move(completion));
    if (!presentLoginScreen(true)) runLoginCompletion();
}
