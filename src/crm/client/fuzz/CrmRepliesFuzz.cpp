// libFuzzer target: the CRM server's typed replies as the client reads them from an envelope
// (its payload inflated when marked compressed): sign-up (customer and session id), login
// (session id) and user attributes (each attribute's value, and back into a message). Run by
// scripts/fuzz; its corpus is replayed by ctest.
#include <cstddef>
#include <cstdint>

#include "crm/client/QVCGetUserAttributesRequest.h"
#include "crm/client/QVCLoginRequest.h"
#include "crm/client/QVCSignUpRequest.h"
#include "crm/client/QVCUserAttribute.h"
#include "crm/wire/proto/CRM_core.pb.h"
#include "platform/base/fuzz/FuzzQuiet.h"

namespace {

void readEnvelope(const RXResponse& reply) {
    (void)reply.status();
    (void)reply.statusString();
    (void)reply.errorString();
    (void)reply.actionName();
    (void)reply.description();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quietFuzzLog();
    auto envelope = RXMessage::messageFromData(data, size);
    if (!envelope) return 0;
    if (auto signUp = RXMessage::messageFromMessage<QVCSignUpResponse>(*envelope)) {
        readEnvelope(*signUp);
        (void)signUp->customerId();
        (void)signUp->sessionId();
    }
    if (auto login = RXMessage::messageFromMessage<QVCLoginResponse>(*envelope)) {
        readEnvelope(*login);
        (void)login->sessionId();
    }
    if (auto attributes = RXMessage::messageFromMessage<QVCGetUserAttributesResponse>(*envelope)) {
        readEnvelope(*attributes);
        for (const auto& attribute : attributes->attributes()) {
            (void)attribute.message();
            (void)QVCUserAttribute::fromArchive(attribute.archive());
        }
    }
    return 0;
}
