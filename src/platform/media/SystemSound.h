#pragma once

#include <cstdint>

namespace media {

using SystemSoundID = std::uint32_t;

// The device's short system sounds ("tock" 1104 and the like). Nothing is heard here: each play
// is written to the SoundLog with the clock time.
class SystemSound {
  public:
    static constexpr SystemSoundID kKeyPressClick = 1104;

    static void play(SystemSoundID id);
};

}  // namespace media
