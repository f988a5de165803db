/*
 * Turns tracked events into clickstream messages, archive records and log objects. An event can
 * travel alone, when generateData fills its own payload, or inside a bulk request, which asks each
 * event for a separate message; both ways go through fill, so the fields come out the same. The
 * archive form is what an event is rebuilt from later, and it differs from the wire form in the
 * width of the id and the precision of the time.
 */
#include "crm/client/QVCTrackEventRequest.h"

#include <cmath>
#include <cstdio>

#include "crm/client/QVCTime.h"
#include "crm/wire/proto/clickstream.pb.h"
#include "platform/base/Format.h"
#include "platform/base/KeyedArchive.h"
#include "platform/base/Log.h"

namespace click = com::nevoria::crm::server::clickstream::api2;

std::optional<std::string> QVCTrackParam::valueText() const {
    if (const std::string* text = value.getString()) return *text;
    if (value.isInteger()) return std::to_string(*value.getInteger());
    if (value.isBool()) return *value.getBool() ? "1" : "0";
    if (value.isDouble()) {
        char text[40];
        // Seventeen significant digits are enough to read the same double back, so 0.5 gives "0.5"
        // but 0.1 gives "0.10000000000000001". The longest such text has 24 characters and fits
        // the buffer.
        std::snprintf(text, sizeof text, "%.17g", *value.getDouble());
        return std::string(text);
    }
    return std::nullopt;
}

std::unique_ptr<click::TrackParam> QVCTrackParam::message() const {
    auto text = valueText();
    // A null result tells fill to leave this parameter out; the rest of the event is still sent.
    if (!name || !text) return nullptr;
    auto param = std::make_unique<click::TrackParam>();
    param->set_name(*name);
    param->set_value(*text);
    return param;
}

base::Dictionary QVCTrackParam::archive() const {
    base::Dictionary record;
    if (name) record["name"] = *name;
    // The value is stored with its own type, not as the text that is sent: true stays a bool here
    // and becomes "1" only in valueText.
    if (!value.isNull()) record["value"] = value;
    return record;
}

QVCTrackParam QVCTrackParam::fromArchive(const base::Dictionary& record) {
    base::ArchiveReader reader(record);
    QVCTrackParam param;
    param.name = reader.string("name");
    if (const base::Value* value = reader.value("value")) param.value = *value;
    return param;
}

QVCTrackEventRequest::QVCTrackEventRequest() {
    setAction(kAction);
}

void QVCTrackEventRequest::createPayloadParser() {
    setPayloadParser(std::make_unique<click::TrackEventRequest>());
}

click::TrackEventRequest& QVCTrackEventRequest::payload() {
    // The cast is unchecked and relies on createPayloadParser installing exactly this message
    // type.
    return *static_cast<click::TrackEventRequest*>(payloadParser());
}

void QVCTrackEventRequest::fill(click::TrackEventRequest& out) const {
    // Only the low 32 bits go out: an id of 4294967297 is sent as 1. The archive keeps the full
    // id.
    out.set_event_id(std::uint32_t(eventId_));
    out.set_timestamp(qvcMilliseconds(timestamp_));
    if (settingId_) out.set_setting_id(*settingId_);
    if (token_) out.set_token(*token_);
    // Emptied first, so that filling the same payload again does not send the parameters twice.
    out.clear_params();
    for (const auto& param : params_) {
        if (auto m = param.message()) out.mutable_params()->Add(std::move(*m));
    }
}

std::unique_ptr<click::TrackEventRequest> QVCTrackEventRequest::message() const {
    auto out = std::make_unique<click::TrackEventRequest>();
    fill(*out);
    return out;
}

void QVCTrackEventRequest::generateData() {
    fill(payload());
    // Comes after fill, so that the base class's step finds the payload complete.
    QVCRequest::generateData();
}

base::Dictionary QVCTrackEventRequest::archive() const {
    base::Dictionary record;
    record["event_id"] = std::int64_t(eventId_);
    if (settingId_) record["setting_id"] = *settingId_;
    if (token_) record["token"] = *token_;
    // The fraction of a second is dropped here but not in fill: an event at 1.5 is sent as 1500
    // ms, yet after a trip through the archive as 1000 ms.
    record["timestamp"] = std::int64_t(std::trunc(timestamp_));
    base::Array params;
    for (const auto& param : params_) params.push_back(base::Value(param.archive()));
    record["params"] = std::move(params);
    return record;
}

std::shared_ptr<QVCTrackEventRequest> QVCTrackEventRequest::fromArchive(
    const base::Dictionary& record) {
    base::ArchiveReader reader(record);
    auto id = reader.integer("event_id");
    // The id is the one required field. A missing timestamp becomes 0, and an entry of "params"
    // that is not a dictionary is skipped.
    if (!id) return nullptr;
    auto event = RXRequest::request<QVCTrackEventRequest>();
    event->eventId_ = std::uint64_t(*id);
    event->settingId_ = reader.string("setting_id");
    event->token_ = reader.string("token");
    event->timestamp_ = reader.real("timestamp").value_or(0);
    if (auto params = reader.array("params")) {
        for (const auto& item : *params) {
            if (const base::Dictionary* p = item.getDictionary())
                event->params_.push_back(QVCTrackParam::fromArchive(*p));
        }
    }
    return event;
}

QVCTrackEventsBulkRequest::QVCTrackEventsBulkRequest() {
    setAction(kAction);
}

void QVCTrackEventsBulkRequest::createPayloadParser() {
    setPayloadParser(std::make_unique<click::TrackEventsBulkRequest>());
}

void QVCTrackEventsBulkRequest::generateData() {
    auto& bulk = *static_cast<click::TrackEventsBulkRequest*>(payloadParser());
    // The bulk's own time; each event keeps its timestamp inside its own message.
    bulk.set_timestamp(qvcMilliseconds(timestamp_));
    bulk.clear_events();
    for (const auto& event : events_) {
        // Null entries are skipped here and in logObject. message() builds a new object for each
        // call, so moving out of it leaves the event unchanged.
        if (event) bulk.mutable_events()->Add(std::move(*event->message()));
    }
    QVCRequest::generateData();
}

std::string QVCTrackParam::logObject() const {
    auto text = valueText();
    return base::text::format("'%@' = '%@'", name ? base::Value(*name) : base::Value(),
                              text ? base::Value(*text) : base::Value());
}

base::Value QVCTrackEventRequest::logObject() const {
    base::Dictionary out;
    out["eventId"] = eventId_;
    out["timestamp"] = timestamp_;
    if (settingId_) out["setting_id"] = *settingId_;
    // The token is written to logs in redacted form only, also for events listed by a bulk
    // request, which reuses this method.
    if (token_) out["token"] = base::log::redact(*token_);
    if (!params_.empty()) {
        base::Array shown;
        for (const auto& param : params_) shown.emplace_back(param.logObject());
        out["params"] = std::move(shown);
    }
    return out;
}

base::Value QVCTrackEventsBulkRequest::logObject() const {
    base::Dictionary out;
    out["timestamp"] = timestamp_;
    if (!events_.empty()) {
        base::Array shown;
        for (const auto& event : events_) {
            if (event) shown.push_back(event->logObject());
        }
        out["events"] = std::move(shown);
    }
    return out;
}
