#include "crm/client/QVCGetUserOffersRequest.h"

#include "crm/wire/proto/CRM_protocol.pb.h"

namespace api = com::nevoria::crm::server::core::api2;

void QVCGetUserOffersResponse::createPayloadParser() {
    setPayloadParser(std::make_unique<api::GetUserOffersResponse>());
}

api::GetUserOffersResponse& QVCGetUserOffersResponse::payload() {
    return *static_cast<api::GetUserOffersResponse*>(payloadParser());
}

std::optional<std::vector<QVCSettingPtr>> QVCGetUserOffersResponse::settings() {
    const auto& all = payload().settings();
    if (all.empty()) return std::nullopt;
    std::vector<QVCSettingPtr> out;
    out.reserve(std::size_t(all.size()));
    for (const auto& setting : all) out.push_back(QVCSetting::settingWithMessage(setting));
    return out;
}

QVCGetUserOffersRequest::QVCGetUserOffersRequest() {
    setAction(kAction);
    setCompressed(true);
}

RXResponseClass QVCGetUserOffersRequest::responseClass() const {
    return &rxResponseOfClass<QVCGetUserOffersResponse>;
}

void QVCGetUserOffersRequest::createPayloadParser() {
    setPayloadParser(std::make_unique<api::GetUserOffersRequest>());
}

api::GetUserOffersRequest& QVCGetUserOffersRequest::payload() {
    return *static_cast<api::GetUserOffersRequest*>(payloadParser());
}

void QVCGetUserOffersRequest::generateData() {
    auto& out = payload();
    out.clear_params();
    for (const auto& pair : params) {
        if (auto m = pair.message()) out.mutable_params()->Add(std::move(*m));
    }
    out.clear_types();
    for (const auto& type : types) out.add_types(type);
    QVCRequest::generateData();
}
