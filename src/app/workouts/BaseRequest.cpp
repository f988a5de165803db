/*
 * Judges a server reply by its success flag and cancels the held operation.
 */
#include "app/workouts/BaseRequest.h"

#include "platform/net/HttpClient.h"

bool BaseRequest::parseForErrors(const base::Value& reply) {
    if (!reply.isDictionary()) return true;
    const base::Value* success = reply.find("success");
    // A missing or non-numeric flag passes, as does a reply that is no dictionary.
    if (success && success->isNumber() && !success->boolValue(true)) {
        const base::Value* message = reply.find("message");
        message_ = message ? message->stringValue() : std::string();
        return false;
    }
    return true;
}

void BaseRequest::cancelRequest() {
    if (request_) request_->cancel();
    request_.reset();
}
