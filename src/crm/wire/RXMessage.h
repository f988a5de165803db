#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/Value.h"

namespace google::protobuf {
class MessageLite;
}
namespace com::nevoria::crm::server::core::api2 {
class Message;
}

// The value that stands for an absent action or correlation id; never handed out.
constexpr std::uint32_t kRXAbsentId = 0xFFFFFFFF;

// The local status and text of a reply whose payload cannot be read.
constexpr std::uint32_t kRXUnreadablePayloadStatus = 400;
constexpr const char* kRXUnreadablePayloadTextKey = "Reply cannot be read";

// One CRM envelope with the typed payload message of its action and the envelope's cached
// serialized bytes. Subclasses name their payload type in createPayloadParser() and fill it in
// generateData(). Main thread only. Build messages with the factories below, never on the stack:
// requests hand themselves out to the dispatcher.
class RXMessage : public std::enable_shared_from_this<RXMessage> {
  public:
    using Envelope = com::nevoria::crm::server::core::api2::Message;

    RXMessage();
    virtual ~RXMessage();
    RXMessage(const RXMessage&) = delete;
    RXMessage& operator=(const RXMessage&) = delete;

    // A new, empty message of class T (its payload object already made).
    template <class T = RXMessage>
    static std::shared_ptr<T> message() {
        auto m = std::make_shared<T>();
        m->payloadParser();
        return m;
    }
    // A message of class T from serialized envelope bytes; nothing when they do not parse.
    template <class T = RXMessage>
    static std::shared_ptr<T> messageFromData(const std::uint8_t* bytes, std::size_t size) {
        auto m = message<T>();
        if (!m->initWithData(bytes, size)) return nullptr;
        return m;
    }
    // A message of class T with a copy of the other's envelope, payload filled from it.
    template <class T = RXMessage>
    static std::shared_ptr<T> messageFromMessage(const RXMessage& other) {
        auto m = message<T>();
        m->initWithMessage(other);
        return m;
    }

    // The serialized envelope, produced on first use; null when it cannot be produced (a payload
    // that misses a required field).
    const base::Data* data();
    void dataOutdated();

    Envelope& msg();
    const Envelope& msg() const;

    // The typed payload of the action; null for a plain message. Subclasses cast it.
    google::protobuf::MessageLite* payloadParser();

    std::uint32_t correlationId() const;
    void setCorrelationId(std::uint32_t cid);
    bool hasCorrelationId() const;
    virtual std::optional<std::string> sessionId() const;
    void setSessionId(const std::string& sessionId);
    std::uint32_t action() const;
    void setAction(std::uint32_t action);
    bool hasAction() const;
    bool requiresResponse() const;
    void setRequiresResponse(bool required);
    bool compressed() const;
    void setCompressed(bool compressed);
    std::uint32_t status() const;
    std::optional<std::string> statusString() const;

    bool isFailed() const;                           // status above 399
    std::optional<std::string> errorString() const;  // the status text when failed
    std::optional<std::string> actionName() const;   // "%lu (%@)": number and class name
    std::string descriptionShort() const;
    virtual std::string description() const;
    // The dynamic class name, for log lines.
    virtual std::string className() const;

  protected:
    // Serializes the envelope (with the payload object in field 3) into `data`. Overrides fill
    // their payload from their own properties, then call the base.
    virtual void generateData();
    // Replaces the payload object with a new, empty message of the action's payload type.
    virtual void createPayloadParser() {}
    // The largest payload (after inflating) the message takes; a larger one is unreadable.
    virtual std::size_t maxPayloadSize() const;
    // Whether the payload's bytes may be parsed at all (a subclass bounds what parsing them
    // would build); a refused payload is unreadable.
    virtual bool acceptsPayload(std::string_view bytes) const {
        (void)bytes;
        return true;
    }
    // Runs once the payload has been read, on the thread that reads it (replies may be read off
    // the main loop): subclasses derive what they keep from it there.
    virtual void payloadDecoded() {}
    void setPayloadParser(std::unique_ptr<google::protobuf::MessageLite> payload);
    // Sets status and status text in the envelope (synthetic responses).
    void setStatus(std::uint32_t status, const std::string& text);

    bool initWithData(const std::uint8_t* bytes, std::size_t size);
    void initWithMessage(const RXMessage& other);
    bool generateMsg();
    void generatePayload();
    void payloadUnreadable();

    std::string nameForDescription() const;

  private:
    std::optional<base::Data> data_;
    std::unique_ptr<Envelope> msg_;
    std::unique_ptr<google::protobuf::MessageLite> payloadParser_;
    bool payloadCreated_ = false;
};
