/*
 * Keeps one process-wide table of the work in progress, with a start time under each id.
 * Constructing an object enters a row, and destroying the one that holds the id removes it. One
 * mutex guards both the table and the id counter, which lets threads start, end and count work
 * side by side.
 */
#include "platform/base/WorkInFlight.h"

#include <chrono>
#include <map>
#include <mutex>

namespace base {

namespace {

using InFlightClock = std::chrono::steady_clock;

// Lives as long as the process: work on other threads may end after any reset.
struct InFlightRegistry {
    std::mutex mutex;
    std::map<std::uint64_t, InFlightClock::time_point> started;
    // Starts at 1 because id 0 marks a moved-from object, whose destructor then erases nothing.
    std::uint64_t nextId = 1;
};

InFlightRegistry& inFlightRegistry() {
    static auto* registry = new InFlightRegistry();
    return *registry;
}

}  // namespace

WorkInFlight::WorkInFlight() {
    auto& r = inFlightRegistry();
    std::lock_guard lock(r.mutex);
    id_ = r.nextId++;
    r.started.emplace(id_, InFlightClock::now());
}

WorkInFlight::~WorkInFlight() {
    if (id_ == 0) return;
    auto& r = inFlightRegistry();
    std::lock_guard lock(r.mutex);
    r.started.erase(id_);
}

WorkInFlight::WorkInFlight(WorkInFlight&& other) noexcept : id_(other.id_) {
    other.id_ = 0;
}

WorkInFlight& WorkInFlight::operator=(WorkInFlight&& other) noexcept {
    if (this != &other) {
        // Ends the piece held so far: `dropped` takes its id and erases the row when the block
        // closes.
        WorkInFlight dropped(std::move(*this));
        id_ = other.id_;
        other.id_ = 0;
    }
    return *this;
}

std::size_t WorkInFlight::countStartedWithin(double seconds) {
    // With 5 seconds, work begun 3 seconds ago counts and work begun 6 seconds ago does not.
    auto since = InFlightClock::now() - std::chrono::duration_cast<InFlightClock::duration>(
                                            std::chrono::duration<double>(seconds));
    auto& r = inFlightRegistry();
    std::lock_guard lock(r.mutex);
    std::size_t n = 0;
    for (const auto& [id, start] : r.started)
        if (start > since) ++n;
    return n;
}

std::size_t WorkInFlight::count() {
    auto& r = inFlightRegistry();
    std::lock_guard lock(r.mutex);
    return r.started.size();
}

}  // namespace base
