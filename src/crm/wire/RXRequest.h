#pragma once

#include <functional>
#include <memory>

#include "crm/wire/RXMessage.h"
#include "crm/wire/RXMessagesListener.h"

class RXResponse;

// Makes an empty response of some response class (the "response class" of a request).
using RXResponseClass = std::shared_ptr<RXResponse> (*)();
template <class T>
std::shared_ptr<RXResponse> rxResponseOfClass() {
    return RXMessage::message<T>();
}

// A message that waits for a reply and hands it, as an object of its response class, to its
// callback exactly once.
class RXRequest : public RXMessage, public RXMessagesListener {
  public:
    using Callback = std::function<void(const std::shared_ptr<RXResponse>&)>;

    template <class T = RXRequest>
    static std::shared_ptr<T> request() {
        return RXMessage::message<T>();
    }

    // The callback keeps what it captured alive until it has run; nothing clears it.
    void setCallback(Callback callback) { callback_ = std::move(callback); }
    // The target is kept alive until its member has been called.
    template <class Obj>
    void setCallback(void (Obj::*selector)(const std::shared_ptr<RXResponse>&),
                     std::shared_ptr<Obj> object) {
        if (!selector || !object) {
            callback_ = nullptr;
            return;
        }
        callback_ = [selector, object](const std::shared_ptr<RXResponse>& r) {
            ((*object).*selector)(r);
        };
    }
    bool hasCallback() const { return bool(callback_); }

    // The class of the response this request expects; RXResponse unless overridden.
    virtual RXResponseClass responseClass() const;

    // A new response of responseClass() with a copy of the received envelope, bound to this
    // request.
    std::shared_ptr<RXMessage> specificMessageFromMessage(
        const std::shared_ptr<RXMessage>& message) override;
    // Runs the callback with the response, then clears it.
    void onReceivedMessage(const std::shared_ptr<RXMessage>& message) override;

    std::string description() const override;

  private:
    Callback callback_;
};
