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
    if (entry.uptime == 0) {
        auto clock = base::Clock::current();
        entry.time = clock->now();
        entry.uptime = clock->uptime();
    }
    std::vector<std::shared_ptr<Observer>> observers;
    {
        std::lock_guard lock(mutex_);
        entries_.push_back(entry);
        for (const auto& [id, fn] : observers_) observers.push_back(fn);
    }
    for (const auto& fn : observers) (*fn)(entry);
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

SoundLog::ObserverId SoundLog::addObserver(Observer fn) {
    std::lock_guard lock(mutex_);
    ObserverId id = nextId_++;
    observers_.emplace_back(id, std::make_shared<Observer>(std::move(fn)));
    return id;
}

void SoundLog::removeObserver(ObserverId id) {
    std::lock_guard lock(mutex_);
    std::erase_if(observers_, [id](const auto& o) { return o.first == id; });
}

}  // namespace media
