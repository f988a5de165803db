/*
 * Builds the sign-up request from optional fields, reads the reply, and gives the traffic source
 * its message, archive and log forms. Each class creates its own protobuf message in
 * createPayloadParser and reaches it through payload, and generateData copies the fields that are
 * set into the request's message. Optionals are tested for presence, not content, so an empty text
 * that was set is still written.
 */
#include "crm/client/QVCSignUpRequest.h"

#include "crm/client/QVCTime.h"
#include "crm/wire/proto/CRM_protocol.pb.h"
#include "platform/base/KeyedArchive.h"

namespace api = com::nevoria::crm::server::core::api2;

std::unique_ptr<api::Source> QVCTrafficSource::message() const {
    auto out = std::make_unique<api::Source>();
    if (campaignId) out->set_campaign_id(*campaignId);
    if (subcampaignId) out->set_subcampaign_id(*subcampaignId);
    if (sourceAppId) out->set_source_app_id(*sourceAppId);
    if (publisherId) out->set_publisher_id(*publisherId);
    return out;
}

void QVCSignUpResponse::createPayloadParser() {
    setPayloadParser(std::make_unique<api::SignUpResponse>());
}

// The static_cast is unchecked: it holds only while createPayloadParser installs this same message
// type, so change both together.
api::SignUpResponse& QVCSignUpResponse::payload() {
    return *static_cast<api::SignUpResponse*>(payloadParser());
}

std::string QVCSignUpResponse::customerId() {
    return payload().customer_id();
}

std::optional<std::string> QVCSignUpResponse::sessionId() const {
    // payload() is not const, so a const getter needs the cast to reach the message.
    auto* self = const_cast<QVCSignUpResponse*>(this);
    return self->payload().session_id();
}

QVCSignUpRequest::QVCSignUpRequest() {
    setAction(kAction);
}

// Pairs this request with QVCSignUpResponse, whose payload is the matching reply message.
RXResponseClass QVCSignUpRequest::responseClass() const {
    return &rxResponseOfClass<QVCSignUpResponse>;
}

void QVCSignUpRequest::createPayloadParser() {
    setPayloadParser(std::make_unique<api::SignUpRequest>());
}

api::SignUpRequest& QVCSignUpRequest::payload() {
    return *static_cast<api::SignUpRequest*>(payloadParser());
}

void QVCSignUpRequest::generateData() {
    auto& out = payload();
    if (appId) out.set_app_id(*appId);
    if (customerId) out.set_customer_id(*customerId);
    if (login) out.set_login(*login);
    if (loginMode) out.set_login_mode(*loginMode);
    // set_allocated_source takes ownership of the raw pointer, so release() must give it up; with
    // get() the message would be deleted twice. Platform and user below work the same way.
    if (source) out.set_allocated_source(source->message().release());
    if (installTime) out.set_install_time(qvcMilliseconds(*installTime));
    if (platform) out.set_allocated_platform(platform->message().release());
    if (user) out.set_allocated_user(user->message().release());
    // Written only when true; otherwise the field stays unset in the message instead of carrying
    // false.
    if (shouldUpgrade) out.set_upgrade(true);
    // The base class runs last, once the payload holds the fields set above.
    QVCRequest::generateData();
}

base::Dictionary QVCTrafficSource::archive() const {
    base::Dictionary record;
    if (campaignId) record["campaign_id"] = *campaignId;
    if (subcampaignId) record["subcampaign_id"] = *subcampaignId;
    if (sourceAppId) record["source_app_id"] = *sourceAppId;
    if (publisherId) record["publisher_id"] = *publisherId;
    return record;
}

// The keys must match those in archive(), which leaves out fields that are not set.
QVCTrafficSource QVCTrafficSource::fromArchive(const base::Dictionary& record) {
    base::ArchiveReader reader(record);
    QVCTrafficSource source;
    source.campaignId = reader.string("campaign_id");
    source.subcampaignId = reader.string("subcampaign_id");
    source.sourceAppId = reader.string("source_app_id");
    source.publisherId = reader.string("publisher_id");
    return source;
}

// Reuses the archive record, so a field added to archive() also appears in the logs.
base::Dictionary QVCTrafficSource::logObject() const {
    return archive();
}

base::Value QVCSignUpRequest::logObject() const {
    base::Dictionary out;
    if (appId) out["app_id"] = *appId;
    if (customerId) out["customer_id"] = *customerId;
    if (login) out["login"] = *login;
    if (loginMode) out["login_mode"] = *loginMode;
    if (shouldUpgrade) out["upgrade"] = true;
    if (source) out["source"] = source->logObject();
    if (user) out["user"] = user->logObject();
    if (platform) out["platform"] = platform->logObject();
    // Logged as held, while generateData sends the result of qvcMilliseconds, so the two numbers
    // can differ.
    if (installTime) out["install_time"] = *installTime;
    return out;
}
