#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/workouts/GetFileRequest.h"

class GetSoundFileRequest;

// What a sound request reports, on the main thread.
class GetSoundFileRequestDelegate {
  public:
    virtual ~GetSoundFileRequestDelegate() = default;
    // The file is complete at its path. `request` is empty when no transfer was needed.
    virtual void getSoundFileRequestDone(const std::shared_ptr<GetSoundFileRequest>& request) = 0;
    virtual void getSoundFileRequestFailed(const std::shared_ptr<GetSoundFileRequest>& request) = 0;
    // Fraction received, or GetFileRequest::kIndeterminateProgress.
    virtual void getSoundFileRequestProgress(float /*fraction*/) {}
};

// An exercise's voice sound in the current language:
// <content URL>/corvana/sound/<language code>/sound_<id>.mp3.
class GetSoundFileRequest : public GetFileRequest {
  public:
    static constexpr const char* kPathFormat = "/corvana/sound/%@/sound_%d.mp3";

    // The language code is taken now.
    GetSoundFileRequest(std::weak_ptr<GetSoundFileRequestDelegate> delegate, std::uint64_t soundId,
                        std::string downloadFilePath);
    static std::shared_ptr<GetSoundFileRequest> create(
        std::weak_ptr<GetSoundFileRequestDelegate> delegate, std::uint64_t soundId,
        std::string downloadFilePath);

    // "/corvana/sound/<code>/sound_<id>.mp3".
    static std::string serverPath(const std::string& languageCode, std::uint64_t soundId);

  protected:
    void onDone() override;
    void onFailed() override;
    void onProgress(float fraction) override;
    std::optional<MediaKind> expectedMedia() const override;

  private:
    std::shared_ptr<GetSoundFileRequest> self();
    std::weak_ptr<GetSoundFileRequestDelegate> delegate_;
};
