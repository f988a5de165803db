#pragma once

#include <memory>

class RXMessage;

// Receives messages from the dispatcher. Both operations are optional: the defaults answer
// nothing and take nothing.
class RXMessagesListener {
  public:
    virtual ~RXMessagesListener() = default;
    // Turns a plain received envelope into the object that should be delivered, or nothing.
    virtual std::shared_ptr<RXMessage> specificMessageFromMessage(
        const std::shared_ptr<RXMessage>& message) {
        (void)message;
        return nullptr;
    }
    virtual void onReceivedMessage(const std::shared_ptr<RXMessage>& message) { (void)message; }
};
