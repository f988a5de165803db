// The social servers answering with redirects to another host: the social client follows none,
// so the password, the session cookie and the upload never leave the service.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/RunLoop.h"
#include "platform/net/MultipartFormData.h"
#include "platform/net/NetworkSettings.h"
#include "platform/net/URLError.h"
#include "social/SocialPeer.h"
#include "social/core/QVSHTTPClient.h"
#include "social/core/QVSOperation.h"

namespace {

using peers::SocialPeer;

class SocialRedirectTest : public ::testing::Test {
  protected:
    // Builds the first world. The redirect test calls start() again for each of its rows.
    void SetUp() override { start(); }

    // A new peer and client: each case starts from a clean world.
    void start() {
        base::RunLoop::main();
        // The old client goes before the old peer it talks to, and both are gone before a new pair
        // is made.
        client.reset();
        peer.reset();
        peer = SocialPeer::start();
        ASSERT_TRUE(peer);
        net::NetworkSettings::setCAFile(peer->caFile());
        for (const auto& entry : net::NetworkSettings::parseResolveList(peer->resolveOverrides()))
            net::NetworkSettings::addResolveOverride(entry);
        // The last argument, 1, lets setenv overwrite the hosts an earlier start() left behind,
        // since every new peer brings its own host and port. The variables are set before the
        // client is made.
        setenv("CORVANA_SSO_HOST", peer->hostWithPort(SocialPeer::kSSOHost).c_str(), 1);
        setenv("CORVANA_SOCIAL_HOST", peer->hostWithPort(SocialPeer::kSocialHost).c_str(), 1);
        setenv("CORVANA_ADS_HOST", peer->hostWithPort(SocialPeer::kAdsHost).c_str(), 1);
        client = std::make_shared<QVSHTTPClient>();
    }

    // Turns the callback operation into a plain call: it runs the main loop until either callback
    // sets `done`, with a limit of 20. An empty result stands for success and a filled one for the
    // error. Running out of time also returns empty, but the expectation on the wait has then
    // failed the test.
    std::optional<base::Error> send(net::HttpRequest request) {
        bool done = false;
        std::optional<base::Error> failure;
        QVSOperation::sessionOperationWithRequest(
            client, std::move(request), [&](const base::Value&) { done = true; },
            [&](const base::Error& error) {
                failure = error;
                done = true;
            });
        EXPECT_TRUE(base::RunLoop::main().runUntil([&] { return done; }, 20));
        return failure;
    }

    net::HttpRequest login() const {
        return client->requestWithMethod(
            "POST", "user/login",
            base::Value::dictionary({{"email", "ann@halvio.test"},
                                     {"password", SocialPeer::kSeedPassword},
                                     {"device_id", "peer-device-1"}}));
    }

    // The path carries a query, while the redirect is set up for "object/upload" alone, so the
    // peer's rule has to match with the query left aside.
    net::HttpRequest upload() const {
        auto request = client->requestWithMethod("POST", "object/upload?object_type=photo");
        net::MultipartFormData form;
        form.appendPart("upload", "jpeg-bytes-of-the-photo", "photo.jpg", "image/jpeg");
        request.setMultipartBody(form);
        return request;
    }

    std::unique_ptr<SocialPeer> peer;
    std::shared_ptr<QVSHTTPClient> client;
};

TEST_F(SocialRedirectTest, NoRedirectTakesThePasswordCookieOrBodyElsewhere) {
    struct Case {
        const char* path;  // the request the servers redirect
        int status;
        SocialPeer::Elsewhere where;
    };
    // Three requests, two statuses and two targets make the twelve rows. A 307 asks for the same
    // method and body again, which would carry the password or the photo along. After a 302
    // clients commonly turn a POST into a GET, which could still take the cookie.
    const Case cases[] = {
        {"user/login", 307, SocialPeer::Elsewhere::PlainHttp},
        {"user/login", 302, SocialPeer::Elsewhere::PlainHttp},
        {"user/login", 307, SocialPeer::Elsewhere::Https},
        {"user/login", 302, SocialPeer::Elsewhere::Https},
        {"user/feed", 307, SocialPeer::Elsewhere::PlainHttp},
        {"user/feed", 302, SocialPeer::Elsewhere::PlainHttp},
        {"user/feed", 307, SocialPeer::Elsewhere::Https},
        {"user/feed", 302, SocialPeer::Elsewhere::Https},
        {"object/upload", 307, SocialPeer::Elsewhere::PlainHttp},
        {"object/upload", 302, SocialPeer::Elsewhere::PlainHttp},
        {"object/upload", 307, SocialPeer::Elsewhere::Https},
        {"object/upload", 302, SocialPeer::Elsewhere::Https},
    };
    for (const auto& c : cases) {
        bool https = c.where == SocialPeer::Elsewhere::Https;
        SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.status) +
                     (https ? " to https" : " to http"));
        // Drops the cookie and the redirect rule of the row before.
        start();
        std::string what = c.path;
        // The feed and upload rows need a session cookie that could leak, so they sign in while
        // the servers still answer normally. The login row skips this, as its own request is the
        // one redirected.
        if (what != "user/login") {
            ASSERT_FALSE(send(login())) << "signs in first";
        }
        peer->redirectElsewhere(c.path, c.status, c.where);

        net::HttpRequest request = what == "user/login"  ? login()
                                   : what == "user/feed" ? client->requestWithMethod("GET", c.path)
                                                         : upload();
        auto failure = send(std::move(request));

        ASSERT_TRUE(failure) << "a redirect fails the request";
        EXPECT_EQ(failure->domain(), net::kURLErrorDomain);
        EXPECT_EQ(failure->code(), net::kURLErrorBadServerResponse);
        // The redirect's own status, such as 307, is reported with the error, which shows that the
        // first answer ended the request.
        EXPECT_EQ(failure->userInfo()[net::kStatusCodeKey].intValue(), c.status);
        EXPECT_TRUE(peer->elsewhereRequests().empty()) << "nothing reaches the other host";
    }
}

TEST_F(SocialRedirectTest, TheSessionCookieComesFromTheJarForEveryServer) {
    ASSERT_FALSE(send(login()));
    ASSERT_FALSE(send(client->requestWithMethod("GET", "user/feed")));
    auto log = peer->requests();
    ASSERT_FALSE(log.empty());
    // The feed request was sent last, so it is the last in the log. `rfind(text, 0) == 0` tests
    // for a prefix, which leaves room for a port after the host and for the key's value after
    // "user_session_key=".
    EXPECT_EQ(log.back().header("host").rfind(SocialPeer::kSocialHost, 0), 0u);
    EXPECT_EQ(log.back().header("cookie").rfind("user_session_key=", 0), 0u);
}

}  // namespace
