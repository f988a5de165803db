/*
 * Keeps one shared list of played sounds under a mutex and tells observers of each new one;
 * readers get copies, so they hold no lock while using them.
 */
#include "platform/media/SoundLog.h"

#include <memory>

#include "platform/base/Clock.h"
#include "platform/base/SharedSlot.h"

namespace media {

SoundLog& SoundLog::shared() {
    // The slot is never destroyed: sounds may play during exit.
    static auto* slot = new base::SharedSlot<SoundLog>;
    return *slot->get();
}

void SoundLog::append(SoundLogEntry entry) {
    // An uptime of 0 means not yet stamped; time and uptime are then both set from the same clock.
    if (entry.uptime == 0) {
        auto clock = base::Clock::current();
        entry.time = clock->now();
        entry.uptime = clock->uptime();
    }
    {
        std::lock_guard lock(mutex_);
        entries_.push_back(entry);
    }
    // Runs after the lock is released, so an observer may itself call entries() or count() without
    // deadlock.
    observers_.notify(entry);
}

std::vector<SoundLogEntry> SoundLog::entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

std::vector<std::string> SoundLog::whats() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const auto& e : entries_) out.push_back(e.what);
    return out;
}

std::size_t SoundLog::count() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

void SoundLog::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

base::Subscription SoundLog::addObserver(Observer fn) {
    return observers_.add(std::move(fn));
}

}  // namespace media
