/*
 * Checks the CRM wire layer from the inside out: protobuf schemas down to single bytes, the
 * envelope message wrapped around them, deflate packing, and the message queue. The message tests
 * share one path: a payload is built as raw bytes, optionally deflated, wrapped by reply(), read
 * with RXMessage::messageFromData and then turned into a typed response by the request that asked
 * for it. The expected bytes are a contract with the server, so a failure in the schema tests
 * means the format on the wire has changed. The tests share no mutable state and can run in any
 * order.
 */
#include <gtest/gtest.h>

#include "CrmTestSupport.h"
#include "crm/wire/CRMError.h"
#include "crm/wire/RXDeflate.h"
#include "crm/wire/RXMessagesQueue.h"
#include "crm/wire/proto/CRM_core.pb.h"

using namespace crmtest;

namespace {

// Serves both as reply input and as the expected bytes for payloadWithUnknownFields(), which
// repeats the same five values by hand. Change a value here and it must change there too.
std::string peersPayload() {
    api::GetUserOffersResponse offers;
    auto* s = offers.add_settings();
    s->set_setting_id("1");
    s->set_name("banner");
    s->set_settings("{}");
    s->set_param(3);
    s->set_type("default");
    return offers.SerializeAsString();
}

// Null becomes a marker instead of an empty string, since an empty string is a valid serialization
// of an empty message. The marker itself does not parse as protobuf: '<' is 0x3C, an end-group tag
// with no group open, so tests that parse the result fail on null.
std::string bytesOf(const base::Data* data) {
    return data ? std::string(data->begin(), data->end()) : std::string("<none>");
}

// ---- schemas: the wire bytes that the server depends on

TEST(CrmSchema, SerializesToTheExpectedBytes) {
    // Setting a field to an empty string still makes it present, so it goes out as tag 0A and
    // length 00. Dropping the set call would give no bytes at all.
    api::UserInfo user;
    user.set_nick("");
    api::DeviceIds ids;
    // Field 16 is the first number whose tag needs two bytes: 16 << 3 | 2 = 130, written as the
    // varint 82 01. Length 01 and 'A' (41) follow.
    ids.set_ifa("A");
    click::TrackEventRequest event;
    // 307 is 2 * 128 + 51, so the varint is 51 with the continuation bit (B3) and then 02, after
    // tag 08 for field 1.
    event.set_event_id(307);
    click::TrackEventRequest eventAtZero;
    eventAtZero.set_event_id(1);
    eventAtZero.set_timestamp(0);
    api::PlatformInfo platform;
    platform.set_os("iOS");
    platform.set_time_zone("UTC");
    // Tag 49 is 9 << 3 | 1, field 9 as a fixed 64-bit value, hence eight zero bytes. The time zone
    // does not appear in the expected prefix because fields are written in order of their numbers
    // and its number is higher.
    platform.set_lat(0);
    api::LoginRequest login;
    login.set_login("L");
    login.set_login_mode("device");
    login.set_app_id("X");
    *login.mutable_platform() = platform;
    // Only app_id is filled in, so the table below uses SerializePartialAsString, which skips the
    // check for required fields.
    api::SignUpRequest signUp;
    signUp.set_app_id("X");

    struct Case {
        const char* name;
        std::string bytes;
        std::string expectedPrefix;
    } cases[] = {
        {"UserInfo with an empty nick", user.SerializeAsString(), "0A 00"},
        {"TrackEventRequest 307", event.SerializeAsString(), "08 B3 02"},
        {"DeviceIds ifa is field 16", ids.SerializeAsString(), "82 01 01 41"},
        {"timestamp present at 0 is written", eventAtZero.SerializeAsString(), "08 01 20 00"},
        {"lat present at 0 is written", platform.SerializeAsString(),
         "0A 03 69 4F 53 49 00 00 00 00 00 00 00 00"},
        {"LoginRequest: login under 0x0A", login.SerializeAsString(), "0A 01 4C 12 06"},
        {"SignUpRequest: app_id under 0x0A", signUp.SerializePartialAsString(), "0A 01 58"},
        {"empty GetUserOffersRequest", api::GetUserOffersRequest().SerializeAsString(), ""},
    };
    // Only the start of each message is compared, so a case can pin its leading fields without
    // spelling out the rest.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hex(c.bytes).substr(0, c.expectedPrefix.size()), c.expectedPrefix);
    }
    EXPECT_EQ(hex(event.SerializeAsString()), "08 B3 02");
    EXPECT_EQ(hex(user.SerializeAsString()), "0A 00");
    // app_id is field 3 in LoginRequest but field 1 in SignUpRequest; the same value travels under
    // different tags, so the two messages are not interchangeable on the wire.
    EXPECT_NE(hex(login.SerializeAsString()).find("1A 01 58"),
              std::string::npos);  // app_id under 0x1A
}

TEST(CrmSchema, RequiredFieldsDecideInitialization) {
    api::PlatformInfo noZone;
    noZone.set_os("iOS");
    EXPECT_FALSE(noZone.IsInitialized());
    api::SignUpRequest signUp;
    signUp.set_app_id("app");
    signUp.set_login("device-1");
    signUp.set_login_mode("device");
    *signUp.mutable_platform() = noZone;
    signUp.mutable_user()->set_nick("");
    EXPECT_FALSE(signUp.IsInitialized());  // a required sub-message misses a field
    signUp.mutable_platform()->set_time_zone("Europe/Berlin");
    EXPECT_TRUE(signUp.IsInitialized());
    // An unset optional field does not hold back initialization, and it still reads as absent.
    EXPECT_FALSE(signUp.has_upgrade());

    api::UserAttributeOp op;
    EXPECT_EQ(op.op(), api::SET);  // the enum's first value while absent
    op.mutable_attribute()->set_name("level");
    // Reading op() above returned a default but did not make the field present, and a name alone
    // does not complete the message.
    EXPECT_FALSE(op.IsInitialized());

    // An empty list of events is acceptable once the timestamp is set, but initialization is
    // checked through every nested element: one param without a value makes the whole bulk request
    // incomplete.
    click::TrackEventsBulkRequest bulk;
    EXPECT_FALSE(bulk.IsInitialized());
    bulk.set_timestamp(1);
    EXPECT_TRUE(bulk.IsInitialized());
    bulk.add_events()->set_event_id(5);
    bulk.mutable_events(0)->add_params()->set_name("title");  // value missing
    EXPECT_FALSE(bulk.IsInitialized());
    EXPECT_EQ(api::UserInfo().GetTypeName(), "com.nevoria.crm.server.core.api2.UserInfo");
    EXPECT_EQ(click::TrackEventRequest().GetTypeName(),
              "com.nevoria.crm.server.clickstream.api2.TrackEventRequest");
}

// The byte literal is split before "a" because a hex escape takes as many hex digits as follow:
// "\x01a" would become the single byte 1A. The explicit length of 7 must match the bytes written.
TEST(CrmSchema, ParsingDropsUnknownFieldsAndForeignEnumValues) {
    // UserAttributeOp { attribute { name "a" }, op 3 }: 3 is no ValueUpdateOp.
    std::string op = std::string(
        "\x0A\x03\x0A\x01"
        "a"
        "\x10\x03",
        7);
    api::UserAttributeOp parsed;
    // A proto2 parser treats an unlisted enum value as an unknown field, so op stays absent
    // instead of holding 3. ParseFromString also returns false when a required field is missing
    // after parsing.
    EXPECT_FALSE(parsed.ParseFromString(op));
    EXPECT_FALSE(parsed.has_op());

    api::UserSetting setting;
    setting.set_setting_id("s");
    setting.set_name("n");
    setting.set_settings("{}");
    setting.set_param(4);
    setting.set_type("t");
    std::string withUnknown =
        setting.SerializeAsString() + std::string("\x38\x07", 2);  // field 7 = 7
    api::UserSetting again;
    ASSERT_TRUE(again.ParseFromString(withUnknown));  // skipped, the known fields intact
    EXPECT_EQ(again.param(), 4);
    EXPECT_EQ(again.type(), "t");
}

// ---- RXMessage

TEST(RXMessage, NewMessageReadsAbsentValues) {
    auto m = RXMessage::message();
    EXPECT_EQ(m->action(), kRXAbsentId);
    EXPECT_EQ(m->correlationId(), kRXAbsentId);
    EXPECT_EQ(m->status(), 0u);
    EXPECT_TRUE(m->requiresResponse());
    EXPECT_FALSE(m->compressed());
    EXPECT_FALSE(m->sessionId());
    EXPECT_FALSE(m->statusString());
    EXPECT_FALSE(m->actionName());
    // Storing kRXAbsentId is not the same as never setting an action: action() reads the same, but
    // actionName() changes from no value to an empty string. Action 0 is a real action and gets a
    // name.
    m->setAction(kRXAbsentId);
    EXPECT_EQ(m->actionName(), std::string());
    m->setAction(0);
    EXPECT_EQ(m->actionName(), "0 (RXMessage)");
}

TEST(RXMessage, FailureStartsAbove399) {
    struct Case {
        std::uint32_t status;
        bool failed;
    } cases[] = {{200, false}, {399, false}, {400, true}, {408, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        auto m = RXMessage::messageFromData(nullptr, 0);
        ASSERT_TRUE(m);  // an empty envelope is a valid one
        std::string bytes = reply(7, c.status);
        // The status text is added in every case, including 200 and 399. That way a missing
        // errorString() there can only come from the status, not from an envelope without text.
        api::Message env;
        env.ParseFromString(bytes);
        env.set_status_string("text");
        bytes = env.SerializeAsString();
        m = RXMessage::messageFromData(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                       bytes.size());
        ASSERT_TRUE(m);
        EXPECT_EQ(m->isFailed(), c.failed);
        EXPECT_EQ(m->errorString(), c.failed ? std::optional<std::string>("text") : std::nullopt);
        EXPECT_EQ(m->descriptionShort().find("error: text") != std::string::npos, c.failed);
    }
}

TEST(RXMessage, SettersDropTheCachedBytes) {
    auto request = RXRequest::request<TrackRequest>();
    request->payload().set_event_id(307);
    request->setCorrelationId(100);
    std::string first = bytesOf(request->data());
    EXPECT_EQ(bytesOf(request->data()), first);
    // data() keeps its serialized bytes between reads, so a setter has to discard them. Otherwise
    // the request would go out with correlation id 100 after being given 101.
    request->setCorrelationId(101);
    std::string second = bytesOf(request->data());
    EXPECT_NE(first, second);
    api::Message env;
    ASSERT_TRUE(env.ParseFromString(second));
    EXPECT_EQ(env.correlation_id(), 101u);
    EXPECT_EQ(hex(env.payload()), "08 B3 02");
}

TEST(RXMessage, RequestMissingARequiredFieldProducesNoBytes) {
    auto request = RXRequest::request<TrackRequest>();
    // The param has a name but no value, which leaves the payload uninitialized. data() reports
    // that as null rather than as partial bytes, so callers must check before sending.
    request->payload().add_params()->set_name("title");
    EXPECT_EQ(request->data(), nullptr);
    request->payload().set_event_id(1);
    request->payload().mutable_params(0)->set_value("Main");
    ASSERT_NE(request->data(), nullptr);  // nothing was cached, so the next read serializes
}

TEST(RXMessage, CompressedRequestSendsItsPayloadPlain) {
    auto request = RXRequest::request<OffersRequest>();
    auto* kv = request->payload().add_params();
    kv->set_key("language");
    kv->set_value("en");
    api::Message env;
    ASSERT_TRUE(env.ParseFromString(bytesOf(request->data())));
    // The compressed flag is set, yet the payload parses directly without inflating. On a request
    // the flag therefore does not describe the payload bytes, unlike on a reply, where it decides
    // whether they are inflated.
    EXPECT_TRUE(env.compressed());
    api::GetUserOffersRequest payload;
    ASSERT_TRUE(payload.ParseFromString(env.payload()));
    EXPECT_EQ(payload.params(0).value(), "en");
}

TEST(RXMessage, PingHasNoPayloadField) {
    // A request made without a type has no payload object, and the field must be left out
    // altogether; an empty but present payload would make has_payload() true.
    auto ping = RXRequest::request();
    ping->setAction(0);
    api::Message env;
    ASSERT_TRUE(env.ParseFromString(bytesOf(ping->data())));
    EXPECT_EQ(env.action(), 0u);
    EXPECT_FALSE(env.has_payload());
}

// The two flags are independent: corrupt replaces the payload bytes while compressed still sets
// the envelope flag, so each combination reaches a different step of reading a reply.
struct PayloadCase {
    const char* name;
    bool compressed;
    bool corrupt;
};

class RXMessagePayload : public ::testing::TestWithParam<PayloadCase> {};

TEST_P(RXMessagePayload, ReplyFillsOrKeepsEmpty) {
    const auto& c = GetParam();
    std::string payload = peersPayload();
    if (c.compressed) {
        auto packed = RXDeflate::dataWithDeflatedBytes(
            reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size());
        payload.assign(packed.begin(), packed.end());
    }
    // Replaced after packing, so the flag passed to reply() still holds. With compressed set,
    // inflating fails; without it, protobuf parsing fails at once, because byte 01 is a tag with
    // field number 0, which is illegal.
    if (c.corrupt) payload = "\x01\x02 definitely not deflate";
    std::string bytes = reply(100, 200, payload, c.compressed);
    auto plain = RXMessage::messageFromData(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                            bytes.size());
    ASSERT_TRUE(plain);
    auto request = RXRequest::request<OffersRequest>();
    // The request chooses the response type, and the cast gives null if it built anything other
    // than OffersResponse.
    auto response =
        std::dynamic_pointer_cast<OffersResponse>(request->specificMessageFromMessage(plain));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->request(), request);
    EXPECT_EQ(response->correlationId(), 100u);
    if (c.corrupt) {
        // Not an empty success: a failure the caller sees.
        EXPECT_TRUE(response->isFailed());
        // The envelope itself said 200. The status is overwritten when the payload cannot be read,
        // so code that checks only isFailed() still notices.
        EXPECT_EQ(response->status(), kRXUnreadablePayloadStatus);
        EXPECT_EQ(response->payload().settings_size(), 0);
    } else {
        EXPECT_EQ(response->status(), 200u);
        ASSERT_EQ(response->payload().settings_size(), 1);
        EXPECT_EQ(response->payload().settings(0).name(), "banner");
    }
}

// The last argument turns each case's name into the test name suffix, so names must be unique and
// made only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, RXMessagePayload,
                         ::testing::Values(PayloadCase{"plain", false, false},
                                           PayloadCase{"compressed", true, false},
                                           PayloadCase{"corruptDeflate", true, true},
                                           PayloadCase{"corruptPlain", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RXMessage, EnvelopeCopyKeepsFieldNineAndParsingDropsUnknownFields) {
    api::Message env;
    env.set_correlation_id(5);
    env.set_field_9(true);
    std::string bytes = env.SerializeAsString() + std::string("\x58\x01", 2);  // field 11 = 1
    auto m = RXMessage::messageFromData(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                        bytes.size());
    ASSERT_TRUE(m);
    // Field 9 is known to the schema and survives the copy, while field 11 was dropped during
    // parsing. The copy's bytes therefore equal env without the two appended ones.
    auto copy = RXMessage::messageFromMessage(*m);
    EXPECT_TRUE(copy->msg().has_field_9());
    EXPECT_EQ(bytesOf(copy->data()), env.SerializeAsString());

    // Every byte has its continuation bit set, so the first tag never ends and parsing must fail.
    std::string garbage = "\xff\xff\xff";
    EXPECT_FALSE(RXMessage::messageFromData(reinterpret_cast<const std::uint8_t*>(garbage.data()),
                                            garbage.size()));
}

// The offers payload of peersPayload() with fields the schema does not know, at the top and
// inside the setting.
std::string payloadWithUnknownFields() {
    api::UserSetting setting;
    setting.set_setting_id("1");
    setting.set_name("banner");
    setting.set_settings("{}");
    setting.set_param(3);
    setting.set_type("default");
    std::string inner = setting.SerializeAsString() + std::string("\x58\x01", 2);  // field 11
    // Wraps the setting by hand as field 1 with a length prefix. The length is written as one
    // byte, which is a valid varint only below 128; longer values in the setting would need a
    // two-byte length.
    std::string outer = std::string("\x0a", 1) + char(inner.size()) + inner;
    return outer + std::string("\x62\x03xyz", 5);  // field 12, "xyz"
}

TEST(RXMessage, ParsedPayloadDropsUnknownFieldsWhenSerializedAgain) {
    for (bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "compressed" : "plain");
        std::string payload = payloadWithUnknownFields();
        if (compressed) {
            auto packed = RXDeflate::dataWithDeflatedBytes(
                reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size());
            payload.assign(packed.begin(), packed.end());
        }
        std::string bytes = reply(100, 200, payload, compressed);
        auto plain = RXMessage::messageFromData(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                                bytes.size());
        ASSERT_TRUE(plain);
        auto request = RXRequest::request<OffersRequest>();
        auto response =
            std::dynamic_pointer_cast<OffersResponse>(request->specificMessageFromMessage(plain));
        ASSERT_TRUE(response);
        ASSERT_EQ(response->payload().settings_size(), 1);
        // Equality with the clean payload shows that unknown fields are gone at both levels,
        // whether or not the payload went through inflate.
        EXPECT_EQ(hex(response->payload().SerializeAsString()), hex(peersPayload()));
    }

    // A request rebuilt from a received envelope sends only the fields it knows.
    std::string bytes = reply(100, 200, payloadWithUnknownFields());
    auto plain = RXMessage::messageFromData(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                            bytes.size());
    ASSERT_TRUE(plain);
    // The copy's payload is serialized from the parsed message. Had the received bytes been passed
    // through, fields 11 and 12 would show up in the comparison below.
    auto copy = RXMessage::messageFromMessage<OffersResponse>(*plain);
    api::Message env;
    ASSERT_TRUE(env.ParseFromString(bytesOf(copy->data())));
    EXPECT_EQ(hex(env.payload()), hex(peersPayload()));
}

// ---- inflate

TEST(RXDeflate, InflatesAndReportsFailures) {
    // Repeated characters pack very tightly, which forces the output buffer to grow many times
    // over. The different tail shows that the end of the stream arrives intact.
    std::string text(5000, 'x');
    text += "tail";
    auto packed = RXDeflate::dataWithDeflatedBytes(
        reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    base::Error error;
    auto inflated = RXDeflate::dataWithInflatedBytes(packed.data(), packed.size(), &error);
    ASSERT_TRUE(inflated);  // grows far past one and a half times the input
    EXPECT_EQ(std::string(inflated->begin(), inflated->end()), text);

    // Empty input yields no value but also sets no error, so callers must test the returned
    // optional and not the error. This check has to come before the failing calls below, since
    // they share the same error object.
    EXPECT_FALSE(RXDeflate::dataWithInflatedBytes(packed.data(), 0, &error));
    EXPECT_EQ(error.code(), 0);  // nothing set
    EXPECT_TRUE(error.domain().empty());

    // A stream cut in half is reported as a failure; the part that could be decoded is not
    // returned.
    auto truncated = RXDeflate::dataWithInflatedBytes(packed.data(), packed.size() / 2, &error);
    EXPECT_FALSE(truncated);
    EXPECT_EQ(error.domain(), kRXCompressionErrorDomain);

    std::uint8_t junk[] = {0xff, 0xfe, 0xfd, 0x00};
    EXPECT_FALSE(RXDeflate::dataWithInflatedBytes(junk, sizeof junk, &error));
    EXPECT_NE(error.localizedDescription().find("Decompression of data failed with code"),
              std::string::npos);
}

TEST(RXDeflate, RefusesOutputBeyondTheCap) {
    std::string zeros(RXDeflate::kMaxInflatedSize + 1024, '\0');
    auto bomb = RXDeflate::dataWithDeflatedBytes(
        reinterpret_cast<const std::uint8_t*>(zeros.data()), zeros.size());
    // clear() alone keeps the capacity, so shrink_to_fit() is asked to release the large buffer
    // before inflating allocates its own.
    zeros.clear();
    zeros.shrink_to_fit();
    base::Error error;
    EXPECT_FALSE(RXDeflate::dataWithInflatedBytes(bomb.data(), bomb.size(), &error));
    EXPECT_EQ(error.domain(), kRXCompressionErrorDomain);
}

TEST(RXDeflate, ACallersCapHoldsToTheByte) {
    const std::string text(100000, 'z');
    auto packed = RXDeflate::dataWithDeflatedBytes(
        reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    // The cap is inclusive: 100000 bytes of text pass with a cap of 100001 or 100000 and fail with
    // 99999 or 10. Going over gives no value and an error, not text cut to the cap.
    for (std::size_t cap : {text.size() + 1, text.size(), text.size() - 1, std::size_t(10)}) {
        SCOPED_TRACE(cap);
        base::Error error;
        auto inflated = RXDeflate::dataWithInflatedBytes(packed.data(), packed.size(), &error, cap);
        ASSERT_EQ(inflated.has_value(), cap >= text.size());
        if (inflated) {
            EXPECT_EQ(inflated->size(), text.size());
        } else {
            EXPECT_EQ(error.domain(), kRXCompressionErrorDomain);
        }
    }
}

// ---- queue

TEST(RXMessagesQueue, IsFirstInFirstOut) {
    RXMessagesQueue queue;
    // Null is how an empty queue answers, which is why queueing null is ignored: a stored null
    // could not be told apart from an empty queue.
    EXPECT_EQ(queue.dequeueMessage(), nullptr);
    queue.queueMessage(nullptr);
    EXPECT_TRUE(queue.isEmpty());
    auto a = RXMessage::message();
    auto b = RXMessage::message();
    queue.queueMessage(a);
    queue.queueMessage(b);
    queue.queueMessage(a);
    // The queue holds a, b, a at this point, and removal takes out both entries of a, leaving size
    // 1. b stays although it was created the same way, so messages are not matched by their
    // contents.
    queue.removeMessage(a);
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue.dequeueMessage(), b);
}

}  // namespace
