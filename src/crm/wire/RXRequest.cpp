/*
 * Turns a received envelope into this request's response object and hands it to the callback.
 */
#include "crm/wire/RXRequest.h"

#include "crm/wire/RXResponse.h"
#include "platform/base/WeakCallback.h"

RXResponseClass RXRequest::responseClass() const {
    return &rxResponseOfClass<RXResponse>;
}

std::shared_ptr<RXMessage> RXRequest::specificMessageFromMessage(
    const std::shared_ptr<RXMessage>& message) {
    if (!message) return nullptr;
    // An override may return a null maker; a plain RXResponse is made then.
    RXResponseClass make = responseClass();
    std::shared_ptr<RXResponse> response = make ? make() : RXMessage::message<RXResponse>();
    response->initFromMessage(*message);
    response->setRequest(base::sharedFrom(this));
    return response;
}

void RXRequest::onReceivedMessage(const std::shared_ptr<RXMessage>& message) {
    // Emptied before the call, so a callback that sets a new one on this request does not have it
    // wiped afterwards.
    Callback callback = std::move(callback_);
    callback_ = nullptr;
    if (!callback) return;
    auto response = std::dynamic_pointer_cast<RXResponse>(message);
    if (!response) {
        // A plain envelope: wrap it as this request's response so the caller's contract holds.
        response = std::dynamic_pointer_cast<RXResponse>(specificMessageFromMessage(message));
    }
    // A null message still runs the callback, with a null response.
    callback(response);
}

std::string RXRequest::description() const {
    return "Request [" + RXMessage::description() + "]";
}
