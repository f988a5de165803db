#pragma once

#include <memory>
#include <string>

#include "app/workouts/BaseRequest.h"

// One file from the content server into a path. The body streams into "<path>.download" and
// only a complete reply (2xx, as long as the server announced) is moved onto the path, so the
// path never holds a partial file. Callbacks run on the main thread; after
// `clearDelegateAndCancel` none runs.
class GetFileRequest : public BaseRequest, public std::enable_shared_from_this<GetFileRequest> {
  public:
    static constexpr double kTimeoutSeconds = 30;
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

    // Starts the transfer now.
    void send();
    // Cancels the transfer and deletes what arrived; nothing is reported afterwards.
    void clearDelegateAndCancel();
    bool isCancelled() const { return cancelled_; }

  protected:
    virtual void onDone() {}
    virtual void onFailed() {}
    // Fraction received, 0...1, or kIndeterminateProgress.
    virtual void onProgress(float /*fraction*/) {}

  private:
    void finished(bool transferOk, std::int64_t expectedLength);

    std::string call_;
    std::string path_;
    bool cancelled_ = false;
    bool sent_ = false;
};
