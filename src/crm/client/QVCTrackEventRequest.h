#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crm/client/QVCRequest.h"
#include "platform/base/Value.h"

namespace com::nevoria::crm::server::clickstream::api2 {
class TrackEventRequest;
class TrackParam;
}  // namespace com::nevoria::crm::server::clickstream::api2

// One parameter of a tracked event: a name and a value, sent as text.
struct QVCTrackParam {
    std::optional<std::string> name;
    base::Value value;

    // The value's text: a string as it is, an integer in decimal digits, other numbers in
    // their shortest form; none for a missing or other value.
    std::optional<std::string> valueText() const;
    // TrackParam: 1 name, 2 value text; nothing when either is absent.
    std::unique_ptr<com::nevoria::crm::server::clickstream::api2::TrackParam> message() const;

    // For debug logs: "'name' = 'value'".
    std::string logObject() const;
    base::Dictionary archive() const;  // "name", "value"
    static QVCTrackParam fromArchive(const base::Dictionary& record);
    bool operator==(const QVCTrackParam&) const = default;
};

// A tracked event: the queued record and the TrackEvent request (action 2000001) that sends it
// alone. Archived with 64-bit id and timestamp.
class QVCTrackEventRequest : public QVCRequest {
  public:
    static constexpr std::uint32_t kAction = 2000001;
    QVCTrackEventRequest();

    std::uint64_t eventId() const { return eventId_; }
    void setEventId(std::uint64_t id) { eventId_ = id; }
    const std::optional<std::string>& settingId() const { return settingId_; }
    void setSettingId(std::optional<std::string> id) { settingId_ = std::move(id); }
    const std::optional<std::string>& token() const { return token_; }
    void setToken(std::optional<std::string> token) { token_ = std::move(token); }
    double timestamp() const { return timestamp_; }
    void setTimestamp(double seconds) { timestamp_ = seconds; }
    const std::vector<QVCTrackParam>& params() const { return params_; }
    void setParams(std::vector<QVCTrackParam> params) { params_ = std::move(params); }

    // TrackEventRequest: 1 low 32 bits of the id, 2 the parameters with a message, 3 setting
    // id, 4 timestamp in milliseconds, 5 token.
    std::unique_ptr<com::nevoria::crm::server::clickstream::api2::TrackEventRequest> message()
        const;
    com::nevoria::crm::server::clickstream::api2::TrackEventRequest& payload();
    // "eventId", "timestamp", "setting_id" and "token" (redacted) when present, "params" when
    // not empty.
    base::Value logObject() const override;

    // "event_id", "setting_id", "token", "timestamp" (whole seconds), "params".
    base::Dictionary archive() const;
    // A fresh request (no correlation or session id) from an archived event; none when the
    // record has no event id.
    static std::shared_ptr<QVCTrackEventRequest> fromArchive(const base::Dictionary& record);

  protected:
    void createPayloadParser() override;
    void generateData() override;

  private:
    void fill(com::nevoria::crm::server::clickstream::api2::TrackEventRequest& out) const;

    std::uint64_t eventId_ = 0;
    std::optional<std::string> settingId_;
    std::optional<std::string> token_;
    double timestamp_ = 0;
    std::vector<QVCTrackParam> params_;
};

// Several tracked events in one TrackEventsBulk request (action 2000002), each with its own
// fields, plus the moment of sending.
class QVCTrackEventsBulkRequest : public QVCRequest {
  public:
    static constexpr std::uint32_t kAction = 2000002;
    QVCTrackEventsBulkRequest();

    double timestamp() const { return timestamp_; }
    void setTimestamp(double seconds) { timestamp_ = seconds; }
    const std::vector<std::shared_ptr<QVCTrackEventRequest>>& events() const { return events_; }
    void setEvents(std::vector<std::shared_ptr<QVCTrackEventRequest>> events) {
        events_ = std::move(events);
    }
    // "timestamp", and "events" when not empty.
    base::Value logObject() const override;

  protected:
    void createPayloadParser() override;
    void generateData() override;

  private:
    double timestamp_ = 0;
    std::vector<std::shared_ptr<QVCTrackEventRequest>> events_;
};
