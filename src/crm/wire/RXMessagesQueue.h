#pragma once

#include <cstdint>
#include <deque>
#include <memory>

class RXMessage;

// First-in, first-out queue of messages.
class RXMessagesQueue {
  public:
    void queueMessage(std::shared_ptr<RXMessage> message);          // null is ignored
    std::shared_ptr<RXMessage> dequeueMessage();                    // null when empty
    void removeMessage(const std::shared_ptr<RXMessage>& message);  // every entry of it
    const std::deque<std::shared_ptr<RXMessage>>& queue() const { return queue_; }
    bool containsCorrelationId(std::uint32_t cid) const;
    bool isEmpty() const { return queue_.empty(); }
    std::size_t size() const { return queue_.size(); }
    void clear() { queue_.clear(); }

  private:
    std::deque<std::shared_ptr<RXMessage>> queue_;
};
