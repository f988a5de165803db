/*
 * Keeps a message in three forms, the serialized bytes, the parsed envelope and the typed payload,
 * and makes one from another when asked. Reading runs from bytes to envelope to payload, inflating
 * on the way; writing runs back, from the payload into the envelope's payload field and then to
 * bytes. The bytes are a cache: the setters here change the envelope and drop them, and the next
 * data() builds them again. A payload that cannot be read marks the message as failed, with a
 * local status, instead of making the read fail.
 */
#include "crm/wire/RXMessage.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <typeinfo>

#include "crm/wire/RXDeflate.h"
#include "crm/wire/RXUnknownFields.h"
#include "crm/wire/proto/CRM_protocol.pb.h"
#include "platform/base/Bundle.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"

RXMessage::RXMessage() = default;
RXMessage::~RXMessage() = default;

// The pointer leads into the cached bytes, so it holds only until the next setter, dataOutdated()
// or the end of the message. When generateData() fails, the cache stays empty and the next call
// tries again.
const base::Data* RXMessage::data() {
    if (!data_) generateData();
    return data_ ? &*data_ : nullptr;
}

void RXMessage::dataOutdated() {
    data_.reset();
}

// Whoever edits the envelope through this reference must call dataOutdated() afterwards, or data()
// goes on returning the bytes cached before the edit.
RXMessage::Envelope& RXMessage::msg() {
    if (!msg_) msg_ = std::make_unique<Envelope>();
    return *msg_;
}

const RXMessage::Envelope& RXMessage::msg() const {
    return msg_ ? *msg_ : Envelope::default_instance();
}

google::protobuf::MessageLite* RXMessage::payloadParser() {
    if (!payloadCreated_) {
        // The flag, not the pointer, records the attempt, so a plain message without a payload
        // object does not run createPayloadParser() again on later calls.
        payloadCreated_ = true;
        createPayloadParser();
    }
    return payloadParser_.get();
}

void RXMessage::setPayloadParser(std::unique_ptr<google::protobuf::MessageLite> payload) {
    payloadCreated_ = true;
    payloadParser_ = std::move(payload);
}

void RXMessage::generateData() {
    Envelope& envelope = msg();
    // The early returns here leave `data_` unset when data() asked for it, and data() then gives
    // null.
    if (!envelope.IsInitialized()) return;
    if (auto* payload = payloadParser()) {
        if (!payload->IsInitialized()) return;
        // The payload always goes out uncompressed, whatever `compressed` says.
        if (!payload->SerializeToString(envelope.mutable_payload())) return;
    }
    std::string bytes;
    if (!envelope.SerializeToString(&bytes)) return;
    data_ = base::Data(bytes.begin(), bytes.end());
}

bool RXMessage::initWithData(const std::uint8_t* bytes, std::size_t size) {
    data_ = base::Data(bytes, bytes + size);
    // An unreadable payload still counts as success here: the message comes back marked failed,
    // and only a bad envelope gives false.
    return generateMsg();
}

void RXMessage::initWithMessage(const RXMessage& other) {
    msg().CopyFrom(other.msg());
    dataOutdated();
    generatePayload();
}

bool RXMessage::generateMsg() {
    if (!data_) return false;
    if (data_->size() > std::size_t(INT32_MAX)) return false;
    if (!msg().ParseFromArray(data_->data(), int(data_->size()))) return false;
    // Fields this schema does not know are skipped, not kept for a later serialization.
    msg().mutable_unknown_fields()->clear();
    generatePayload();
    return true;
}

std::size_t RXMessage::maxPayloadSize() const {
    return RXDeflate::kMaxInflatedSize;
}

void RXMessage::generatePayload() {
    auto* payload = payloadParser();
    if (!payload) return;
    const Envelope& envelope = msg();
    // Without a payload field the payload object stays as it is and payloadDecoded() does not run.
    if (!envelope.has_payload()) return;
    const std::string& field = envelope.payload();
    // The protobuf parser takes its length as an int, so a subclass with a larger maxPayloadSize()
    // is still held to INT32_MAX.
    const std::size_t limit = std::min<std::size_t>(maxPayloadSize(), INT32_MAX);
    std::optional<base::Data> inflated;
    std::string_view bytes = field;
    if (compressed()) {
        inflated = RXDeflate::dataWithInflatedBytes(
            reinterpret_cast<const std::uint8_t*>(field.data()), field.size(), nullptr, limit);
        bytes = inflated ? std::string_view(reinterpret_cast<const char*>(inflated->data()),
                                            inflated->size())
                         : std::string_view();
    }
    // The order matters: the size limit and acceptsPayload() judge the inflated bytes before
    // anything is built from them. The partial parse lets through a payload that misses required
    // fields. A compressed but empty field is unreadable, since inflating zero bytes gives
    // nothing.
    bool readable = (!compressed() || inflated) && bytes.size() <= limit && acceptsPayload(bytes) &&
                    payload->ParsePartialFromArray(bytes.data(), int(bytes.size()));
    // As with the envelope, fields the schema does not know are not kept.
    rxDiscardUnknownFields(*payload);
    if (!readable) return payloadUnreadable();
    payloadDecoded();
}

// A reply whose payload cannot be inflated or parsed is a failure, not an empty success.
void RXMessage::payloadUnreadable() {
    LOG_WARNING("CRM message {}: its payload cannot be read; taken as failed", descriptionShort());
    if (auto* payload = payloadParser()) payload->Clear();
    auto bundle = base::Bundle::main();
    setStatus(kRXUnreadablePayloadStatus,
              bundle ? bundle->localizedStringForKey(kRXUnreadablePayloadTextKey)
                     : std::string(kRXUnreadablePayloadTextKey));
}

std::uint32_t RXMessage::correlationId() const {
    return msg().has_correlation_id() ? msg().correlation_id() : kRXAbsentId;
}

void RXMessage::setCorrelationId(std::uint32_t cid) {
    msg().set_correlation_id(cid);
    dataOutdated();
}

bool RXMessage::hasCorrelationId() const {
    return correlationId() != kRXAbsentId;
}

std::optional<std::string> RXMessage::sessionId() const {
    if (!msg().has_session_id()) return std::nullopt;
    return msg().session_id();
}

void RXMessage::setSessionId(const std::string& sessionId) {
    msg().set_session_id(sessionId);
    dataOutdated();
}

std::uint32_t RXMessage::action() const {
    return msg().has_action() ? msg().action() : kRXAbsentId;
}

void RXMessage::setAction(std::uint32_t action) {
    msg().set_action(action);
    dataOutdated();
}

// Unlike hasCorrelationId(), this tests the field's presence, so an action set to kRXAbsentId
// counts as present; actionName() is then an empty string.
bool RXMessage::hasAction() const {
    return msg().has_action();
}

bool RXMessage::requiresResponse() const {
    return msg().has_requires_response() ? msg().requires_response() : true;
}

void RXMessage::setRequiresResponse(bool required) {
    msg().set_requires_response(required);
    dataOutdated();
}

bool RXMessage::compressed() const {
    return msg().has_compressed() && msg().compressed();
}

void RXMessage::setCompressed(bool compressed) {
    msg().set_compressed(compressed);
    dataOutdated();
}

std::uint32_t RXMessage::status() const {
    return msg().status();
}

std::optional<std::string> RXMessage::statusString() const {
    if (!msg().has_status_string()) return std::nullopt;
    return msg().status_string();
}

void RXMessage::setStatus(std::uint32_t status, const std::string& text) {
    msg().set_status(status);
    msg().set_status_string(text);
    dataOutdated();
}

bool RXMessage::isFailed() const {
    return status() > 399;
}

std::optional<std::string> RXMessage::errorString() const {
    return isFailed() ? statusString() : std::nullopt;
}

// Action 12 on a plain RXMessage reads "12 (RXMessage)".
std::optional<std::string> RXMessage::actionName() const {
    if (!msg().has_action()) return std::nullopt;
    if (msg().action() == kRXAbsentId) return std::string();
    return std::to_string(msg().action()) + " (" + className() + ")";
}

std::string RXMessage::nameForDescription() const {
    return actionName().value_or(className());
}

std::string RXMessage::descriptionShort() const {
    std::string error = isFailed() ? "error: " + errorString().value_or("(null)") : std::string();
    return "[" + nameForDescription() + "] cid: " + std::to_string(correlationId()) + " " + error;
}

std::string RXMessage::description() const {
    std::string error =
        isFailed() ? "\nHas error: " + errorString().value_or("(null)") : std::string();
    std::string flags = "status: " + std::to_string(status());
    if (compressed()) flags += ", compressed";
    return "[" + nameForDescription() + "]. cid: " + std::to_string(correlationId()) + ". " +
           flags + error;
}

std::string RXMessage::className() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = (status == 0 && demangled) ? demangled : mangled;
    // __cxa_demangle allocates the name with malloc, so it is released with free, which accepts
    // the null of a failed call.
    std::free(demangled);
    return name;
}
