/*
 * Runs QVTwitter against a local HTTPS peer that records the requests it gets and answers as it is
 * told. SetUp installs the state shared by the whole process: localized texts, the trusted
 * authority, environment variables, the account store and its tokens. post() starts one call and
 * turns the main run loop until the handler has answered. The tests then compare the handler's
 * result, the requests at the peer and the titles of the visible alerts.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "QvTestSupport.h"
#include "platform/base/RunLoop.h"
#include "platform/gfx/Image.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"
#include "platform/net/NetworkSettings.h"
#include "platform/net/OAuth1.h"
#include "platform/svc/TwitterAccountStore.h"
#include "platform/ui/AlertView.h"
#include "qv/QVTwitter.h"
#include "toolkit/TestCertificates.h"
#include "twitter/TwitterApiPeer.h"

namespace {

using TwitterAnswer = peers::TwitterApiPeer::Answer;

// The keys the peer checks; the device keeps the same ones for the first account.
const peers::TwitterApiPeer::Keys kKeys = {"consumer-key", "consumer secret/+", "token-1",
                                           "token secret 1"};

// QVTwitter against the API peer over HTTPS with a certificate of a trusted test authority.
class QVTwitterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        base::RunLoop::main();
        bundle = std::make_unique<qvtest::TempBundle>();
        // The alert tests compare titles with these values, so a text changed here has to change
        // there too.
        bundle->write("en.lproj/Localizable_QVTwitter.strings",
                      "\"Twitter_PostLimitAlert\" = \"Limit\";\n"
                      "\"Twitter_InternetErrorAlert\" = \"No internet\";\n"
                      "\"OkButtonTitle\" = \"OK\";\n");
        // Static, so one authority serves the whole process, while each SetUp issues a new
        // certificate from it. SetUp runs more than once even inside one test.
        static auto ca = peers::TestCertificateAuthority::create("Corvana Twitter Test CA");
        net::NetworkSettings::setCAFile(ca->caFile());
        peer = peers::TwitterApiPeer::startHttps(ca->issue({"localhost"}), kKeys);
        ASSERT_TRUE(peer);
        // The address comes from the running peer and uses the host name its certificate was
        // issued for. The last argument 1 overwrites the value left by an earlier SetUp.
        setenv(QVTwitter::kAPIURLVariable, peer->baseUrl("localhost").c_str(), 1);
        // Overwriting also restores the keys that the signing test removes or spoils.
        setenv("CORVANA_TWITTER_CONSUMER_KEY", kKeys.consumerKey.c_str(), 1);
        setenv("CORVANA_TWITTER_CONSUMER_SECRET", kKeys.consumerSecret.c_str(), 1);
        // The order matters: the tests expect the first account in this list to be the one that
        // posts.
        accounts->setAccounts({{"id-1", "first"}, {"id-2", "second"}});
        svc::TwitterAccountStore::setShared(accounts);
        // Only the first account holds the token and secret the peer was started with. The second
        // gets a different pair, so a post made with the wrong account shows in its authorization
        // header.
        svc::TwitterAccountStore::saveToken({"id-1", "first"}, kKeys.token, kKeys.tokenSecret);
        svc::TwitterAccountStore::saveToken({"id-2", "second"}, "token-2", "token secret 2");
    }

    // Posts and waits for the handler; none when it never ran.
    std::optional<bool> post(const std::function<void(QVTwitter::Handler)>& start) {
        // Empty means the handler never ran, which differs from false. A comparison with true or
        // false fails on an empty result, so callers need no separate check for it.
        std::optional<bool> result;
        int calls = 0;
        // The handler writes to locals of post(), which exist only while post() is turning the
        // loop below.
        start([&](bool ok) {
            ++calls;
            EXPECT_TRUE(base::RunLoop::main().isMainThread());
            result = ok;
        });
        // The wait ends at the first answer or at the limit. The extra half second afterwards
        // gives a wrongly repeated call time to arrive and be counted.
        base::RunLoop::main().runUntil([&] { return result.has_value(); }, 10);
        base::RunLoop::main().advance(0.5);
        EXPECT_LE(calls, 1);
        return result;
    }
    static std::vector<std::string> alertTitles() {
        std::vector<std::string> titles;
        for (const auto& alert : ui::AlertView::visibleAlerts()) titles.push_back(alert->title());
        return titles;
    }

    std::unique_ptr<qvtest::TempBundle> bundle;
    // Each SetUp replaces the peer, so its list of requests starts empty again.
    std::unique_ptr<peers::TwitterApiPeer> peer;
    std::shared_ptr<svc::RecordingTwitterAccountStore> accounts =
        std::make_shared<svc::RecordingTwitterAccountStore>();
    // Built with the fixture, before SetUp has installed the keys, the address and the account
    // store.
    std::shared_ptr<QVTwitter> twitter = std::make_shared<QVTwitter>();
};

TEST_F(QVTwitterTest, StatusGoesAsAFormWithTheFirstAccount) {
    EXPECT_TRUE(QVTwitter::isEnabled());
    // The ampersand would split a form body if it were sent unescaped, so the peer reads the full
    // text only when the value was encoded.
    EXPECT_EQ(post([&](auto h) { twitter->postMessage("Done & dusted", h); }), true);
    ASSERT_TRUE(twitter->isAuthorized());
    EXPECT_EQ(twitter->account()->username, "first");
    const auto requests = peer->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/1.1/statuses/update.json");
    EXPECT_EQ(requests[0].param("status"), "Done & dusted");
    // Signed with the first account's token, not the second's.
    EXPECT_NE(requests[0].header("authorization").find("oauth_token=\"token-1\""),
              std::string::npos);
    EXPECT_TRUE(alertTitles().empty());

    // Authorized once: the next post asks the store no more.
    EXPECT_EQ(post([&](auto h) { twitter->postMessage("Again", h); }), true);
    // Two posts have been made by now, yet only one access request is on record.
    EXPECT_EQ(accounts->calls("requestAccess").size(), 1u);
}

TEST_F(QVTwitterTest, ImageGoesAsTwoMultipartParts) {
    auto image = gfx::Image::filled(gfx::Color(1, 0, 0, 1), {8, 8});
    EXPECT_EQ(post([&](auto h) { twitter->postImage(*image, "With a photo", h); }), true);
    const auto requests = peer->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/1.1/statuses/update_with_media.json");
    ASSERT_EQ(requests[0].parts.size(), 2u);
    // The parts are told apart by name, so their order in the body doesn't matter here.
    for (const auto& part : requests[0].parts) {
        SCOPED_TRACE(part.name);
        EXPECT_EQ(part.contentType, "multipart/form-data");
        EXPECT_EQ(part.filename, "");
        const std::string expected = part.name == "status" ? "With a photo" : "PNG";
        // A PNG file starts with one non-text byte followed by the letters PNG, hence the three
        // characters from index 1.
        EXPECT_EQ(part.name == "status" ? part.content : part.content.substr(1, 3), expected);
    }
}

TEST_F(QVTwitterTest, FailedAnswersShowTheirAlert) {
    struct Case {
        const char* name;
        TwitterAnswer answer;
        const char* alert;
    };
    // Only the post limit has a text of its own. A server error and a dropped connection both end
    // in the general connection alert.
    const Case cases[] = {
        {"post limit", TwitterAnswer::PostLimit, "Limit"},
        {"server error", TwitterAnswer::ServerError, "No internet"},
        {"dropped", TwitterAnswer::Drop, "No internet"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Visible alerts outlive a case. They are dismissed first because the check below expects
        // exactly one title.
        for (const auto& alert : ui::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        peer->setAnswer(c.answer);
        EXPECT_EQ(post([&](auto h) { twitter->postMessage("x", h); }), false);
        EXPECT_EQ(alertTitles(), std::vector<std::string>{c.alert});
    }
}

TEST_F(QVTwitterTest, NoAccessOrNoAccountSendsNothing) {
    struct Case {
        const char* name;
        bool granted;
        std::optional<base::Error> storeError;
        bool hasAccounts;
        std::int64_t code;
    };
    // The first and last codes come without any store error being set, while a failing store's own
    // code, 6 here, reaches the caller unchanged.
    const Case cases[] = {
        {"refused", false, std::nullopt, true, 601},
        {"store failed", false, base::Error("com.apple.accounts", 6), true, 6},
        {"no account", true, std::nullopt, false, 602},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        accounts->setAccess(c.granted, c.storeError);
        accounts->setAccounts(c.hasAccounts ? std::vector<svc::TwitterAccount>{{"id", "me"}}
                                            : std::vector<svc::TwitterAccount>{});
        // A new object for each case, since one that is already authorized doesn't ask the store
        // again.
        auto fresh = std::make_shared<QVTwitter>();
        // The outer optional tells whether the completion ran, the inner one holds the error it
        // received. Success would be a filled outer with an empty inner, so the assertion below
        // needs both filled.
        std::optional<std::optional<base::Error>> heard;
        fresh->authorizeWithCompletion([&](const auto& e) { heard = e; });
        base::RunLoop::main().runUntil([&] { return heard.has_value(); }, 10);
        ASSERT_TRUE(heard && *heard);
        EXPECT_EQ((*heard)->code(), c.code);
        EXPECT_FALSE(fresh->isAuthorized());
        // Posting after the failed authorization must still answer the handler, with false,
        // instead of leaving the caller waiting.
        EXPECT_EQ(post([&](auto h) { fresh->postMessage("x", h); }), false);
    }
    // Checked once after the loop: the same peer served all three cases, so a single stray request
    // from one of them would show.
    EXPECT_TRUE(peer->requests().empty());
}

// A post goes out only signed with the account's keys; the API refuses it otherwise.
TEST_F(QVTwitterTest, APostIsSignedWithTheAccountsKeys) {
    // The flag separates two kinds of failure. Without a token or consumer key nothing leaves the
    // device, while wrong keys produce a request that the peer then refuses. The handler hears
    // false either way.
    struct Case {
        const char* name;
        std::function<void()> change;
        bool sent;
    };
    // The lambdas in the table refer to this object, so it has to stay alive until the loop is
    // done.
    const svc::TwitterAccount first{"id-1", "first"};
    const Case cases[] = {
        {"no token kept for the account", [&] { svc::TwitterAccountStore::removeToken(first); },
         false},
        {"no consumer key", [] { unsetenv("CORVANA_TWITTER_CONSUMER_KEY"); }, false},
        {"another token secret",
         [&] { svc::TwitterAccountStore::saveToken(first, kKeys.token, "not the secret"); }, true},
        {"another consumer secret",
         [] { setenv("CORVANA_TWITTER_CONSUMER_SECRET", "not the secret", 1); }, true},
        {"another account's token",
         [&] { svc::TwitterAccountStore::saveToken(first, "token-2", "token secret 2"); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Run again by hand to undo the previous case: the keys and tokens are restored, and a new
        // peer starts with no requests.
        SetUp();
        for (const auto& alert : ui::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        // Has to follow SetUp, which would otherwise write the good keys back over the change.
        c.change();
        auto fresh = std::make_shared<QVTwitter>();
        EXPECT_EQ(post([&](auto h) {
                      fresh->postImage(*gfx::Image::filled(gfx::Color(0, 0, 1, 1), {4, 4}), "x", h);
                  }),
                  false);
        // The request count tells a post stopped before sending from one refused by the peer, as
        // the result and the alert are the same for both.
        EXPECT_EQ(peer->requests().size(), c.sent ? 1u : 0u);
        EXPECT_EQ(alertTitles(), std::vector<std::string>{"No internet"});
    }
}

// The peer's side: an unsigned request, and a signed one sent twice, are refused.
TEST_F(QVTwitterTest, ThePeerRefusesUnsignedAndReplayedRequests) {
    const std::string url = QVTwitter::apiBaseURL() + QVTwitter::kStatusPath;
    // Taken by value, so the move below uses up only this copy and the caller can send the same
    // signed request again. A result of 0 means no answer came within the limit.
    auto statusOf = [](net::HttpRequest request) {
        std::optional<int> status;
        net::HttpClient::shared()->send(
            std::move(request),
            [&](const net::HttpResponse& response, const auto&) { status = response.statusCode; });
        base::RunLoop::main().runUntil([&] { return status.has_value(); }, 10);
        return status.value_or(0);
    };
    net::HttpRequest request(url, "POST");
    request.setFormBody({{"status", "hello"}});
    EXPECT_EQ(statusOf(request), 401);
    const net::OAuth1Credentials keys{kKeys.consumerKey, kKeys.consumerSecret, kKeys.token,
                                      kKeys.tokenSecret};
    // The time and nonce are fixed, so sending this request twice repeats the nonce exactly. The
    // first sending gives 200, the second 401.
    ASSERT_TRUE(net::OAuth1::sign(request, keys, 1700000000, "nonce-1"));
    EXPECT_EQ(statusOf(request), 200);
    EXPECT_EQ(statusOf(request), 401);
    // A form changed after signing no longer matches.
    ASSERT_TRUE(net::OAuth1::sign(request, keys, 1700000000, "nonce-2"));
    // The form fields are part of what OAuth 1 signs. The new nonce makes sure that the refusal
    // comes from the changed text and not from a replay.
    request.setFormBody({{"status", "changed"}});
    EXPECT_EQ(statusOf(request), 401);
}

TEST_F(QVTwitterTest, APostWithoutAHandlerIsStillSent) {
    twitter->postMessage("quiet");
    // With no handler to wait for, the peer's own list tells when the post has arrived.
    base::RunLoop::main().runUntil([&] { return !peer->requests().empty(); }, 10);
    EXPECT_EQ(peer->requests().size(), 1u);
}

}  // namespace
