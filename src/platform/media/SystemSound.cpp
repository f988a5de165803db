/*
 * Turns a play into a SoundLog entry, leaving its uptime at 0 so that append() stamps the time.
 */
#include "platform/media/SystemSound.h"

#include <string>

#include "platform/media/SoundLog.h"

namespace media {

void SystemSound::play(SystemSoundID id) {
    SoundLogEntry entry;
    entry.kind = SoundLogEntry::Kind::SystemSound;
    entry.what = std::to_string(id);
    entry.soundId = id;
    SoundLog::shared().append(std::move(entry));
}

}  // namespace media
