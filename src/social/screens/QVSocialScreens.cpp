#include "social/screens/QVSocialScreens.h"

#include "social/frame/QVSScreenMakers.h"

void QVSocialScreens::registerMakers() {
    auto makers = QVSScreenMakers::shared();
    (void)makers;
}
