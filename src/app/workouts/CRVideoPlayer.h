#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Error.h"
#include "platform/base/Subscription.h"
#include "platform/media/MediaTypes.h"

namespace media {
class Player;
class PlayerItem;
class PlayerLayer;
}  // namespace media

// What the video player tells its owner. Only the ready report is required.
class CRVideoPlayerDelegate {
  public:
    virtual ~CRVideoPlayerDelegate() = default;
    virtual void crVideoPlayerReady(const std::shared_ptr<media::PlayerLayer>& layer) = 0;
    virtual void crVideoPlayerItemBegin() {}
    virtual void crVideoPlayerItemFinished(bool /*multipleItems*/) {}
    // A one-time video reached its end; only owners that answer it are told (and only then does
    // the player stop counting itself as playing).
    virtual bool respondsToCrVideoPlayerFinished() const { return false; }
    virtual void crVideoPlayerFinished() {}
    // The file cannot be played (missing, unreadable, no picture), or playback broke off.
    virtual void crVideoPlayerFailed(const base::Error& /*error*/) {}
};

// Plays one exercise video from the device in a player layer, once or over and over, and reports
// readiness, starts, loops and the end. Main thread only.
class CRVideoPlayer : public std::enable_shared_from_this<CRVideoPlayer> {
  public:
    // A repeating file gets the range 0-0, a one-time file -1 - -1.
    static std::shared_ptr<CRVideoPlayer> initWithFile(
        const std::string& path, std::weak_ptr<CRVideoPlayerDelegate> delegate, bool bRepeatable);
    static std::shared_ptr<CRVideoPlayer> initWithFiles(
        const std::vector<std::string>& files, std::weak_ptr<CRVideoPlayerDelegate> delegate,
        std::int64_t cycleBeginIndex, std::int64_t cycleEndIndex);
    ~CRVideoPlayer();

    void reloadWithFile(const std::string& path, bool bRepeatable);
    void reloadWithFiles(const std::vector<std::string>& files, std::int64_t cycleBeginIndex,
                         std::int64_t cycleEndIndex);

    void pause();
    void resume();
    bool isPaused() const { return bPaused_; }
    bool isPlaying() const { return bPlaying_; }

    media::Rect frame() const { return frame_; }
    void setFrame(const media::Rect& frame);

    const std::shared_ptr<media::PlayerLayer>& layer() const { return layer_; }
    const std::shared_ptr<media::Player>& player() const { return player_; }
    std::string currentFile() const;
    media::Size videoSizeFitToSize(media::Size size) const;

    void releasePlayer();

    std::weak_ptr<CRVideoPlayerDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<CRVideoPlayerDelegate> d) { delegate_ = std::move(d); }

    // The fit on its own: the largest size of the video's shape inside `target`.
    static media::Size fit(media::Size video, media::Size target);

  private:
    struct Key {};

  public:
    explicit CRVideoPlayer(Key) {}

  private:
    void build(const std::vector<std::string>& files, std::int64_t begin, std::int64_t end);
    void statusChanged();
    void subscribe();
    void unsubscribe();
    void playedToEnd();
    void failed(const base::Error& error);
    void resize();
    bool repeating() const;

    std::weak_ptr<CRVideoPlayerDelegate> delegate_;
    std::vector<std::string> files_;
    std::uint64_t currentItemIndex_ = 0;
    std::int64_t cycleBeginIndex_ = -1;
    std::int64_t cycleEndIndex_ = -1;
    std::shared_ptr<media::PlayerItem> cycleBeginItem_, cycleEndItem_, currentItem_;
    base::Subscription statusWatch_;
    std::shared_ptr<media::Player> player_;
    std::shared_ptr<media::PlayerLayer> layer_;
    media::Rect frame_;
    bool bPlaying_ = false;
    bool bPaused_ = false;
    bool failureReported_ = false;
    std::vector<base::Subscription> itemObservers_;
};
