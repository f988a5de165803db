#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/workouts/BaseRequest.h"
#include "platform/base/Error.h"
#include "platform/base/Subscription.h"
#include "platform/media/MediaTypes.h"

// One file from the content server into a path. The body streams into "<path>.download" and
// only a complete reply (2xx, as long as the server announced, no larger than kMaxFileBytes,
// of the media `expectedMedia` names, probed off the main thread) within kDeadlineSeconds is
// moved onto the path, so the path never holds a partial or foreign file. Callbacks run on the main
// thread; after `clearDelegateAndCancel` none runs.
class GetFileRequest : public BaseRequest, public std::enable_shared_from_this<GetFileRequest> {
  public:
    static constexpr double kTimeoutSeconds = 30;    // without progress
    static constexpr double kDeadlineSeconds = 180;  // for the whole file
    static constexpr std::uint64_t kMaxFileBytes = 64ull * 1024 * 1024;
    static constexpr const char* kPartialSuffix = ".download";
    // What `onProgress` gets while the server has not said how long the file is.
    static constexpr float kIndeterminateProgress = -1.0f;

    GetFileRequest(std::string call, std::string downloadFilePath);
    ~GetFileRequest() override;

    const std::string& call() const { return call_; }
    const std::string& downloadFilePath() const { return path_; }
    // Where the body goes while it arrives.
    std::string partialFilePath() const { return path_ + kPartialSuffix; }
    static std::string partialFilePathFor(const std::string& path) { return path + kPartialSuffix; }

    enum class MediaKind { Sound, Video };
    // Whether `path` holds media of that kind, as the player reads it.
    static bool isPlayable(const std::string& path, MediaKind kind);
    static bool isPlayable(const base::Result<media::MediaInfo>& probed, MediaKind kind);

    // Starts the transfer now.
    void send();
    // Cancels the transfer and deletes what arrived; nothing is reported afterwards.
    void clearDelegateAndCancel();
    bool isCancelled() const { return cancelled_; }
    // Whether it failed as the disk had no room for the file: asking again does not help.
    bool failedForRoom() const { return failedForRoom_; }

  protected:
    virtual void onDone() {}
    virtual void onFailed() {}
    // Fraction received, 0...1, or kIndeterminateProgress.
    virtual void onProgress(float /*fraction*/) {}
    // The media the complete file must hold; none takes any file.
    virtual std::optional<MediaKind> expectedMedia() const { return std::nullopt; }

  private:
    void finished(bool transferOk, std::int64_t expectedLength);
    void concluded(bool ok, bool transferOk);
    void deadlinePassed();

    std::string call_;
    std::string path_;
    bool cancelled_ = false;
    bool sent_ = false;
    bool checking_ = false;  // the complete file is being probed
    bool failedForRoom_ = false;
    base::Subscription deadline_;
};
