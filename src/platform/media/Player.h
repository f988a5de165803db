#pragma once

#include <cstdint>
#include <memory>

#include "platform/media/PlayerItem.h"

namespace media {

enum class PlayerActionAtItemEnd { Pause, None };

// Plays one item on the shared clock: its time runs at `rate` while the item is ready, from the
// moment it became ready. At the item's duration it posts the item's end-of-play notification
// (through the main run loop's timers, so advance() on the manual clock reaches it exactly) and
// then pauses (Pause) or stays at the end with its rate (None). Nothing loops by itself: a caller
// that wants a loop seeks to zero on the notification. Main thread only.
class Player : public std::enable_shared_from_this<Player> {
  public:
    static std::shared_ptr<Player> playerWithPlayerItem(std::shared_ptr<PlayerItem> item);
    ~Player();

    std::shared_ptr<PlayerItem> currentItem() const { return item_; }
    void replaceCurrentItemWithPlayerItem(std::shared_ptr<PlayerItem> item);

    void play() { setRate(1.0f); }
    void pause() { setRate(0.0f); }
    float rate() const { return rate_; }
    void setRate(float rate);  // negative rates are taken as 0: no reverse play

    // Seconds into the item, following the clock; 0 until the item is ready.
    double currentTime() const;
    // Moves at once (clamped to 0...duration) and keeps the rate.
    void seekToTime(double seconds);

    PlayerActionAtItemEnd actionAtItemEnd() const { return actionAtItemEnd_; }
    void setActionAtItemEnd(PlayerActionAtItemEnd action) { actionAtItemEnd_ = action; }

  private:
    struct Key {};

  public:
    explicit Player(Key) {}

  private:
    void watch(std::shared_ptr<PlayerItem> item);
    void unwatch();
    void itemStatusChanged();
    bool running() const;
    void anchor(double itemTime);
    void scheduleEnd();
    void cancelEnd();
    void reachedEnd();

    std::shared_ptr<PlayerItem> item_;
    base::Subscription watch_;
    PlayerActionAtItemEnd actionAtItemEnd_ = PlayerActionAtItemEnd::Pause;
    float rate_ = 0;
    double anchorTime_ = 0;    // item time at anchorUptime_
    double anchorUptime_ = 0;  // clock uptime when the time was last fixed
    std::uint64_t endTask_ = 0;
};

}  // namespace media
