/*
 * Fetches one mp3 for a sound id and hands the outcome to a weakly held delegate. The constructor
 * builds the full URL and the base class does the transfer, calling back into the overrides here.
 * A delegate that has gone away is skipped, and the download still runs to its end.
 */
#include "app/workouts/GetSoundFileRequest.h"

#include "app/core/Model.h"
#include "app/workouts/ContentConfiguration.h"
#include "platform/base/WeakCallback.h"

GetSoundFileRequest::GetSoundFileRequest(std::weak_ptr<GetSoundFileRequestDelegate> delegate,
                                         std::uint64_t soundId, std::string downloadFilePath)
    : GetFileRequest(ContentConfiguration::contentBaseURL() +
                         serverPath(Model::instance()->localizatedDownloadedLink(), soundId),
                     std::move(downloadFilePath)),
      delegate_(std::move(delegate)) {}

std::shared_ptr<GetSoundFileRequest> GetSoundFileRequest::create(
    std::weak_ptr<GetSoundFileRequestDelegate> delegate, std::uint64_t soundId,
    std::string downloadFilePath) {
    return std::make_shared<GetSoundFileRequest>(std::move(delegate), soundId,
                                                 std::move(downloadFilePath));
}

// `serverPath("en", 12)` gives "/corvana/sound/en/sound_12.mp3".
std::string GetSoundFileRequest::serverPath(const std::string& languageCode,
                                            std::uint64_t soundId) {
    return "/corvana/sound/" + languageCode + "/sound_" + std::to_string(soundId) + ".mp3";
}

// Needs an object owned by a `shared_ptr`, as `create` makes it; one built on the stack has no
// owner to share.
std::shared_ptr<GetSoundFileRequest> GetSoundFileRequest::self() {
    return base::sharedFrom(this);
}

void GetSoundFileRequest::onDone() {
    if (auto d = delegate_.lock()) d->getSoundFileRequestDone(self());
}

void GetSoundFileRequest::onFailed() {
    if (auto d = delegate_.lock()) d->getSoundFileRequestFailed(self());
}

void GetSoundFileRequest::onProgress(float fraction) {
    if (auto d = delegate_.lock()) d->getSoundFileRequestProgress(fraction);
}

// Makes the base class refuse a complete download in which the probe finds no audio.
std::optional<GetFileRequest::MediaKind> GetSoundFileRequest::expectedMedia() const {
    return MediaKind::Sound;
}
