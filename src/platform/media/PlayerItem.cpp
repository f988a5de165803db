/*
 * Loads a video's facts once and reports the outcome. playerItemWithPath() starts the probe,
 * either as a main-loop task or in the background, and both ways end in finishLoading(), which
 * stores the error or the info and moves the status on from Unknown. Status observers hear first;
 * a failure is then also posted to the notification center.
 */
#include "platform/media/PlayerItem.h"

#include <atomic>

#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/WeakCallback.h"
#include "platform/media/MediaProbe.h"

namespace media {

namespace {

base::SharedValue<bool> gLoadsOnMainLoop{false};

}  // namespace

PlayerItem::PlayerItem(Key, std::string path) : path_(std::move(path)) {}

PlayerItem::~PlayerItem() = default;

std::shared_ptr<PlayerItem> PlayerItem::playerItemWithPath(const std::string& path) {
    auto item = std::make_shared<PlayerItem>(Key{}, path);
    // Loading takes weak_from_this(), which is empty until make_shared has set up the owner, so
    // the constructor cannot start it.
    item->startLoading();
    return item;
}

void PlayerItem::setLoadsOnMainLoop(bool onMainLoop) {
    gLoadsOnMainLoop = onMainLoop;
}
bool PlayerItem::loadsOnMainLoop() {
    return gLoadsOnMainLoop;
}

void PlayerItem::startLoading() {
    // A pending probe holds the item weakly and so does not keep a dropped item alive.
    std::weak_ptr<PlayerItem> weak = weak_from_this();
    if (gLoadsOnMainLoop) {
        base::RunLoop::main().post(base::bindWeak(
            weak, [](PlayerItem& item) { item.finishLoading(MediaProbe::probe(item.path_)); }));
        return;
    }
    MediaProbe::probeInBackground(
        path_, base::bindWeak(weak, [](PlayerItem& item, const base::Result<MediaInfo>& result) {
            item.finishLoading(result);
        }));
}

void PlayerItem::finishLoading(const base::Result<MediaInfo>& result) {
    // A file with sound only can be read but still counts as a failure.
    if (result && !result->hasVideo) {
        LOG_WARNING("media: {} holds no video", path_);
        error_ = mediaError(kMediaNoVideoError, path_, "The file holds no video.");
    } else if (!result) {
        error_ = result.error();
    }
    if (error_) {
        setStatus(PlayerItemStatus::Failed);
        base::Value userInfo = base::Value::dictionary();
        userInfo[kPlayerItemFailedToPlayToEndTimeErrorKey] =
            base::Value(error_->localizedDescription());
        userInfo[kPlayerItemKey] = base::Value::object(shared_from_this());
        base::NotificationCenter::defaultCenter().post(kPlayerItemFailedToPlayToEndTimeNotification,
                                                       this, std::move(userInfo));
        return;
    }
    // Stored before the status changes, because observers such as Player read duration() as soon
    // as they hear ReadyToPlay.
    info_ = *result;
    setStatus(PlayerItemStatus::ReadyToPlay);
}

void PlayerItem::setStatus(PlayerItemStatus status) {
    if (status_ == status) return;
    status_ = status;
    auto self = shared_from_this();  // an observer may drop the last owner
    observers_.notify(*this);
}

base::Subscription PlayerItem::observeStatus(StatusObserver fn, bool initial) {
    if (initial && fn) fn(*this);
    return observers_.add(std::move(fn));
}

void PlayerItem::postDidPlayToEnd() {
    base::Value userInfo = base::Value::dictionary();
    userInfo[kPlayerItemKey] = base::Value::object(shared_from_this());
    // The raw address identifies the sender; the user info carries a shared pointer to the same
    // item.
    base::NotificationCenter::defaultCenter().post(kPlayerItemDidPlayToEndTimeNotification, this,
                                                   std::move(userInfo));
}

}  // namespace media
