/*
 * Fills the login message from whichever members are set and reads the session id out of the
 * reply. The base class's generateData runs last, once the message is complete.
 */
#include "crm/client/QVCLoginRequest.h"

#include "crm/wire/proto/CRM_protocol.pb.h"

namespace api = com::nevoria::crm::server::core::api2;

void QVCLoginResponse::createPayloadParser() {
    setPayloadParser(std::make_unique<api::LoginResponse>());
}

api::LoginResponse& QVCLoginResponse::payload() {
    return *static_cast<api::LoginResponse*>(payloadParser());
}

std::optional<std::string> QVCLoginResponse::sessionId() const {
    // payload() is not const, hence the cast. An unset protobuf string reads as "", so the
    // optional holds a value even then; test the text, not has_value().
    return const_cast<QVCLoginResponse*>(this)->payload().session_id();
}

QVCLoginRequest::QVCLoginRequest() {
    setAction(kAction);
}

RXResponseClass QVCLoginRequest::responseClass() const {
    return &rxResponseOfClass<QVCLoginResponse>;
}

void QVCLoginRequest::createPayloadParser() {
    setPayloadParser(std::make_unique<api::LoginRequest>());
}

api::LoginRequest& QVCLoginRequest::payload() {
    return *static_cast<api::LoginRequest*>(payloadParser());
}

void QVCLoginRequest::generateData() {
    auto& out = payload();
    if (login) out.set_login(*login);
    if (loginMode) out.set_login_mode(*loginMode);
    if (appId) out.set_app_id(*appId);
    // release() gives up the platform message and set_allocated_platform takes ownership of it, so
    // it is freed once, with the login message.
    if (platform) out.set_allocated_platform(platform->message().release());
    QVCRequest::generateData();
}

base::Value QVCLoginRequest::logObject() const {
    base::Dictionary out;
    if (appId) out["app_id"] = *appId;
    if (login) out["login"] = *login;
    if (loginMode) out["login_mode"] = *loginMode;
    if (platform) out["platform"] = platform->logObject();
    return out;
}
