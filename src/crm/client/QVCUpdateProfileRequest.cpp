#include "crm/client/QVCUpdateProfileRequest.h"

#include "crm/wire/proto/CRM_protocol.pb.h"

namespace api = com::nevoria::crm::server::core::api2;

QVCUpdateProfileRequest::QVCUpdateProfileRequest() {
    setAction(kAction);
}

void QVCUpdateProfileRequest::createPayloadParser() {
    setPayloadParser(std::make_unique<api::UpdateProfileRequest>());
}

api::UpdateProfileRequest& QVCUpdateProfileRequest::payload() {
    return *static_cast<api::UpdateProfileRequest*>(payloadParser());
}

void QVCUpdateProfileRequest::generateData() {
    auto& out = payload();
    if (user) out.set_allocated_user(user->message().release());
    if (platform) out.set_allocated_platform(platform->message().release());
    out.clear_operations();
    for (const auto& operation : operations) {
        // An operation the schema cannot carry (no attribute name, no set or add) would keep
        // the whole request, and every later one, from being sent: it is left out.
        auto m = operation.message();
        if (m && m->IsInitialized()) out.mutable_operations()->Add(std::move(*m));
    }
    QVCRequest::generateData();
}

base::Value QVCUpdateProfileRequest::logObject() const {
    base::Dictionary out;
    if (user) out["user"] = user->logObject();
    if (platform) out["platform"] = platform->logObject();
    if (!operations.empty()) {
        base::Array shown;
        for (const auto& operation : operations) shown.emplace_back(operation.logObject());
        out["operations"] = std::move(shown);
    }
    return out;
}
