/*
 * Moves, ends or lets go of a registration held as a weak source and an id, where id 0 means that
 * nothing is held.
 */
#include "platform/base/Subscription.h"

#include <utility>

namespace base {

Subscription::Subscription(std::weak_ptr<Source> source, std::uint64_t id)
    : source_(std::move(source)), id_(id) {}

Subscription::Subscription(Subscription&& other) noexcept
    : source_(std::move(other.source_)), id_(std::exchange(other.id_, 0)) {}

Subscription& Subscription::operator=(Subscription&& other) noexcept {
    if (this == &other) return *this;
    // Ends the old registration before its source and id are overwritten, as nothing here could
    // cancel it afterwards.
    reset();
    source_ = std::move(other.source_);
    id_ = std::exchange(other.id_, 0);
    return *this;
}

void Subscription::reset() {
    // Cleared first: cancelling may destroy the function that holds this very subscription.
    auto source = std::exchange(source_, {}).lock();
    auto id = std::exchange(id_, 0);
    if (source && id) source->cancelSubscription(id);
}

void Subscription::release() {
    source_.reset();
    id_ = 0;
}

}  // namespace base
