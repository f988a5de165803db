/*
 * Checks how client records and requests become protocol messages and keyed archives, and how
 * server replies become response objects. On the way out, a test fills a request and sentPayload
 * decodes its bytes in two steps, first the envelope and then the payload inside it. On the way
 * in, replyOf wraps a payload in an envelope and lets the matching request turn it into its own
 * response type. Archive tests go through throughArchive, so values must survive real encoding and
 * not just a dictionary copy. The device and advertising identifiers are process-wide, so tests
 * that set them also reset them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "crm/client/QVCCredentials.h"
#include "crm/client/QVCGetUserAttributesRequest.h"
#include "crm/client/QVCGetUserOffersRequest.h"
#include "crm/client/QVCLoginRequest.h"
#include "crm/client/QVCPlatform.h"
#include "crm/client/QVCSetting.h"
#include "crm/client/QVCSignUpRequest.h"
#include "crm/client/QVCTrackEventRequest.h"
#include "crm/client/QVCUpdateProfileRequest.h"
#include "crm/client/QVCUser.h"
#include "crm/client/QVCUserAttributeOperation.h"
#include "crm/wire/RXDeflate.h"
#include "crm/wire/proto/CRM_protocol.pb.h"
#include "crm/wire/proto/clickstream.pb.h"
#include "platform/base/Json.h"
#include "platform/base/KeyedArchive.h"
#include "platform/svc/AdvertisingIdentifier.h"
#include "platform/svc/DeviceIdentifiers.h"

namespace api = com::nevoria::crm::server::core::api2;
namespace click = com::nevoria::crm::server::clickstream::api2;

namespace {

// The envelope a request would send, and its payload parsed as P.
template <class P>
P sentPayload(RXMessage& request, api::Message* envelopeOut = nullptr) {
    // These checks are EXPECT rather than ASSERT because gtest's ASSERT macros return without a
    // value, which a function returning P cannot do. The null check below therefore has to guard
    // the parse by itself.
    const base::Data* bytes = request.data();
    EXPECT_TRUE(bytes);
    api::Message envelope;
    if (bytes) {
        EXPECT_TRUE(envelope.ParseFromArray(bytes->data(), int(bytes->size())));
    }
    P payload;
    EXPECT_TRUE(payload.ParseFromString(envelope.payload()));
    // The caller's envelope is overwritten as a whole, so one variable can serve several calls
    // without keeping flags from an earlier request.
    if (envelopeOut) *envelopeOut = envelope;
    return payload;
}

// A record through a real keyed archive (encoded and decoded again).
base::Dictionary throughArchive(const base::Dictionary& record) {
    auto bytes = base::encodeArchive(record);
    EXPECT_TRUE(bytes);
    auto back = base::decodeArchive(bytes.value());
    EXPECT_TRUE(back);
    // A failed decode yields an empty dictionary, so the caller's own comparison fails as well
    // instead of reading a missing value.
    return back ? back.value() : base::Dictionary();
}

// Builds a platform with both optional parts filled, the push token and the place; a default
// QVCPlatform has neither.
QVCPlatform platformAt(double lat, double lon) {
    QVCPlatform platform;
    platform.setPushToken("token-1");
    platform.setLocation(QVCLocation{lat, lon});
    return platform;
}

}  // namespace

// ---- user, device, platform, credentials

TEST(QVCUser, BirthdayIsWholeMillisecondsAndNeverWrapsBelow1970) {
    // Birthdays are held in seconds and sent as unsigned whole milliseconds, with the fraction
    // cut. 1.0005 s is 1000.5 ms and goes out as 1000; 631152000.25 s becomes 631152000250. A date
    // 365 days before 1970 is -31536000 s, which an unsigned field would turn into a huge number,
    // so 0 is expected. No birthday means no field at all, which differs from 0.
    struct Case {
        const char* name;
        std::optional<double> birthday;
        std::optional<std::uint64_t> field6;
    };
    const Case cases[] = {
        {"none", std::nullopt, std::nullopt},
        {"fraction", 1.0005, 1000},
        {"1990", 631152000.25, 631152000250},
        {"before1970", -86400.0 * 365, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QVCUser user;
        user.birthday = c.birthday;
        auto info = user.message();
        // An unset nick is still written, as an empty string, while an unset birthday is left out.
        EXPECT_TRUE(info->has_nick());
        EXPECT_EQ(info->nick(), "");
        EXPECT_EQ(info->has_birthday(), c.field6.has_value());
        if (c.field6) {
            EXPECT_EQ(info->birthday(), *c.field6);
        }
    }
}

TEST(QVCUser, ArchiveKeepsEveryField) {
    QVCUser user;
    user.nick = "nick";
    user.firstname = "Ann";
    user.email = "ann@example.org";
    user.gender = "female";
    user.birthday = 631152000.5;
    user.language = "de";
    EXPECT_EQ(QVCUser::fromArchive(throughArchive(user.archive())), user);
    // Missing keys are no error here: an empty archive reads as a default user.
    EXPECT_EQ(QVCUser::fromArchive({}), QVCUser());
}

// Both identifier stores are reset first because they outlive a single test, and a value left by
// another one would make the "off" half fail. The ifv and open_udid fields are present whether or
// not there is an advertising id.
TEST(QVCDevice, AdvertisingIdOnlyWhileTrackingIsOn) {
    svc::DeviceIdentifiers::reset();
    svc::AdvertisingIdentifier::reset();
    auto off = QVCDevice().message();
    EXPECT_FALSE(off->has_ifa());
    EXPECT_TRUE(off->has_ifv());
    EXPECT_TRUE(off->has_open_udid());
    EXPECT_EQ(off->ifv().size(), 36u);

    // The flag passed with the id is what lets it into the message. A new QVCDevice is built for
    // the next check, so it meets the changed state.
    svc::AdvertisingIdentifier::set("AAAA-1", true);
    auto on = QVCDevice().message();
    EXPECT_EQ(on->ifa(), "AAAA-1");
    // The identifiers are kept: a later launch reads the same ones.
    std::string ifv = on->ifv();
    svc::DeviceIdentifiers::reset();
    EXPECT_EQ(QVCDevice().message()->ifv(), ifv);
    // Clears the advertising id again so that later tests start without one.
    svc::AdvertisingIdentifier::reset();
}

// Fixed identifiers make the expected strings exact. The test then covers three forms: a platform
// with nothing set, one with token and place, and one read back from an archive.
TEST(QVCPlatform, MessageFieldsAndArchive) {
    svc::DeviceIdentifiers::set("IFV-1", "SHARED-1", "iPhone6,2");
    QVCPlatform bare;
    auto info = bare.message();
    EXPECT_EQ(info->os(), "iOS");
    EXPECT_EQ(info->manufacturer(), "Apple");
    EXPECT_EQ(info->model(), "iPhone6,2");
    EXPECT_EQ(info->device().ifv(), "IFV-1");
    // An unset place must show as absent fields, not as zeros, because latitude 0 and longitude 0
    // are a real position.
    EXPECT_FALSE(info->has_lat());
    EXPECT_FALSE(info->has_lon());
    EXPECT_FALSE(info->has_field_7());
    EXPECT_FALSE(info->has_push_token());
    EXPECT_FALSE(info->time_zone().empty());
    // IsInitialized is true when every required protobuf field is filled, so even a bare platform
    // gives a message that can be serialised.
    EXPECT_TRUE(info->IsInitialized());

    auto placed = platformAt(52.5, 13.4).message();
    // Exact comparison works because the coordinates pass through unrounded; 13.4 has no exact
    // binary form, yet the same double must come out.
    EXPECT_EQ(placed->lat(), 52.5);
    EXPECT_EQ(placed->lon(), 13.4);
    EXPECT_EQ(placed->push_token(), "token-1");

    // Read back from an archive: stored token and place, device ids of this launch.
    svc::DeviceIdentifiers::set("IFV-2", std::nullopt);
    auto back = QVCPlatform::fromArchive(throughArchive(platformAt(52.5, 13.4).archive()));
    EXPECT_EQ(back.pushToken(), "token-1");
    EXPECT_EQ(back.location(), (QVCLocation{52.5, 13.4}));
    EXPECT_EQ(back.message()->device().ifv(), "IFV-2");
    // Drops the made-up identifiers, which would otherwise be seen by whatever test runs next in
    // this process.
    svc::DeviceIdentifiers::reset();
}

// An empty archive reads as default credentials, the same rule as for QVCUser. Callers get an
// object either way and have to look at its fields to learn whether anything was stored.
TEST(QVCCredentials, ArchiveRoundTripAndMissingKeys) {
    QVCCredentials credentials{"dev-1", kQVCLoginModeDevice, "cust-9"};
    EXPECT_EQ(QVCCredentials::fromArchive(throughArchive(credentials.archive())), credentials);
    EXPECT_EQ(QVCCredentials::fromArchive({}), QVCCredentials());
}

// ---- attributes and operations

TEST(QVCUserAttributeOperation, FactoriesAndMessages) {
    // The factories return a result that may be empty, hence the ASSERT before it is dereferenced.
    auto runs = QVCUserAttributeOperation::addOperationWithName("runs", std::int64_t(1));
    ASSERT_TRUE(runs);
    auto m = runs->message();
    EXPECT_EQ(m->op(), api::ADD);
    EXPECT_EQ(m->attribute().name(), "runs");
    // Just the kind of value that was given may be present. The other three are checked by
    // presence, since reading an absent protobuf field would give a default and hide the
    // difference.
    EXPECT_TRUE(m->attribute().value().has_long_value());
    EXPECT_EQ(m->attribute().value().long_value(), 1);
    EXPECT_FALSE(m->attribute().value().has_string_value());
    EXPECT_FALSE(m->attribute().value().has_double_value());
    EXPECT_FALSE(m->attribute().value().has_date_value());

    // Dates follow the birthday rule: 1.0005 s is cut to 1000 ms. Reading the message back
    // therefore gives 1.0, so a trip through the message loses anything finer than a millisecond.
    auto date = QVCUserAttributeOperation::setOperationWithNameDateValue("seen", 1.0005);
    ASSERT_TRUE(date);
    auto dm = date->message();
    EXPECT_EQ(dm->op(), api::SET);
    EXPECT_EQ(dm->attribute().value().date_value(), 1000u);
    EXPECT_EQ(QVCUserAttribute::attributeWithMessage(dm->attribute()).dateValue, 1.0);

    // A factory gives nothing when either the value or the name is missing, so no half-filled
    // operation comes out of it.
    EXPECT_FALSE(QVCUserAttributeOperation::setOperationWithNameStringValue("x", std::nullopt));
    EXPECT_FALSE(QVCUserAttributeOperation::setOperationWithNameStringValue(std::nullopt, "v"));

    // An attribute without a value writes no value part, and a message without one reads back as
    // an attribute with just a name. Both directions have to agree, or a name-only attribute would
    // change on the way.
    QVCUserAttribute nameOnly;
    nameOnly.name = "n";
    auto only = nameOnly.message();
    EXPECT_TRUE(only->has_name());
    EXPECT_FALSE(only->has_value());
    api::UserAttribute bare;
    bare.set_name("b");
    QVCUserAttribute named;
    named.name = "b";
    EXPECT_EQ(QVCUserAttribute::attributeWithMessage(bare), named);
}

// One attribute carries all four kinds of value at once, so a kind dropped or mixed up by the
// archive breaks the comparison. The integer is 2 to the 40th, 1099511627776, which does not fit
// in 32 bits; 12.5 and 0.25 are exact in binary.
TEST(QVCUserAttributeOperation, ArchiveKeepsTypeAndEveryValue) {
    QVCUserAttribute attribute{"mixed", "text", 12.5, std::int64_t(1) << 40, 0.25};
    for (auto type : {QVCUserAttributeOperation::kSet, QVCUserAttributeOperation::kAdd}) {
        SCOPED_TRACE(type);
        QVCUserAttributeOperation operation{type, attribute};
        auto back = QVCUserAttributeOperation::fromArchive(throughArchive(operation.archive()));
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, operation);
    }
    // An empty archive gives no operation at all, unlike users and credentials, which fall back to
    // defaults.
    EXPECT_FALSE(QVCUserAttributeOperation::fromArchive({}));
}

// ---- tracked events

TEST(QVCTrackEventRequest, PayloadFromTheProperties) {
    auto event = RXRequest::request<QVCTrackEventRequest>();
    event->setEventId(100);
    event->setTimestamp(1.0);
    // Parameter values travel as text, so the number 5 is expected as "5". With "gone" skipped,
    // "name" moves up to index 1.
    event->setParams({{"count", base::Value(5)}, {"gone", base::Value()}, {"name", "x"}});
    auto payload = sentPayload<click::TrackEventRequest>(*event);
    EXPECT_EQ(payload.event_id(), 100u);
    // The timestamp is set in seconds and sent in milliseconds: 1.0 becomes 1000.
    EXPECT_EQ(payload.timestamp(), 1000u);
    EXPECT_FALSE(payload.has_setting_id());
    EXPECT_FALSE(payload.has_token());
    ASSERT_EQ(payload.params_size(), 2);  // the one without value is left out
    EXPECT_EQ(payload.params(0).value(), "5");
    EXPECT_EQ(payload.params(1).name(), "name");

    // Generated again (new session id): the same payload, parameters not doubled.
    event->setSessionId("s");
    // The session id belongs to the envelope, so changing it must leave the payload bytes alone.
    // If rebuilding appended to the old payload, the second one would hold four parameters instead
    // of two.
    EXPECT_EQ(sentPayload<click::TrackEventRequest>(*event).SerializeAsString(),
              payload.SerializeAsString());
}

// The id 5000000000 is above 4294967295, the largest unsigned 32-bit value, and the time is above
// 2147483647, the largest signed one. The archive keeps whole seconds, so 4102444800.7 comes back
// as 4102444800.0.
TEST(QVCTrackEventRequest, ArchiveKeeps64BitIdAndTimeAndIsAFreshRequest) {
    auto event = RXRequest::request<QVCTrackEventRequest>();
    event->setEventId(5000000000ull);
    event->setSettingId("s1");
    event->setToken("tok");
    event->setTimestamp(4102444800.7);  // 2100, beyond 32 bits
    event->setParams({{"a", "b"}});
    event->setCorrelationId(9);
    event->setSessionId("sid");
    auto back = QVCTrackEventRequest::fromArchive(throughArchive(event->archive()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->eventId(), 5000000000ull);
    EXPECT_EQ(back->settingId(), "s1");
    EXPECT_EQ(back->token(), "tok");
    EXPECT_EQ(back->timestamp(), 4102444800.0);
    EXPECT_EQ(back->params(), event->params());
    EXPECT_EQ(back->action(), QVCTrackEventRequest::kAction);
    // The correlation id and session id were set before archiving but must not come back: they
    // belong to one sending, and a restored event is sent as a new request.
    EXPECT_FALSE(back->hasCorrelationId());
    EXPECT_FALSE(back->sessionId());
    // An archive without an event gives null, so a caller has to test the result before using it.
    EXPECT_FALSE(QVCTrackEventRequest::fromArchive({}));
}

// Events at 10, 20 and 30 s must arrive as 10000, 20000 and 30000 ms in the order they were
// queued. The bulk request's own time, 99 s, goes in a separate field and must not replace theirs.
TEST(QVCTrackEventsBulkRequest, EventsInQueueOrderWithTheirOwnTimes) {
    std::vector<std::shared_ptr<QVCTrackEventRequest>> events;
    for (int i = 1; i <= 3; ++i) {
        auto event = RXRequest::request<QVCTrackEventRequest>();
        event->setEventId(std::uint64_t(i));
        event->setTimestamp(10.0 * i);
        events.push_back(event);
    }
    auto bulk = RXRequest::request<QVCTrackEventsBulkRequest>();
    bulk->setEvents(events);
    bulk->setTimestamp(99);
    api::Message envelope;
    auto payload = sentPayload<click::TrackEventsBulkRequest>(*bulk, &envelope);
    EXPECT_EQ(envelope.action(), QVCTrackEventsBulkRequest::kAction);
    EXPECT_EQ(payload.timestamp(), 99000u);
    ASSERT_EQ(payload.events_size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(payload.events(i).event_id(), std::uint32_t(i + 1));
        EXPECT_EQ(payload.events(i).timestamp(), std::uint64_t(10000 * (i + 1)));
    }
}

// ---- requests

TEST(QVCSignUpRequest, PayloadFields) {
    // A table row gives the inputs and the install time expected in the payload, where an empty
    // field6 means the field is absent. 2.9999 s must give 2999, which shows that the fraction is
    // cut and not rounded to 3000.
    struct Case {
        const char* name;
        bool upgrade;
        std::optional<double> installTime;
        std::optional<std::uint64_t> field6;
    };
    const Case cases[] = {
        {"plain", false, 2.5, 2500},
        {"cutFraction", false, 2.9999, 2999},
        {"upgrade", true, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto request = RXRequest::request<QVCSignUpRequest>();
        request->appId = "0123456789abcdef01234567";
        request->login = "dev-1";
        request->loginMode = kQVCLoginModeDevice;
        request->platform = QVCPlatform();
        request->user = QVCUser();
        request->shouldUpgrade = c.upgrade;
        request->installTime = c.installTime;
        api::Message envelope;
        auto payload = sentPayload<api::SignUpRequest>(*request, &envelope);
        EXPECT_EQ(envelope.action(), QVCSignUpRequest::kAction);
        // No session id was set on the request, so the envelope has none. The compressed flag is
        // absent too, in contrast to the offers and attributes requests further down, which ask
        // for a compressed reply.
        EXPECT_FALSE(envelope.has_session_id());
        EXPECT_FALSE(envelope.has_compressed());
        EXPECT_TRUE(envelope.requires_response());
        // The upgrade field is written when true and otherwise left out, so its presence alone
        // already equals the flag.
        EXPECT_EQ(payload.has_upgrade(), c.upgrade);
        if (c.upgrade) {
            EXPECT_TRUE(payload.upgrade());
        }
        EXPECT_EQ(payload.has_install_time(), c.field6.has_value());
        if (c.field6) {
            EXPECT_EQ(payload.install_time(), *c.field6);
        }
        EXPECT_FALSE(payload.has_customer_id());
        EXPECT_FALSE(payload.has_source());
        EXPECT_EQ(payload.login_mode(), "device");
    }
}

// The login payload is filled from the four properties set here. The final check makes sure that
// nothing else slips in beside them.
TEST(QVCLoginRequest, CarriesLoginModeAppAndPlatformOnly) {
    auto request = RXRequest::request<QVCLoginRequest>();
    request->appId = "app";
    request->login = "u-1";
    request->loginMode = kQVCLoginModeUser;
    request->platform = QVCPlatform();
    auto payload = sentPayload<api::LoginRequest>(*request);
    EXPECT_EQ(payload.login(), "u-1");
    EXPECT_EQ(payload.login_mode(), "user");
    EXPECT_EQ(payload.app_id(), "app");
    EXPECT_TRUE(payload.has_platform());
    EXPECT_FALSE(payload.has_field_4());
}

// Four operations go in and two come out: type 7 has no counterpart in the protocol, and an
// attribute without a name cannot be addressed. The others keep their order, so "lang" moves from
// index 3 to index 1.
TEST(QVCUpdateProfileRequest, OperationsOnlyAndUncarriableOperationsLeftOut) {
    auto request = RXRequest::request<QVCUpdateProfileRequest>();
    request->operations.push_back(
        *QVCUserAttributeOperation::addOperationWithName("runs", std::int64_t(1)));
    QVCUserAttribute odd;
    odd.name = "odd";
    odd.stringValue = "v";
    request->operations.push_back(QVCUserAttributeOperation{7, odd});  // neither set nor add
    request->operations.push_back(QVCUserAttributeOperation{1, QVCUserAttribute()});  // no name
    request->operations.push_back(
        *QVCUserAttributeOperation::setOperationWithNameStringValue("lang", "de"));
    auto payload = sentPayload<api::UpdateProfileRequest>(*request);
    // The profile parts that were not set are absent from the message rather than sent empty.
    EXPECT_FALSE(payload.has_user());
    EXPECT_FALSE(payload.has_platform());
    ASSERT_EQ(payload.operations_size(), 2);
    EXPECT_EQ(payload.operations(0).attribute().name(), "runs");
    EXPECT_EQ(payload.operations(1).attribute().name(), "lang");
}

// A parameter without a value is skipped, so "ver" lands at index 1. Setting a session id makes
// the payload be built anew, and equal bytes show that the list started empty again.
TEST(QVCGetUserOffersRequest, CompressedReplyAskedAndParamsNotDoubled) {
    auto request = RXRequest::request<QVCGetUserOffersRequest>();
    request->params = {{"lang", "en"}, {"broken", std::nullopt}, {"ver", "1.2"}};
    api::Message envelope;
    auto first = sentPayload<api::GetUserOffersRequest>(*request, &envelope);
    EXPECT_TRUE(envelope.compressed());
    EXPECT_EQ(envelope.action(), QVCGetUserOffersRequest::kAction);
    ASSERT_EQ(first.params_size(), 2);
    EXPECT_EQ(first.params(1).key(), "ver");
    request->setSessionId("s2");
    EXPECT_EQ(sentPayload<api::GetUserOffersRequest>(*request).SerializeAsString(),
              first.SerializeAsString());

    auto attributes = RXRequest::request<QVCGetUserAttributesRequest>();
    attributes->names = {"runs"};
    auto names = sentPayload<api::GetUserAttributesRequest>(*attributes, &envelope);
    EXPECT_TRUE(envelope.compressed());
    EXPECT_EQ(names.names(0), "runs");
}

// ---- replies

template <class Response>
std::shared_ptr<Response> replyOf(const std::shared_ptr<RXRequest>& request,
                                  const std::string& payload) {
    // Stands in for the server: a reply with status 200, the payload if there is one, and a
    // correlation id.
    api::Message envelope;
    envelope.set_correlation_id(100);
    envelope.set_status(200);
    // An empty payload leaves the field unset, so these replies have no payload at all rather than
    // one of zero length.
    if (!payload.empty()) envelope.set_payload(payload);
    // The serialised string is a temporary that lives until this call returns, so the pointer
    // stays valid throughout. ByteSizeLong matches its length because the envelope does not change
    // in between.
    auto plain = RXMessage::messageFromData(
        reinterpret_cast<const std::uint8_t*>(envelope.SerializeAsString().data()),
        envelope.ByteSizeLong());
    // The request chooses the response class. If it picks another one than Response the cast gives
    // null, which is why callers assert the result first.
    return std::dynamic_pointer_cast<Response>(request->specificMessageFromMessage(plain));
}

// A reply without a payload still gives a response object of the right class. Strings read as
// empty and the attributes as an empty collection, but settings() gives no list at all, so callers
// have to test it before use.
TEST(QVCResponses, EmptyRepliesReadAsEmptyValues) {
    auto login = replyOf<QVCLoginResponse>(RXRequest::request<QVCLoginRequest>(), "");
    ASSERT_TRUE(login);
    EXPECT_EQ(login->sessionId(), "");
    auto signUp = replyOf<QVCSignUpResponse>(RXRequest::request<QVCSignUpRequest>(), "");
    ASSERT_TRUE(signUp);
    EXPECT_EQ(signUp->customerId(), "");
    auto offers =
        replyOf<QVCGetUserOffersResponse>(RXRequest::request<QVCGetUserOffersRequest>(), "");
    ASSERT_TRUE(offers);
    EXPECT_FALSE(offers->settings());
    auto attributes = replyOf<QVCGetUserAttributesResponse>(
        RXRequest::request<QVCGetUserAttributesRequest>(), "");
    ASSERT_TRUE(attributes);
    EXPECT_TRUE(attributes->attributes().empty());

    api::SignUpResponse filled;
    filled.set_customer_id("c");
    filled.set_session_id("s");
    signUp = replyOf<QVCSignUpResponse>(RXRequest::request<QVCSignUpRequest>(),
                                        filled.SerializeAsString());
    EXPECT_EQ(signUp->customerId(), "c");
    EXPECT_EQ(signUp->sessionId(), "s");
}

// The log is built from the raw reply, with the keys in alphabetical order. The first setting's
// text is valid JSON and appears as a nested object; the second's is not, so its "settings" key is
// left out while the rest of the entry stays.
TEST(QVCResponses, SettingsReplyLogsEachSetting) {
    api::GetUserOffersResponse filled;
    auto* first = filled.add_settings();
    first->set_setting_id("1");
    first->set_name("apps");
    first->set_settings(R"({"type":"apps"})");
    first->set_param(2);
    first->set_type("apps");
    auto* second = filled.add_settings();
    second->set_setting_id("2");
    second->set_name("tag");
    second->set_settings("not json");
    second->set_param(0);
    second->set_type("tag");
    auto offers = replyOf<QVCGetUserOffersResponse>(RXRequest::request<QVCGetUserOffersRequest>(),
                                                    filled.SerializeAsString());
    ASSERT_TRUE(offers);
    EXPECT_EQ(base::toJson(offers->logObject()),
              R"([{"name":"apps","param":2,"setting_id":"1","settings":{"type":"apps"},)"
              R"("type":"apps"},{"name":"tag","param":0,"setting_id":"2","type":"tag"}])");
    auto none =
        replyOf<QVCGetUserOffersResponse>(RXRequest::request<QVCGetUserOffersRequest>(), "");
    // Without settings the log is an empty array, not null, although settings() itself gives
    // nothing for such a reply.
    EXPECT_EQ(base::toJson(none->logObject()), "[]");
}

// The settings reply's caps: the count is checked before anything is built, the size before
// (and while) inflating; a refused reply reads as unreadable and brings no settings.
TEST(QVCResponses, SettingsRepliesBeyondTheCapsAreRefusedUnread) {
    // Builds a payload of count settings whose JSON text is padded with textBytes letters, so
    // count and size can be varied separately. The value names the type "app" while the message
    // field says "default", which the last check of this test relies on.
    auto payloadOf = [](std::size_t count, std::size_t textBytes) {
        api::GetUserOffersResponse offers;
        for (std::size_t i = 0; i < count; ++i) {
            auto* s = offers.add_settings();
            s->set_setting_id(std::to_string(i));
            s->set_name("n");
            s->set_settings(R"({"type":"app","pad":")" + std::string(textBytes, 'p') + "\"}");
            s->set_param(0);
            s->set_type("default");
        }
        return offers.SerializeAsString();
    };
    // The limits come from the class, so the table moves with them if they change.
    const std::size_t most = QVCGetUserOffersResponse::kMaxSettings;
    const std::size_t bytes = QVCGetUserOffersResponse::kMaxPayloadBytes;
    // The 100 bytes taken off in the "just under" row leave room for the JSON frame and the other
    // fields. With the full number of letters, the padding alone reaches the limit and the frame
    // goes past it. The third row is patched after the table by its index, so rows must not be put
    // in front of it.
    struct Case {
        const char* name;
        std::string payload;
        bool compressed;
        std::size_t settings;  // 0: refused
    } cases[] = {
        {"as many settings as allowed", payloadOf(most, 0), false, most},
        {"one setting more", payloadOf(most + 1, 0), false, 0},
        {"one more, as empty records", std::string((most + 1) * 2, '\0'), false, 0},
        {"a payload just under the size", payloadOf(1, bytes - 100), false, 1},
        {"a payload over the size", payloadOf(1, bytes), false, 0},
        {"the same, compressed", payloadOf(1, bytes), true, 0},
        {"many settings, compressed", payloadOf(200000, 0), true, 0},
    };
    // Empty records: field 1 with length 0, the smallest form of a setting.
    for (std::size_t i = 0; i < cases[2].payload.size(); i += 2) cases[2].payload[i] = '\x0a';
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        api::Message envelope;
        envelope.set_correlation_id(100);
        envelope.set_status(200);
        if (c.compressed) {
            // Long runs of one letter and repeated records deflate to a small fraction of their
            // length. The bytes on the wire then say little about the real size, and the limit has
            // to hold for the inflated data.
            auto packed = RXDeflate::dataWithDeflatedBytes(
                reinterpret_cast<const std::uint8_t*>(c.payload.data()), c.payload.size());
            envelope.set_payload(std::string(packed.begin(), packed.end()));
            envelope.set_compressed(true);
        } else {
            envelope.set_payload(c.payload);
        }
        const std::string wire = envelope.SerializeAsString();
        auto plain = RXMessage::messageFromData(reinterpret_cast<const std::uint8_t*>(wire.data()),
                                                wire.size());
        auto request = RXRequest::request<QVCGetUserOffersRequest>();
        auto offers = std::dynamic_pointer_cast<QVCGetUserOffersResponse>(
            request->specificMessageFromMessage(plain));
        // A refused reply is still a response object, not null; the refusal shows in its status.
        ASSERT_TRUE(offers);
        auto settings = offers->settings();
        if (c.settings == 0) {
            // The envelope said 200, but the refusal replaces that status. Neither the built list
            // nor the parsed payload may hold a setting, so nothing is left half read.
            EXPECT_EQ(offers->status(), kRXUnreadablePayloadStatus);
            EXPECT_FALSE(settings);
            EXPECT_EQ(offers->payload().settings_size(), 0);
            continue;
        }
        EXPECT_EQ(offers->status(), 200u);
        ASSERT_TRUE(settings);
        ASSERT_EQ(settings->size(), c.settings);
        // The type named in the value wins over the message's "default". Looking at the last
        // setting also shows that the list was built to its end.
        EXPECT_EQ(settings->back()->type(), "app");
    }
}

// ---- settings

TEST(QVCSetting, MessageFormsAndArchive) {
    // A message with fields missing still gives a setting: the absent name reads as an empty
    // string and the absent param as no value, not 0. The type comes from the JSON text, as the
    // message has none of its own.
    api::UserSetting partial;
    partial.set_setting_id("7");
    partial.set_settings(R"({"type":"apps"})");
    auto setting = QVCSetting::settingWithMessage(partial);
    EXPECT_EQ(setting->settingId(), "7");
    EXPECT_EQ(setting->name(), "");
    EXPECT_FALSE(setting->param());
    EXPECT_EQ(setting->type(), "apps");
    EXPECT_FALSE(setting->message());  // no name

    // A name is enough to make the message possible. The param that was never set is then written
    // as 0, while the type is left out because the one found in the value is not the setting's
    // own.
    setting->setName("apps list");
    auto m = setting->message();
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->has_param());
    EXPECT_EQ(m->param(), 0);
    EXPECT_FALSE(m->has_type());

    setting->setParam(-3);
    setting->setType("default");
    auto back = QVCSetting::fromArchive(throughArchive(setting->archive()));
    EXPECT_EQ(back->settingId(), "7");
    EXPECT_EQ(back->name(), "apps list");
    EXPECT_EQ(back->param(), -3);
    EXPECT_EQ(back->trackingParameter(), "-3");
    // The own type and the type in effect are separate: "default" is stored and comes back, yet
    // type() still answers with the "apps" named in the value.
    EXPECT_EQ(back->ownType(), "default");
    EXPECT_EQ(back->type(), "apps");
}

// The type a setting's value names is looked for once, and again after a new value.
TEST(QVCSetting, TypeFollowsTheValue) {
    QVCSetting setting;
    // The closing brace is missing, so the text does not parse.
    setting.setSettings(R"({"type": "apps")");  // cut short: no type until it parses
    EXPECT_EQ(setting.type(), "");
    QVCSetting parsed;
    parsed.setSettings(R"({"type": "apps"})");
    EXPECT_EQ(parsed.type(), "apps");
    parsed.setValue(base::Value::dictionary({{"type", base::Value("offer")}}));
    EXPECT_EQ(parsed.type(), "offer");
    // The new value has no "type" key, so the answer must drop to empty; a remembered "offer" from
    // the previous value would be wrong.
    parsed.setValue(base::Value::dictionary({{"kind", base::Value("offer")}}));
    EXPECT_EQ(parsed.type(), "");
    // When the value names no type, the setting's own one is used.
    parsed.setType("popup");
    EXPECT_EQ(parsed.type(), "popup");
    // An own type of "default" counts as no type, so the copy answers with an empty string. The
    // copy must not go on giving the "popup" it was copied with.
    QVCSetting copy = parsed;
    copy.setType("default");
    EXPECT_EQ(copy.type(), "");
}
