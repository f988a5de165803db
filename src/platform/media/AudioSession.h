#pragma once

#include <mutex>
#include <string>

#include "platform/base/Error.h"
#include "platform/media/MediaTypes.h"

namespace media {

constexpr const char* kAudioSessionCategoryAmbient = "AVAudioSessionCategoryAmbient";
constexpr const char* kAudioSessionCategorySoloAmbient = "AVAudioSessionCategorySoloAmbient";
constexpr const char* kAudioSessionCategoryPlayback = "AVAudioSessionCategoryPlayback";
constexpr const char* kAudioSessionCategoryRecord = "AVAudioSessionCategoryRecord";
constexpr const char* kAudioSessionCategoryPlayAndRecord = "AVAudioSessionCategoryPlayAndRecord";

// The application's shared audio session: only its category and active flag are kept.
// Solo ambient until set. An unknown category is refused and the old one stays.
class AudioSession {
  public:
    static AudioSession& sharedInstance();

    base::Status setCategory(const std::string& category);
    std::string category() const;
    base::Status setActive(bool active);
    bool isActive() const;

  private:
    mutable std::mutex mutex_;
    std::string category_ = kAudioSessionCategorySoloAmbient;
    bool active_ = false;
};

}  // namespace media
