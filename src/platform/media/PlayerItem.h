#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Error.h"
#include "platform/base/ObserverList.h"
#include "platform/base/Subscription.h"
#include "platform/media/MediaTypes.h"

namespace media {

// Posted by an item (the item's address as the notification's object, the item itself under
// "item" in the user info) when its player reached the end, and when it cannot play (a file that
// is missing, unreadable or holds no video; the error under
// kPlayerItemFailedToPlayToEndTimeErrorKey).
constexpr const char* kPlayerItemDidPlayToEndTimeNotification =
    "AVPlayerItemDidPlayToEndTimeNotification";
constexpr const char* kPlayerItemFailedToPlayToEndTimeNotification =
    "AVPlayerItemFailedToPlayToEndTimeNotification";
constexpr const char* kPlayerItemFailedToPlayToEndTimeErrorKey =
    "AVPlayerItemFailedToPlayToEndTimeErrorKey";
constexpr const char* kPlayerItemKey = "item";

enum class PlayerItemStatus { Unknown, ReadyToPlay, Failed };

// A video file to play. Created Unknown; the file is probed (on a background queue, or on the
// main loop when loadsOnMainLoop is set) and the status turns ReadyToPlay or Failed on the main
// run loop, never inside create(). Main thread only, apart from the probe.
class PlayerItem : public std::enable_shared_from_this<PlayerItem> {
  public:
    using StatusObserver = std::function<void(PlayerItem&)>;

    static std::shared_ptr<PlayerItem> playerItemWithPath(const std::string& path);
    ~PlayerItem();

    const std::string& path() const { return path_; }
    PlayerItemStatus status() const { return status_; }
    const std::optional<base::Error>& error() const { return error_; }
    double duration() const { return info_.duration; }                // 0 until ready
    Size presentationSize() const { return info_.presentationSize; }  // zero until ready

    // The status watch: `fn` runs on every status change, for as long as the subscription lives;
    // with `initial` it also runs once now.
    base::Subscription observeStatus(StatusObserver fn, bool initial = false);

    // Tests on the manual clock: probe inside a main-loop task, so runPending() or advance()
    // settles the status without waiting for another thread. Off by default.
    static void setLoadsOnMainLoop(bool onMainLoop);
    static bool loadsOnMainLoop();

    // Used by the player: posts the end-of-play notification for this item.
    void postDidPlayToEnd();

  private:
    struct Key {};

  public:
    PlayerItem(Key, std::string path);

  private:
    void startLoading();
    void finishLoading(const base::Result<MediaInfo>& result);
    void setStatus(PlayerItemStatus status);

    std::string path_;
    PlayerItemStatus status_ = PlayerItemStatus::Unknown;
    std::optional<base::Error> error_;
    MediaInfo info_;
    base::ObserverList<PlayerItem&> observers_;
};

}  // namespace media
