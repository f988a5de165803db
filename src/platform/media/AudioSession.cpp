/*
 * Keeps one process-wide record of an audio category and an active flag, and drives no audio
 * device. A mutex guards both values, so they can be set and read from different threads.
 */
#include "platform/media/AudioSession.h"

#include <array>
#include <string_view>

#include "platform/base/Log.h"
#include "platform/base/SharedSlot.h"
#include "platform/media/MediaTypes.h"

namespace media {

namespace {
// The only categories setCategory accepts. As string views they compare by content, not by
// address.
constexpr std::array<std::string_view, 5> kCategories = {
    kAudioSessionCategoryAmbient, kAudioSessionCategorySoloAmbient, kAudioSessionCategoryPlayback,
    kAudioSessionCategoryRecord, kAudioSessionCategoryPlayAndRecord};
}  // namespace

AudioSession& AudioSession::sharedInstance() {
    // Leaking the slot keeps the session usable by code that still runs while static objects are
    // destroyed at exit.
    static auto* slot = new base::SharedSlot<AudioSession>;  // never destroyed
    return *slot->get();
}

base::Status AudioSession::setCategory(const std::string& category) {
    for (auto known : kCategories) {
        if (known == category) {
            std::lock_guard lock(mutex_);
            category_ = category;
            return {};
        }
    }
    // Reached only when no entry matched; category_ has not been touched.
    LOG_WARNING("audio session: unknown category {}", category);
    return base::Error::withDescription(kMediaErrorDomain, kMediaUnknownCategoryError,
                                        "Unknown audio session category.");
}

std::string AudioSession::category() const {
    std::lock_guard lock(mutex_);
    return category_;
}

base::Status AudioSession::setActive(bool active) {
    std::lock_guard lock(mutex_);
    active_ = active;
    return {};
}

bool AudioSession::isActive() const {
    std::lock_guard lock(mutex_);
    return active_;
}

}  // namespace media
