#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/workouts/GetFileRequest.h"

class GetVideoFileRequest;

// What a video request reports, on the main thread.
class GetVideoFileRequestDelegate {
  public:
    virtual ~GetVideoFileRequestDelegate() = default;
    // The file is complete at its path. `request` is empty when no transfer was needed.
    virtual void getVideoFileRequestDone(const std::shared_ptr<GetVideoFileRequest>& request) = 0;
    virtual void getVideoFileRequestFailed(const std::shared_ptr<GetVideoFileRequest>& request) = 0;
    // Fraction received, or GetFileRequest::kIndeterminateProgress.
    virtual void getVideoFileRequestProgress(float /*fraction*/) {}
};

// An exercise's video:
// <content URL>/corvana/video/video_<id>.mp4.
class GetVideoFileRequest : public GetFileRequest {
  public:
    static constexpr const char* kPathFormat = "/corvana/video/video_%d.mp4";

    GetVideoFileRequest(std::weak_ptr<GetVideoFileRequestDelegate> delegate, std::uint64_t videoId,
                        std::string downloadFilePath);
    static std::shared_ptr<GetVideoFileRequest> create(
        std::weak_ptr<GetVideoFileRequestDelegate> delegate, std::uint64_t videoId,
        std::string downloadFilePath);

    // "/corvana/video/video_<id>.mp4".
    static std::string serverPath(std::uint64_t videoId);

  protected:
    void onDone() override;
    void onFailed() override;
    void onProgress(float fraction) override;
    std::optional<MediaKind> expectedMedia() const override;

  private:
    std::shared_ptr<GetVideoFileRequest> self();
    std::weak_ptr<GetVideoFileRequestDelegate> delegate_;
};
