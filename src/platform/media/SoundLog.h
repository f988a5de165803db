#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/ObserverList.h"
#include "platform/base/Subscription.h"
#include "platform/base/Time.h"

namespace media {

// One thing that sounded.
struct SoundLogEntry {
    enum class Kind { SystemSound, AudioFile };

    base::Time time;    // wall time on the shared clock (the manual clock in tests)
    double uptime = 0;  // clock uptime, for intervals
    Kind kind = Kind::SystemSound;
    std::string what;           // the sound id as text ("1104") or the file name ("smallSvist.m4a")
    std::uint32_t soundId = 0;  // system sounds only
    float volume = 1.0f;        // audio players' volume at the start; 1 for system sounds
};

// The shared record of everything the audio players and system sounds played, in order. Tests read
// it; a terminal front end prints it through an observer. Thread-safe; observers run on the
// thread that appended, outside the lock.
class SoundLog {
  public:
    using Observer = std::function<void(const SoundLogEntry&)>;

    static SoundLog& shared();

    // Stamps the entry with the shared clock's time when its uptime is 0.
    void append(SoundLogEntry entry);
    std::vector<SoundLogEntry> entries() const;
    std::vector<std::string> whats() const;  // just the `what` of each entry
    std::size_t count() const;
    void clear();

    // `fn` hears of every entry appended while the subscription lives.
    base::Subscription addObserver(Observer fn);

  private:
    mutable std::mutex mutex_;
    std::vector<SoundLogEntry> entries_;
    base::ObserverList<const SoundLogEntry&> observers_;
};

}  // namespace media
