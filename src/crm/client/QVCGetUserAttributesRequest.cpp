/*
 * Pairs a request that names user attributes with the response that carries them, each working on
 * its own protobuf payload.
 */
#include "crm/client/QVCGetUserAttributesRequest.h"

#include "crm/wire/proto/CRM_protocol.pb.h"

namespace api = com::nevoria::crm::server::core::api2;

void QVCGetUserAttributesResponse::createPayloadParser() {
    setPayloadParser(std::make_unique<api::GetUserAttributesResponse>());
}

api::GetUserAttributesResponse& QVCGetUserAttributesResponse::payload() {
    // The cast is unchecked, so it relies on createPayloadParser() having installed this same
    // message type first.
    return *static_cast<api::GetUserAttributesResponse*>(payloadParser());
}

std::vector<QVCUserAttribute> QVCGetUserAttributesResponse::attributes() {
    std::vector<QVCUserAttribute> out;
    for (const auto& attribute : payload().attributes())
        out.push_back(QVCUserAttribute::attributeWithMessage(attribute));
    return out;
}

QVCGetUserAttributesRequest::QVCGetUserAttributesRequest() {
    setAction(kAction);
    setCompressed(true);
}

RXResponseClass QVCGetUserAttributesRequest::responseClass() const {
    return &rxResponseOfClass<QVCGetUserAttributesResponse>;
}

void QVCGetUserAttributesRequest::createPayloadParser() {
    setPayloadParser(std::make_unique<api::GetUserAttributesRequest>());
}

api::GetUserAttributesRequest& QVCGetUserAttributesRequest::payload() {
    return *static_cast<api::GetUserAttributesRequest*>(payloadParser());
}

void QVCGetUserAttributesRequest::generateData() {
    auto& out = payload();
    // Cleared first, so generating the data twice does not list the names twice. The names are in
    // place before the base class's step runs.
    out.clear_names();
    for (const auto& name : names) out.add_names(name);
    QVCRequest::generateData();
}
