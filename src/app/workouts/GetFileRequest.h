#pragma once

#include <memory>
#include <string>

#include "app/workouts/BaseRequest.h"
#include "platform/base/Subscription.h"

// One file from the content server into a path. The body streams into "<path>.download" and
// only a complete reply (2xx, as long as the server announced, no larger than kMaxFileBytes,
// taken by `acceptsFile`) within kDeadlineSeconds is moved onto the path, so the path never
// holds a partial or foreign file. Callbacks run on the main thread; after
// `clearDelegateAndCancel` none runs.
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
    // Whether the complete file at `path` is what was asked for.
    virtual bool acceptsFile(const std::string& /*path*/) const { return true; }

  private:
    void finished(bool transferOk, std::int64_t expectedLength);
    void deadlinePassed();

    std::string call_;
    std::string path_;
    bool cancelled_ = false;
    bool sent_ = false;
    bool failedForRoom_ = false;
    base::Subscription deadline_;
};
