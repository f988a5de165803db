// The decoded, one-line form of a received envelope, for tests and the by-hand log.
#include <cstdio>
#include <sstream>

#include "crm/CrmPeer.h"
#include "crm/wire/RXDeflate.h"
#include "crm/wire/proto/CRM_protocol.pb.h"
#include "crm/wire/proto/clickstream.pb.h"

namespace api = com::nevoria::crm::server::core::api2;
namespace click = com::nevoria::crm::server::clickstream::api2;

namespace peers {

namespace {

// Returns string literals, so the pointer stays valid for the caller. A number without a case
// gives "Unknown"; describe prints the number beside the name, so the line still tells which
// action came.
const char* actionName(std::uint32_t action) {
    switch (action) {
        case crm_action::kPing:
            return "Ping";
        case crm_action::kSignUp:
            return "SignUp";
        case crm_action::kLogin:
            return "Login";
        case crm_action::kUpdateProfile:
            return "UpdateProfile";
        case crm_action::kGetUserOffers:
            return "GetUserOffers";
        case crm_action::kPurchaseItem:
            return "PurchaseItem";
        case crm_action::kGetUserAttributes:
            return "GetUserAttributes";
        case crm_action::kTrackEvent:
            return "TrackEvent";
        case crm_action::kTrackEventsBulk:
            return "TrackEventsBulk";
        default:
            return "Unknown";
    }
}

// An op other than ADD shows as "set". Each kind of value has its own test, so a value with no
// kind set leaves nothing after the "=". The quotes and the "@" keep the kinds apart: the text 5
// gives coins='5', the whole number 5 gives coins=5 and the date 5 gives coins=@5.
std::string attribute(const api::UserAttributeOp& op) {
    std::ostringstream out;
    out << (op.op() == api::ADD ? "add " : "set ") << op.attribute().name() << "=";
    const auto& v = op.attribute().value();
    if (v.has_string_value()) out << "'" << v.string_value() << "'";
    if (v.has_long_value()) out << v.long_value();
    if (v.has_double_value()) out << v.double_value();
    if (v.has_date_value()) out << "@" << v.date_value();
    return out.str();
}

// Serves the single and the bulk action alike. The setting and the token appear only when the
// sender set them; the parameters follow in the order of the message.
std::string event(const click::TrackEventRequest& e) {
    std::ostringstream out;
    out << "event=" << e.event_id() << " ts=" << e.timestamp();
    if (e.has_setting_id()) out << " setting=" << e.setting_id();
    if (e.has_token()) out << " token=" << e.token();
    for (const auto& p : e.params()) out << " " << p.name() << "='" << p.value() << "'";
    return out.str();
}

// Picks the message type by action. The partial parse accepts a message that lacks required
// fields, and its result is not looked at, so damaged bytes still give a line with whatever was
// read. An action without a case and without payload, such as a Ping with no bytes, gives an empty
// string.
std::string payloadFields(std::uint32_t action, const std::string& bytes) {
    std::ostringstream out;
    switch (action) {
        case crm_action::kSignUp: {
            api::SignUpRequest r;
            r.ParsePartialFromString(bytes);
            out << "login_mode=" << r.login_mode() << " login=" << r.login()
                << " app_id=" << r.app_id();
            // Presence is tested, not the value: an upgrade sent as false prints "upgrade=false",
            // one left out prints nothing.
            if (r.has_install_time()) out << " install_time=" << r.install_time();
            if (r.has_upgrade()) out << " upgrade=" << (r.upgrade() ? "true" : "false");
            if (r.has_platform())
                out << " os=" << r.platform().os() << " tz=" << r.platform().time_zone();
            break;
        }
        case crm_action::kLogin: {
            api::LoginRequest r;
            r.ParsePartialFromString(bytes);
            out << "login_mode=" << r.login_mode() << " login=" << r.login()
                << " app_id=" << r.app_id();
            break;
        }
        case crm_action::kUpdateProfile: {
            api::UpdateProfileRequest r;
            r.ParsePartialFromString(bytes);
            // Each part before ops brings its own trailing space, so an absent part leaves no gap.
            if (r.has_user()) out << "user nick='" << r.user().nick() << "' ";
            if (r.has_platform()) out << "platform ";
            if (r.has_platform() && r.platform().has_push_token())
                out << "push_token='" << r.platform().push_token() << "' ";
            out << "ops=[";
            for (int i = 0; i < r.operations_size(); ++i)
                out << (i ? ", " : "") << attribute(r.operations(i));
            out << "]";
            break;
        }
        case crm_action::kGetUserOffers: {
            api::GetUserOffersRequest r;
            r.ParsePartialFromString(bytes);
            out << "params={";
            for (int i = 0; i < r.params_size(); ++i)
                out << (i ? ", " : "") << r.params(i).key() << ": '" << r.params(i).value() << "'";
            out << "}";
            break;
        }
        case crm_action::kGetUserAttributes: {
            api::GetUserAttributesRequest r;
            r.ParsePartialFromString(bytes);
            out << "names=[";
            for (int i = 0; i < r.names_size(); ++i) out << (i ? ", " : "") << r.names(i);
            out << "]";
            break;
        }
        case crm_action::kTrackEvent: {
            click::TrackEventRequest r;
            r.ParsePartialFromString(bytes);
            out << event(r);
            break;
        }
        case crm_action::kTrackEventsBulk: {
            click::TrackEventsBulkRequest r;
            r.ParsePartialFromString(bytes);
            // The first ts is the batch's own; each event prints another. Events are parted by ";
            // " because the fields within one are parted by spaces.
            out << "ts=" << r.timestamp() << " events=" << r.events_size() << " [";
            for (int i = 0; i < r.events_size(); ++i) out << (i ? "; " : "") << event(r.events(i));
            out << "]";
            break;
        }
        default:
            if (!bytes.empty()) out << "payload=" << bytes.size() << " bytes";
            break;
    }
    return out.str();
}

}  // namespace

std::string CrmPeer::describe(const CrmFrame& frame) {
    // A frame that did not parse has no fields to show, so only the size of its raw bytes is
    // given.
    if (!frame.parsed) return "garbage frame of " + std::to_string(frame.raw.size()) + " bytes";
    std::ostringstream out;
    out << actionName(frame.action) << "(" << frame.action << ") cid=" << frame.correlationId
        << " sid=" << frame.sessionId.value_or("-") << " flags=[";
    // Tells whether the next flag needs a comma before it: both flags give
    // "compressed,requires_response".
    bool first = true;
    if (frame.compressed) {
        out << "compressed";
        first = false;
    }
    // An absent requiresResponse counts as true; only an explicit false hides the flag.
    if (frame.requiresResponse.value_or(true)) out << (first ? "" : ",") << "requires_response";
    out << "]";
    // A missing payload is decoded as empty bytes, so GetUserAttributes without one still prints
    // "names=[]". The space is added only when there are fields, which leaves no blank at the end
    // of the line.
    std::string fields = payloadFields(frame.action, frame.payload.value_or(""));
    if (!fields.empty()) out << " " << fields;
    return out.str();
}

}  // namespace peers
