/*
 * Keeps messages in arrival order and drops null ones on entry, so the correlation id lookup can
 * dereference each entry unchecked.
 */
#include "crm/wire/RXMessagesQueue.h"

#include <algorithm>

#include "crm/wire/RXMessage.h"

void RXMessagesQueue::queueMessage(std::shared_ptr<RXMessage> message) {
    if (message) queue_.push_back(std::move(message));
}

std::shared_ptr<RXMessage> RXMessagesQueue::dequeueMessage() {
    if (queue_.empty()) return nullptr;
    auto message = std::move(queue_.front());
    queue_.pop_front();
    return message;
}

// Compares pointers, not contents: an equal message held in another object stays queued.
void RXMessagesQueue::removeMessage(const std::shared_ptr<RXMessage>& message) {
    queue_.erase(std::remove(queue_.begin(), queue_.end(), message), queue_.end());
}

bool RXMessagesQueue::containsCorrelationId(std::uint32_t cid) const {
    return std::any_of(queue_.begin(), queue_.end(), [cid](const auto& m) {
        return m->hasCorrelationId() && m->correlationId() == cid;
    });
}
