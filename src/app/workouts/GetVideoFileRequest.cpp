/*
 * Fetches one mp4 for a video id and hands the outcome to a weakly held delegate. The URL is fixed
 * in the constructor; the base class runs the transfer and calls the overrides here, which do
 * nothing once the delegate is gone.
 */
#include "app/workouts/GetVideoFileRequest.h"

#include "app/workouts/ContentConfiguration.h"
#include "platform/base/WeakCallback.h"

GetVideoFileRequest::GetVideoFileRequest(std::weak_ptr<GetVideoFileRequestDelegate> delegate,
                                         std::uint64_t videoId, std::string downloadFilePath)
    : GetFileRequest(ContentConfiguration::contentBaseURL() + serverPath(videoId),
                     std::move(downloadFilePath)),
      delegate_(std::move(delegate)) {}

std::shared_ptr<GetVideoFileRequest> GetVideoFileRequest::create(
    std::weak_ptr<GetVideoFileRequestDelegate> delegate, std::uint64_t videoId,
    std::string downloadFilePath) {
    return std::make_shared<GetVideoFileRequest>(std::move(delegate), videoId,
                                                 std::move(downloadFilePath));
}

// Takes no language code: id 7 gives "/corvana/video/video_7.mp4".
std::string GetVideoFileRequest::serverPath(std::uint64_t videoId) {
    return "/corvana/video/video_" + std::to_string(videoId) + ".mp4";
}

// Relies on shared ownership, which `create` sets up, so the delegate can keep the request it is
// handed.
std::shared_ptr<GetVideoFileRequest> GetVideoFileRequest::self() {
    return base::sharedFrom(this);
}

void GetVideoFileRequest::onDone() {
    if (auto d = delegate_.lock()) d->getVideoFileRequestDone(self());
}

void GetVideoFileRequest::onFailed() {
    if (auto d = delegate_.lock()) d->getVideoFileRequestFailed(self());
}

void GetVideoFileRequest::onProgress(float fraction) {
    if (auto d = delegate_.lock()) d->getVideoFileRequestProgress(fraction);
}

// With this kind the base class wants a video track; a file with audio alone ends in `onFailed`.
std::optional<GetFileRequest::MediaKind> GetVideoFileRequest::expectedMedia() const {
    return MediaKind::Video;
}
