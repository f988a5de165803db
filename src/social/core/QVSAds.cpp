/*
 * Keeps one shared record of application launches and clears its refresh flags on the main loop.
 */
#include "social/core/QVSAds.h"

#include "platform/base/RunLoop.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/WeakCallback.h"

namespace {
base::SharedSlot<QVSAds>& slot() {
    static base::SharedSlot<QVSAds> slot;
    return slot;
}
}  // namespace

std::shared_ptr<QVSAds> QVSAds::ads() {
    return slot().get();
}

void QVSAds::resetAds() {
    slot().reset();
}

void QVSAds::processAppLaunch() {
    ++appLaunchCount_;
    offersNeedRefresh_ = true;
    messagesNeedRefresh_ = true;
    presentingAllowed_ = true;
    // The refresh runs later, so both flags read true until then; a marketplace reset meanwhile is
    // not kept alive for it.
    base::postToMain(base::bindWeak(slot().peek(), &QVSAds::refresh));
}

void QVSAds::refresh() {
    // No marketplace server yet: the refresh finds nothing new.
    ++refreshCount_;
    offersNeedRefresh_ = false;
    messagesNeedRefresh_ = false;
}
