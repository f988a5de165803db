/*
 * Builds a text from the response and its request's action name, "(null)" without one.
 */
#include "crm/wire/RXResponse.h"

#include "crm/wire/RXRequest.h"

std::string RXResponse::description() const {
    std::string requestName = request_ ? request_->actionName().value_or("(null)") : "(null)";
    return "Response [" + RXMessage::description() + "] for [" + requestName + "]";
}
