/*
 * Sends the request for a user's settings and turns the reply into QVCSetting objects. On the way
 * out, generateData copies params and types into the protobuf message before the base class
 * continues. On the way in, acceptsPayload judges the raw bytes and payloadDecoded converts the
 * parsed message into settings_, which settings() and logObject() read.
 */
#include "crm/client/QVCGetUserOffersRequest.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/wire_format_lite.h>

#include <climits>

#include "crm/wire/RXLog.h"
#include "crm/wire/proto/CRM_protocol.pb.h"

namespace api = com::nevoria::crm::server::core::api2;

namespace {

// The number of UserSetting entries in a serialized GetUserOffersResponse, counted without
// building them; stops counting past `limit`. A malformed tail ends the count (parsing then
// fails on it).
std::size_t countSettings(std::string_view bytes, std::size_t limit) {
    using google::protobuf::internal::WireFormatLite;
    // The stream takes an int length, so a larger size would not survive the cast; limit + 1 makes
    // the caller refuse it.
    if (bytes.size() > std::size_t(INT_MAX)) return limit + 1;
    google::protobuf::io::CodedInputStream in(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                              int(bytes.size()));
    std::size_t count = 0;
    // ReadTag gives 0 at the end of the input or on an invalid tag, which ends the loop.
    while (std::uint32_t tag = in.ReadTag()) {
        // Only settings tags raise the count. With a limit of 1000, the 1001st entry makes it 1001
        // and stops the scan, so the caller's <= test fails.
        if (WireFormatLite::GetTagFieldNumber(tag) ==
                api::GetUserOffersResponse::kSettingsFieldNumber &&
            ++count > limit)
            break;
        if (!WireFormatLite::SkipField(&in, tag)) break;
    }
    return count;
}

}  // namespace

void QVCGetUserOffersResponse::createPayloadParser() {
    setPayloadParser(std::make_unique<api::GetUserOffersResponse>());
}

// The cast relies on createPayloadParser having installed exactly this message type.
api::GetUserOffersResponse& QVCGetUserOffersResponse::payload() {
    return *static_cast<api::GetUserOffersResponse*>(payloadParser());
}

bool QVCGetUserOffersResponse::acceptsPayload(std::string_view bytes) const {
    if (countSettings(bytes, kMaxSettings) <= kMaxSettings) return true;
    RX_LOG("Settings reply refused: more than {} settings", kMaxSettings);
    return false;
}

void QVCGetUserOffersResponse::payloadDecoded() {
    // Cleared first, so decoding again cannot leave the previous settings behind when the new
    // message has none.
    settings_.reset();
    const auto& all = payload().settings();
    if (all.empty()) return;
    std::vector<QVCSettingPtr> out;
    out.reserve(std::size_t(all.size()));
    for (const auto& message : all) {
        auto setting = QVCSetting::settingWithMessage(message);
        (void)setting->value();  // decoded here, not on the main loop
        out.push_back(std::move(setting));
    }
    settings_ = std::move(out);
}

std::optional<std::vector<QVCSettingPtr>> QVCGetUserOffersResponse::settings() {
    // Without a stored list the message is converted on demand; a reply with no entries still
    // gives none.
    if (!settings_) payloadDecoded();
    return settings_;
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
    // The message outlives one call, so both lists are emptied first; otherwise generating twice
    // would send each entry twice. A pair that yields no message is left out.
    out.clear_params();
    for (const auto& pair : params) {
        if (auto m = pair.message()) out.mutable_params()->Add(std::move(*m));
    }
    out.clear_types();
    for (const auto& type : types) out.add_types(type);
    QVCRequest::generateData();
}

base::Value QVCGetUserOffersResponse::logObject() {
    base::Array shown;
    if (auto all = settings()) {
        for (const auto& setting : *all) {
            if (setting) shown.emplace_back(setting->logObject());
        }
    }
    return shown;
}

base::Value QVCGetUserOffersRequest::logObject() const {
    base::Dictionary out;
    if (!params.empty()) {
        base::Array shown;
        for (const auto& pair : params) shown.emplace_back(pair.logObject());
        out["params"] = std::move(shown);
    }
    return out;
}
