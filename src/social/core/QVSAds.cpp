#include "social/core/QVSAds.h"

#include "platform/base/RunLoop.h"
#include "platform/base/WeakCallback.h"

namespace {
std::shared_ptr<QVSAds>& slot() {
    static std::shared_ptr<QVSAds> s;
    return s;
}
}  // namespace

std::shared_ptr<QVSAds> QVSAds::ads() {
    if (!slot()) slot() = std::make_shared<QVSAds>();
    return slot();
}

void QVSAds::resetAds() {
    slot().reset();
}

void QVSAds::processAppLaunch() {
    ++appLaunchCount_;
    offersNeedRefresh_ = true;
    messagesNeedRefresh_ = true;
    presentingAllowed_ = true;
    base::postToMain(base::bindWeak(slot(), &QVSAds::refresh));
}

void QVSAds::refresh() {
    // No marketplace server yet: the refresh finds nothing new.
    ++refreshCount_;
    offersNeedRefresh_ = false;
    messagesNeedRefresh_ = false;
}
