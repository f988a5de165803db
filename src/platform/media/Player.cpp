/*
 * Keeps an item's playing time as a fixed point plus elapsed clock time, so nothing ticks while it
 * plays. A rate change, a seek or a status change fixes a new point through anchor(), after which
 * scheduleEnd() replaces the one timer that leads to reachedEnd(). watch() and unwatch() tie that
 * state to the current item.
 */
#include "platform/media/Player.h"

#include <algorithm>

#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/base/WeakCallback.h"

namespace media {

namespace {
double playerUptime() {
    return base::Clock::current()->uptime();
}
}  // namespace

std::shared_ptr<Player> Player::playerWithPlayerItem(std::shared_ptr<PlayerItem> item) {
    auto player = std::make_shared<Player>(Key{});
    // scheduleEnd(), reached from watch(), needs weak_from_this(), which is still empty inside the
    // constructor.
    player->watch(std::move(item));
    return player;
}

Player::~Player() {
    cancelEnd();
    unwatch();
}

void Player::replaceCurrentItemWithPlayerItem(std::shared_ptr<PlayerItem> item) {
    cancelEnd();
    unwatch();
    watch(std::move(item));
}

void Player::watch(std::shared_ptr<PlayerItem> item) {
    item_ = std::move(item);
    anchor(0);
    if (!item_) return;
    watch_ = item_->observeStatus(base::bindWeak(this, &Player::itemStatusChanged));
    scheduleEnd();
}

void Player::unwatch() {
    watch_.reset();
    item_.reset();
}

void Player::itemStatusChanged() {
    // The item's time starts when it becomes ready.
    anchor(0);
    scheduleEnd();
}

bool Player::running() const {
    return item_ && item_->status() == PlayerItemStatus::ReadyToPlay && rate_ > 0;
}

double Player::currentTime() const {
    if (!running()) return anchorTime_;
    double t = anchorTime_ + (playerUptime() - anchorUptime_) * rate_;
    return std::clamp(t, 0.0, std::max(item_->duration(), anchorTime_));
}

void Player::anchor(double itemTime) {
    anchorTime_ = itemTime;
    anchorUptime_ = playerUptime();
}

void Player::setRate(float rate) {
    rate = std::max(rate, 0.0f);
    // Fixed before rate_ changes, so past time counts at the old rate: 4 s at rate 1 followed by
    // rate 2 stays at 4, not 8.
    anchor(currentTime());
    rate_ = rate;
    scheduleEnd();
}

void Player::seekToTime(double seconds) {
    // An item that is not ready counts as zero long, so an early seek lands on 0.
    double duration =
        item_ && item_->status() == PlayerItemStatus::ReadyToPlay ? item_->duration() : 0;
    anchor(std::clamp(seconds, 0.0, duration));
    scheduleEnd();
}

void Player::scheduleEnd() {
    cancelEnd();
    // A zero-length item never ends: a caller looping on the notification would spin otherwise.
    if (!running() || item_->duration() <= 0 || anchorTime_ >= item_->duration()) return;
    // With a 10 s item, 4 s played and rate 2, the end is 3 s away.
    double delay = (item_->duration() - anchorTime_) / rate_;
    endTask_ = base::RunLoop::main().postDelayed(
        delay, base::bindWeak(weak_from_this(), &Player::reachedEnd));
}

void Player::cancelEnd() {
    if (endTask_) base::RunLoop::main().cancel(endTask_);
    endTask_ = 0;
}

void Player::reachedEnd() {
    endTask_ = 0;
    if (!item_) return;
    // Fixes the time at exactly the duration, however late the timer ran.
    anchor(item_->duration());
    if (actionAtItemEnd_ == PlayerActionAtItemEnd::Pause) rate_ = 0;
    auto item = item_;  // observers may replace the item or drop the player
    auto self = shared_from_this();
    item->postDidPlayToEnd();
}

}  // namespace media
