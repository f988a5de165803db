#include <gtest/gtest.h>

#include <cstdlib>

#include "SocialPeerFixture.h"
#include "platform/base/Json.h"
#include "platform/base/RunLoop.h"
#include "platform/net/CookieStorage.h"
#include "platform/net/NetworkSettings.h"
#include "platform/net/URLError.h"
#include "platform/store/ObjectMapper.h"
#include "platform/svc/AdvertisingIdentifier.h"
#include "platform/svc/DeviceIdentifiers.h"
#include "social/core/QVSDeviceParams.h"
#include "social/core/QVSErrors.h"
#include "social/core/QVSHTTPClient.h"
#include "social/core/QVSObjectRequest.h"
#include "social/core/QVSOperation.h"
#include "social/core/QVSStatus.h"

namespace {

constexpr const char* kSSO = "https://sso.halvio.test/api/v2/";
constexpr const char* kSocial = "https://social.halvio.test/api/v2/";
constexpr const char* kAds = "https://ads.halvio.test/api/v2/";

base::Value json(const char* text) {
    auto parsed = base::parseJson(text);
    EXPECT_TRUE(parsed.ok()) << text;
    return parsed.ok() ? *parsed : base::Value();
}

TEST(SocialHTTPClient, PathsReachTheirServer) {
    QVSHTTPClient client;
    EXPECT_EQ(client.defaultServerURL(), kSSO);
    struct Case {
        unsigned type;
        const char* server;
    };
    const Case cases[] = {
        {QVSPathDeviceRegister, kSSO},         {QVSPathUserInfo, kSSO},
        {QVSPathUserNotifications, kSSO},      {QVSPathUserFeed, kSocial},
        {QVSPathUserObjects, kSocial},         {QVSPathCurrentUserObjects, kSocial},
        {QVSPathComplaint, kSocial},           {QVSPathFeedNearby, kSocial},
        {QVSPathObjectCommentDelete, kSocial}, {QVSPathScreen, kAds},
        {QVSPathMarketplaceScreens, kAds},     {QVSPathMessages, kAds},
    };
    for (const auto& c : cases) {
        auto path = client.pathPatthernWithType(c.type);
        ASSERT_TRUE(path) << c.type;
        SCOPED_TRACE(*path);
        EXPECT_EQ(client.baseURLForPath(*path), c.server);
    }
    EXPECT_EQ(client.baseURLForPath("user/5/complaint_about"), kSocial);
    EXPECT_EQ(client.baseURLForPath("object/upload?object_type=photo"), kSocial);
    EXPECT_FALSE(client.pathPatthernWithType(43));
    EXPECT_EQ(client.pathPatthernWithType(QVSPathCurrentUserInfo),
              client.pathPatthernWithType(QVSPathCurrentUserInfoUpdate));
}

TEST(SocialHTTPClient, HostsComeFromTheEnvironment) {
    setenv("CORVANA_SOCIAL_HOST", "feed.local:8443", 1);
    QVSHTTPClient client;
    EXPECT_EQ(client.baseURLForPath("feed/random"), "https://feed.local:8443/api/v2/");
}

TEST(SocialHTTPClient, ServerLocationsIgnoreBadEntries) {
    QVSHTTPClient client("https://a.test/api/v2",
                         {{"https://b.test/api/v2", {"("}},  // does not compile: matches nothing
                          {"not a url", {"^x"}},
                          {"https://c.test/api/v2", {}},
                          {"https://d.test/api/v2", {"^feed"}},
                          {"https://d.test/api/v2/", {"^object"}}});
    EXPECT_EQ(client.baseURLForPath("("), "https://a.test/api/v2/");
    EXPECT_EQ(client.baseURLForPath("x"), "https://a.test/api/v2/");
    EXPECT_EQ(client.baseURLForPath("feed"), "https://a.test/api/v2/");  // replaced
    EXPECT_EQ(client.baseURLForPath("object/1"), "https://d.test/api/v2/");
    EXPECT_EQ(QVSServerURLFromName("https://e.test"), "https://e.test");
    EXPECT_EQ(QVSServerURLFromName("ftp://e.test/x"), "");
}

TEST(SocialHTTPClient, RequestsCarryParametersByMethod) {
    QVSHTTPClient client;
    struct Case {
        const char* method;
        const char* path;
        const char* params;
        const char* url;
        const char* body;
    };
    const Case cases[] = {
        {"GET", "feed/nearby", R"({"lat": 1.5, "page": 2})",
         "https://social.halvio.test/api/v2/feed/nearby?lat=1.5&page=2", ""},
        {"GET", "object/upload?object_type=photo", R"({"a": "b c"})",
         "https://social.halvio.test/api/v2/object/upload?object_type=photo&a=b%20c", ""},
        {"DELETE", "user/info", R"({"ids": [1, 2]})",
         "https://sso.halvio.test/api/v2/user/info?ids%5B%5D=1&ids%5B%5D=2", ""},
        {"POST", "user/login", R"({"email": "a@b.c"})", "https://sso.halvio.test/api/v2/user/login",
         R"({"email":"a@b.c"})"},
        {"GET", "user/info", "{}", "https://sso.halvio.test/api/v2/user/info", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path);
        auto request = client.requestWithMethod(c.method, c.path, json(c.params));
        EXPECT_EQ(request.url(), c.url);
        EXPECT_EQ(request.method(), c.method);
        if (*c.body) {
            EXPECT_EQ(json(request.body().c_str()), json(c.body));
        } else {
            EXPECT_EQ(request.body(), "");
        }
        EXPECT_EQ(request.timeoutInterval(), 30);
        EXPECT_EQ(request.valueForHTTPHeaderField("Accept"), "application/json");
    }
}

TEST(SocialHTTPClient, EnvelopeGivesReplyOrSocialError) {
    struct Case {
        const char* name;
        const char* reply;
        std::int64_t code;  // 0: success
    };
    const Case cases[] = {
        {"status 0", R"({"status": 0, "payload": {"id": 1}})", 0},
        {"status 1", R"({"status": 1})", QVSErrorNotAuthorized},
        {"status 3", R"({"status": 3, "message": "user_banned"})", QVSErrorStatus},
        {"numeric text", R"({"status": "0"})", 0},
        {"not a number", R"({"status": "ok"})", QVSErrorStatus},
        {"no status", R"({"payload": {}})", QVSErrorNoStatus},
        {"null status", R"({"status": null})", QVSErrorNoStatus},
        {"a list", R"([{"status": 0}])", QVSErrorNoStatus},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto reply = json(c.reply);
        auto checked = QVSOperation::checkEnvelope(reply);
        if (c.code == 0) {
            ASSERT_TRUE(checked.ok());
            EXPECT_EQ(*checked, reply);
            continue;
        }
        ASSERT_FALSE(checked.ok());
        EXPECT_EQ(checked.error().domain(), kQVSocialErrorDomain);
        EXPECT_EQ(checked.error().code(), c.code);
        if (c.code != QVSErrorNoStatus) {
            EXPECT_EQ(checked.error().userInfo(), reply);
        }
    }
}

TEST(SocialErrors, AStatusCarriesTheFormErrorsOfItsRoutesFieldsOnly) {
    const char* reply = R"({"status": 6, "message": "form", "form_errors": {
        "email": [{"status": 101, "message": "taken"}, {"status": 103}],
        "name": [{"status": 103}], "password": "not a list"}})";
    struct Case {
        const char* name;
        const char* reply;
        std::vector<std::string> fields;
        std::optional<std::int64_t> code;  // none: no error
        const char* domain;
        const char* userInfo;
    };
    const Case cases[] = {
        {"login fields",
         reply,
         {"email", "password"},
         6,
         kQVSSOErrorDomain,
         R"({"email": [{"status": 101, "message": "taken"}, {"status": 103}]})"},
        {"no form fields", reply, {}, 6, kQVSSOErrorDomain, "{}"},
        {"name field",
         reply,
         {"name", "gender"},
         6,
         kQVSSOErrorDomain,
         R"({"name": [{"status": 103}]})"},
        {"accepted",
         R"({"status": 0, "form_errors": {"email": [{"status": 1}]}})",
         {"email"},
         std::nullopt,
         "",
         ""},
        {"no status", R"({"payload": {}})", {"email"}, 609, kQVSocialErrorDomain, "null"},
        {"text status", R"({"status": "0"})", {}, 609, kQVSocialErrorDomain, "null"},
        {"list", "[]", {}, 609, kQVSocialErrorDomain, "null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto parsed = base::parseJson(c.reply);
        ASSERT_TRUE(parsed.ok());
        auto error = QVSObjectRequest::processMappingResult(*parsed, c.fields);
        ASSERT_EQ(error.has_value(), c.code.has_value());
        if (!error) continue;
        EXPECT_EQ(error->domain(), c.domain);
        EXPECT_EQ(error->code(), *c.code);
        auto expected = base::parseJson(c.userInfo);
        ASSERT_TRUE(expected.ok());
        EXPECT_EQ(error->userInfo(), *expected);
    }
    QVSStatus status = QVSStatus::mapping(*base::parseJson(reply));
    EXPECT_EQ(status.code, 6);
    EXPECT_EQ(status.message, "form");
    EXPECT_TRUE(status.formErrors.empty());
}

TEST(SocialErrors, NetworkErrorsAreTheFourURLCodes) {
    struct Case {
        const char* domain;
        std::int64_t code;
        bool network;
    };
    const Case cases[] = {
        {net::kURLErrorDomain, -1001, true},
        {net::kURLErrorDomain, -1004, true},
        {net::kURLErrorDomain, -1009, true},
        {net::kURLErrorDomain, -1011, true},
        {net::kURLErrorDomain, -1005, false},
        {kQVSocialErrorDomain, -1009, false},
        {kQVSSOErrorDomain, 2, false},
        {"", 0, false},
        {store::kMapperErrorDomain, -1009, true},
        {store::kMapperErrorDomain, -1001, true},
        {store::kMapperErrorDomain, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.domain) + " " + std::to_string(c.code));
        EXPECT_EQ(QVSIsNetworkError(base::Error(c.domain, c.code)), c.network);
    }
    auto e = QVSErrorWithType(QVSErrorNoStatus);
    EXPECT_EQ(e.domain(), kQVSocialErrorDomain);
    EXPECT_EQ(e.code(), 609);
    EXPECT_TRUE(e.userInfo().isNull());
}

TEST(SocialDeviceParams, MaskSelectsAvailableValues) {
    EXPECT_TRUE(QVSDeviceParams::paramsWithTypes(0).empty());

    auto token = QVSDeviceParams::paramsWithTypes(QVSDeviceParams::ApnsToken, {base::Data{}, ""});
    EXPECT_EQ(base::Value(token), json(R"({"apns_token": ""})"));
    token = QVSDeviceParams::paramsWithTypes(QVSDeviceParams::ApnsToken,
                                             {base::Data{0x0a, 0xff, 0x00}, ""});
    EXPECT_EQ(token["apns_token"], base::Value("0aff00"));
    EXPECT_TRUE(QVSDeviceParams::paramsWithTypes(QVSDeviceParams::ApnsToken).empty());

    EXPECT_TRUE(QVSDeviceParams::paramsWithTypes(QVSDeviceParams::IFA).empty());
    svc::AdvertisingIdentifier::set("AB-CD", true);
    EXPECT_EQ(QVSDeviceParams::paramsWithTypes(QVSDeviceParams::IFA)["ifa"], base::Value("AB-CD"));

    svc::DeviceIdentifiers::set("VENDOR-1", "SHARED-1");
    auto all = QVSDeviceParams::paramsWithTypes(QVSDeviceParams::All, {base::Data{1}, "fb-7"});
    svc::DeviceIdentifiers::reset();
    EXPECT_EQ(all["ifv"], base::Value("VENDOR-1"));
    EXPECT_EQ(all["open_udid"], base::Value("SHARED-1"));
    for (const char* key : {"app_bundle_id", "os_name", "os_version", "device_model", "lang",
                            "timezone", "apns_token", "fb_app_user_id"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(all.count(key));
    }
}

TEST_F(SocialServersTest, RepliesPassTheEnvelopeCheck) {
    peer->route("POST", "/api/v2/device/register",
                peers::PeerReply::json(R"({"status": 0, "payload": {"device_id": "d1"}})"));
    peer->route("GET", "/api/v2/feed/random",
                peers::PeerReply::json(R"({"status": 3, "message": "user_banned"})"));
    peer->route("GET", "/api/v2/object/1", peers::PeerReply::text("<html>oops</html>"));
    peer->route("GET", "/api/v2/object/2", peers::PeerReply::json("{}", 500));

    auto ok = run("POST", "device/register", json(R"({"app_bundle_id": "x"})"));
    ASSERT_FALSE(ok.error);
    EXPECT_EQ(ok.reply["payload"]["device_id"], base::Value("d1"));
    auto sent = peer->requests().back();
    EXPECT_EQ(json(sent.body.c_str()), json(R"({"app_bundle_id": "x"})"));
    EXPECT_EQ(sent.header("host").rfind("sso.halvio.test", 0), 0u);

    auto banned = run("GET", "feed/random", json(R"({"page": 1})"));
    ASSERT_TRUE(banned.error);
    EXPECT_EQ(banned.error->code(), QVSErrorStatus);
    sent = peer->requests().back();
    EXPECT_EQ(sent.header("host").rfind("social.halvio.test", 0), 0u);
    EXPECT_EQ(sent.param("page"), "1");

    struct Case {
        const char* path;
        std::int64_t code;
    };
    for (const Case& c : {Case{"object/1", net::kURLErrorBadServerResponse},
                          Case{"object/2", net::kURLErrorBadServerResponse}}) {
        SCOPED_TRACE(c.path);
        auto failed = run("GET", c.path);
        ASSERT_TRUE(failed.error);
        EXPECT_EQ(failed.error->code(), c.code);
        EXPECT_TRUE(QVSIsNetworkError(*failed.error));
    }
}

TEST_F(SocialServersTest, CookiesStayWithTheSSOServer) {
    peer->route("POST", "/api/v2/user/login", [](const peers::PeerRequest&) {
        auto reply = peers::PeerReply::json(R"({"status": 0})");
        reply.headers.emplace_back("Set-Cookie", "user_session_key=s3cret; Path=/; Secure");
        return reply;
    });
    peer->route("GET", "/api/v2/feed/top_day", [](const peers::PeerRequest&) {
        auto reply = peers::PeerReply::json(R"({"status": 0})");
        reply.headers.emplace_back("Set-Cookie", "tracker=1; Path=/");
        return reply;
    });
    peer->route("GET", "*", peers::PeerReply::json(R"({"status": 0})"));

    ASSERT_FALSE(run("POST", "user/login").error);
    ASSERT_FALSE(run("GET", "user/info").error);
    EXPECT_EQ(peer->requests().back().header("cookie"), "user_session_key=s3cret");
    ASSERT_FALSE(run("GET", "feed/random").error);
    EXPECT_EQ(peer->requests().back().header("cookie"), "");
    ASSERT_FALSE(run("GET", "feed/top_day").error);
    EXPECT_EQ(client->cookieStorage()->cookies().size(), 1u);  // none from the social server
    EXPECT_TRUE(net::CookieStorage::sharedHTTPCookieStorage()->cookies().empty());
}

// A reply over the cap fails as it arrives, as a bad server response that the user hears about
// as a network failure; a large one within it parses off the main loop and arrives like a small
// one.
TEST_F(SocialServersTest, RepliesAreCappedAndLargeOnesParseAside) {
    std::string large = R"({"status": 0, "payload": [)";
    while (large.size() < 2 * QVSOperation::kParseInPlaceBytes) large += R"("item",)";
    large += R"("last"]})";
    peer->route("GET", "/api/v2/feed/random", peers::PeerReply::json(large));
    peer->route("GET", "/api/v2/feed/top_day",
                peers::PeerReply::generated(QVSHTTPClient::kMaxReplyBytes + 1));
    peer->route("GET", "/api/v2/feed/top_week", peers::PeerReply::endlessBody());

    auto ok = run("GET", "feed/random");
    ASSERT_FALSE(ok.error) << ok.error->description();
    EXPECT_EQ(ok.reply["payload"].getArray()->back().stringValue(), "last");
    for (const char* path : {"feed/top_day", "feed/top_week"}) {
        SCOPED_TRACE(path);
        auto refused = run("GET", path);
        ASSERT_TRUE(refused.error);
        EXPECT_EQ(refused.error->code(), net::kURLErrorBadServerResponse);
        EXPECT_TRUE(QVSIsNetworkError(*refused.error));
    }
}

TEST_F(SocialServersTest, RefusedConnectionIsANetworkError) {
    peer.reset();
    auto failed = run("GET", "user/info");
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(failed.error->domain(), net::kURLErrorDomain);
    EXPECT_EQ(failed.error->code(), net::kURLErrorCannotConnectToHost);
    EXPECT_TRUE(QVSIsNetworkError(*failed.error));
}

}  // namespace
