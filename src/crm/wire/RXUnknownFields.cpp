/*
 * Strips unknown fields from a protobuf lite message, using one hand-written overload per message
 * type. The entry point looks up the message's runtime type name in a table built once, and the
 * function found there casts back to the concrete type and calls its overload. That overload
 * clears its own level first, then descends into the submessages listed in its body. A new message
 * type therefore needs both an overload and a table entry, and a new submessage field needs a line
 * in its parent's overload.
 */
#include "crm/wire/RXUnknownFields.h"

#include <functional>
#include <string>
#include <unordered_map>

#include "crm/wire/proto/CRM_protocol.pb.h"
#include "crm/wire/proto/clickstream.pb.h"

namespace {

namespace api = com::nevoria::crm::server::core::api2;
namespace click = com::nevoria::crm::server::clickstream::api2;

template <class T>
void clearOwn(T& m) {
    // Reaches this level only: a submessage keeps its own unknown fields, so the overloads below
    // have to visit it.
    m.mutable_unknown_fields()->clear();
}

void discard(api::AttributeValue& m) {
    clearOwn(m);
}
void discard(api::DeviceIds& m) {
    clearOwn(m);
}
void discard(api::UserInfo& m) {
    clearOwn(m);
}
void discard(api::Source& m) {
    clearOwn(m);
}
void discard(api::UserSetting& m) {
    clearOwn(m);
}
void discard(api::KeyValue& m) {
    clearOwn(m);
}
void discard(api::PlatformInfo& m) {
    clearOwn(m);
    // The has_ check matters because mutable_device() on an unset field would create it and mark
    // it present, changing what is serialized later.
    if (m.has_device()) discard(*m.mutable_device());
}
void discard(api::UserAttribute& m) {
    clearOwn(m);
    if (m.has_value()) discard(*m.mutable_value());
}
void discard(api::UserAttributeOp& m) {
    clearOwn(m);
    if (m.has_attribute()) discard(*m.mutable_attribute());
}
void discard(api::Message& m) {
    clearOwn(m);
}
void discard(api::SignUpRequest& m) {
    clearOwn(m);
    if (m.has_source()) discard(*m.mutable_source());
    if (m.has_platform()) discard(*m.mutable_platform());
    if (m.has_user()) discard(*m.mutable_user());
}
void discard(api::SignUpResponse& m) {
    clearOwn(m);
}
void discard(api::LoginRequest& m) {
    clearOwn(m);
    if (m.has_platform()) discard(*m.mutable_platform());
}
void discard(api::LoginResponse& m) {
    clearOwn(m);
}
// For a request with two operations, the loop runs twice, and each pass goes from UserAttributeOp
// to its UserAttribute and on to its AttributeValue, where those are set.
void discard(api::UpdateProfileRequest& m) {
    clearOwn(m);
    if (m.has_user()) discard(*m.mutable_user());
    if (m.has_platform()) discard(*m.mutable_platform());
    for (auto& op : *m.mutable_operations()) discard(op);
}
void discard(api::GetUserOffersRequest& m) {
    clearOwn(m);
    for (auto& p : *m.mutable_params()) discard(p);
}
void discard(api::GetUserOffersResponse& m) {
    clearOwn(m);
    for (auto& s : *m.mutable_settings()) discard(s);
}
void discard(api::GetUserAttributesRequest& m) {
    clearOwn(m);
}
void discard(api::GetUserAttributesResponse& m) {
    clearOwn(m);
    for (auto& a : *m.mutable_attributes()) discard(a);
}
void discard(api::PurchaseItemRequest& m) {
    clearOwn(m);
}
void discard(api::ServerLoginRequest& m) {
    clearOwn(m);
}
void discard(api::ServerLoginResponse& m) {
    clearOwn(m);
}
void discard(api::GetBonusRequest& m) {
    clearOwn(m);
}
void discard(api::GetBonusResponse& m) {
    clearOwn(m);
    if (m.has_setting()) discard(*m.mutable_setting());
}
void discard(click::TrackParam& m) {
    clearOwn(m);
}
void discard(click::TrackEventRequest& m) {
    clearOwn(m);
    for (auto& p : *m.mutable_params()) discard(p);
}
void discard(click::TrackEventsBulkRequest& m) {
    clearOwn(m);
    for (auto& e : *m.mutable_events()) discard(e);
}

using Discarder = std::function<void(google::protobuf::MessageLite&)>;

// Has to stay below the overloads: they sit in the unnamed namespace, which argument-dependent
// lookup on the message types does not search, so only those declared before this template are
// found.
template <class T>
std::pair<const std::string, Discarder> entry() {
    // The key is the full name including the package, so equal short names in the two schemas
    // would not collide.
    return {T::default_instance().GetTypeName(),
            [](google::protobuf::MessageLite& m) { discard(static_cast<T&>(m)); }};
}

const std::unordered_map<std::string, Discarder>& discarders() {
    // Built on the first call, with initialization that is thread-safe, and const afterwards, so
    // later lookups need no lock.
    static const std::unordered_map<std::string, Discarder> table{
        entry<api::UserInfo>(),
        entry<api::DeviceIds>(),
        entry<api::PlatformInfo>(),
        entry<api::Source>(),
        entry<api::AttributeValue>(),
        entry<api::UserAttribute>(),
        entry<api::UserAttributeOp>(),
        entry<api::UserSetting>(),
        entry<api::KeyValue>(),
        entry<api::Message>(),
        entry<api::SignUpRequest>(),
        entry<api::SignUpResponse>(),
        entry<api::LoginRequest>(),
        entry<api::LoginResponse>(),
        entry<api::UpdateProfileRequest>(),
        entry<api::GetUserOffersRequest>(),
        entry<api::GetUserOffersResponse>(),
        entry<api::GetUserAttributesRequest>(),
        entry<api::GetUserAttributesResponse>(),
        entry<api::PurchaseItemRequest>(),
        entry<api::ServerLoginRequest>(),
        entry<api::ServerLoginResponse>(),
        entry<api::GetBonusRequest>(),
        entry<api::GetBonusResponse>(),
        entry<click::TrackParam>(),
        entry<click::TrackEventRequest>(),
        entry<click::TrackEventsBulkRequest>(),
    };
    return table;
}

}  // namespace

void rxDiscardUnknownFields(google::protobuf::MessageLite& message) {
    const auto& table = discarders();
    auto it = table.find(message.GetTypeName());
    // A type without an entry is left unchanged, and the caller gets no sign of it.
    if (it != table.end()) it->second(message);
}
