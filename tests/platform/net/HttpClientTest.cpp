/*
 * Drives the HTTP client end to end against peers on the loopback interface, and checks what the
 * server received as well as what the caller was told. The fixture starts an HTTPS peer with a
 * certificate from a test authority, maps a made-up host name to the peer's port, and gives the
 * client its own cookie store and cache. Most tests then register a route, pass a request through
 * run(), which waits for the completion, and compare the returned Outcome with the peer's request
 * log. Servers that break the protocol or stall are played by scripted raw TCP peers. The last two
 * tests exercise the peer tool itself.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>

#include "NetTestSupport.h"
#include "platform/base/Files.h"
#include "platform/base/Json.h"
#include "platform/base/LibCrypto.h"
#include "platform/base/WorkInFlight.h"
#include "platform/net/CookieStorage.h"
#include "platform/net/HttpClient.h"
#include "platform/net/MultipartFormData.h"
#include "platform/net/TrustStore.h"
#include "platform/net/URLCache.h"
#include "platform/net/URLError.h"
#include "toolkit/HttpPeer.h"
#include "toolkit/RawPeer.h"

using namespace net;
using nettest::settle;
using nettest::waitFor;

namespace {

// The name appears both in the peer's certificate and in the URLs, so host name checks see a real
// name and not an IP address. The .test domain is reserved, so the name can be reached through a
// resolve override alone.
constexpr const char* kTestHost = "api.corvana.test";

// What one request came to. The count lets a test tell exactly one completion from two; response
// and error hold the values of the latest call.
struct Outcome {
    int calls = 0;
    HttpResponse response;
    std::optional<base::Error> error;
};

// A file that can't be opened reads as an empty string, so a comparison with non-empty content
// also proves that the file exists.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class HttpClientTest : public ::testing::Test {
  protected:
    // The order matters: the authority has to sign the peer's certificate, and the peer has to be
    // listening before its port can go into the override. The override names host and port
    // together, which lets a test later map the same host name to a second peer on another port.
    void SetUp() override {
        base::RunLoop::main();
        ca_ = nettest::trustedAuthority();
        peer_ = peers::HttpPeer::startHttps(ca_->issue({"localhost", kTestHost}));
        ASSERT_TRUE(peer_);
        NetworkSettings::addResolveOverride({kTestHost, peer_->port(), "127.0.0.1"});
        client_ = std::make_unique<HttpClient>();
        client_->setCookieStorage(std::make_shared<CookieStorage>());
        client_->setURLCache(std::make_shared<URLCache>(4 << 20, 32 << 20, "app_cache"));
    }

    std::string url(const std::string& path) const {
        return "https://" + std::string(kTestHost) + ":" + std::to_string(peer_->port()) + path;
    }

    // Sends and waits for the one completion.
    Outcome run(HttpRequest request, HttpClient::Handlers handlers = {}) {
        // Shared with the completion, so a callback that comes after the wait has given up still
        // writes to live memory. In that case the EXPECT below records the failure and the caller
        // gets an Outcome with calls at 0. It can't be an ASSERT, which needs a function returning
        // void.
        auto outcome = std::make_shared<Outcome>();
        // Replaces a completion the caller may have put in its handlers; the progress and redirect
        // handlers are passed on as given.
        handlers.completion = [outcome](const HttpResponse& r,
                                        const std::optional<base::Error>& e) {
            ++outcome->calls;
            outcome->response = r;
            outcome->error = e;
        };
        client_->send(std::move(request), std::move(handlers));
        EXPECT_TRUE(waitFor([&] { return outcome->calls > 0; }, 20));
        // Leaves time for a second completion to show up. Without this pause the tests that expect
        // calls to be 1 could pass before a duplicate arrived.
        settle(0.05);
        return *outcome;
    }

    // Members are destroyed in reverse order, so the client goes before the peer it may still be
    // connected to.
    std::shared_ptr<peers::TestCertificateAuthority> ca_;
    std::unique_ptr<peers::HttpPeer> peer_;
    std::unique_ptr<HttpClient> client_;
};

TEST_F(HttpClientTest, JsonPostRoundTrip) {
    // The request body is pasted unquoted into the reply as the value of "payload", so the reply
    // parses only if the client sent valid JSON. The name and weight read back below have
    // therefore made the trip in both directions.
    peer_->route("POST", "/echo", [](const peers::PeerRequest& r) {
        return peers::PeerReply::json(R"({"status":0,"payload":)" + r.body + "}");
    });
    HttpRequest request(url("/echo"), "POST");
    request.setJSONBody(base::Value::dictionary({{"name", "Ann"}, {"weight", 61}}));
    Outcome out = run(request);

    // The streamed text is evaluated only when the assertion fails, which is when error holds a
    // value, so the dereference is good there. The same pattern is used throughout.
    ASSERT_FALSE(out.error) << out.error->description();
    EXPECT_EQ(out.calls, 1);
    EXPECT_EQ(out.response.statusCode, 200);
    EXPECT_EQ(out.response.MIMEType(), "application/json");
    auto reply = base::parseJson(out.response.body);
    ASSERT_TRUE(reply.ok());
    EXPECT_EQ((*reply)["payload"]["name"].stringValue(), "Ann");
    EXPECT_EQ((*reply)["payload"]["weight"].intValue(), 61);
    ASSERT_EQ(peer_->requestCount(), 1u);
    EXPECT_EQ(peer_->requests()[0].header("content-type"), "application/json");
}

TEST_F(HttpClientTest, SequentialRequestsShareOneKeptAliveConnection) {
    peer_->route("GET", "/ping", peers::PeerReply::json("{}"));
    for (int i = 0; i < 3; ++i) ASSERT_FALSE(run(HttpRequest(url("/ping"))).error);
    auto log = peer_->requests();
    ASSERT_EQ(log.size(), 3u);
    // remotePort is the client's end of the connection as the peer sees it. A new TCP connection
    // would normally come from another local port, so equal ports show that the connection was
    // reused.
    EXPECT_EQ(log[0].remotePort, log[1].remotePort);
    EXPECT_EQ(log[1].remotePort, log[2].remotePort);
}

TEST_F(HttpClientTest, DownloadStreamsToFileWithRisingProgress) {
    // Large enough that the bytes come in over several reads, which the check for at least two
    // progress reports depends on.
    constexpr std::uint64_t kSize = 5 * 1000 * 1000;
    peer_->route("GET", "/video/*", peers::PeerReply::generated(kSize));
    std::string path = base::files::documentsPath() + "/video_7.mp4";
    HttpRequest request(url("/video/video_7.mp4"));
    request.setDownloadPath(path);
    std::vector<double> fractions;
    HttpClient::Handlers handlers;
    handlers.downloadProgress = [&](std::int64_t done, std::int64_t expected) {
        // On the last report done equals expected, and a number divided by itself is exactly 1
        // even in float, so the final check needs no tolerance beyond EXPECT_DOUBLE_EQ's own.
        fractions.push_back(float(done) / float(expected));
    };
    Outcome out = run(request, handlers);

    ASSERT_FALSE(out.error) << out.error->description();
    // With a download path set, the bytes go to the file and not to the response: body stays empty
    // and receivedBytes carries the size.
    EXPECT_TRUE(out.response.body.empty());
    EXPECT_EQ(out.response.receivedBytes, kSize);
    std::string bytes = readFile(path);
    ASSERT_EQ(bytes.size(), kSize);
    EXPECT_EQ(bytes, peers::patternBytes(0, kSize));
    ASSERT_GE(fractions.size(), 2u);
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    EXPECT_DOUBLE_EQ(fractions.back(), 1.0);
}

TEST_F(HttpClientTest, DownloadAppendsWhenAsked) {
    peer_->route("GET", "/part", peers::PeerReply::text("tail"));
    std::string path = base::files::documentsPath() + "/sound_12.mp3";
    { std::ofstream(path) << "head-"; }
    HttpRequest request(url("/part"));
    // The second argument asks for appending. The temporary stream above is closed at the end of
    // its statement, so "head-" is in the file before the client opens it, and the four bytes of
    // the reply must land after it.
    request.setDownloadPath(path, true);
    Outcome out = run(request);
    ASSERT_FALSE(out.error);
    EXPECT_EQ(readFile(path), "head-tail");
}

TEST_F(HttpClientTest, NotFoundFailsEvenWithABody) {
    peer_->route("GET", "/missing", peers::PeerReply::text("no such sound", 404));
    std::string path = base::files::documentsPath() + "/sound_99.mp3";
    HttpRequest request(url("/missing"));
    request.setDownloadPath(path);
    Outcome out = run(request);

    ASSERT_TRUE(out.error);
    EXPECT_EQ(out.calls, 1);
    EXPECT_EQ(out.error->domain(), kURLErrorDomain);
    EXPECT_EQ(out.error->code(), kURLErrorBadServerResponse);
    // The error code is the same for different bad statuses; the status itself travels in
    // userInfo, and the response still carries it too. Since the error page is written to the
    // download path, a caller must look at the error before using the file.
    EXPECT_EQ(out.error->userInfo()[kStatusCodeKey].intValue(), 404);
    EXPECT_EQ(out.response.statusCode, 404);
    EXPECT_EQ(readFile(path), "no such sound");  // the body arrived all the same
}

TEST_F(HttpClientTest, StatusesOutside200To299Fail) {
    // The rows sit on the edges of the accepted range: 200 and 299 are the first and last that
    // succeed. A 304 is a failure here although it is a well-formed answer.
    struct Case {
        int status;
        bool ok;
    } cases[] = {{200, true}, {204, true}, {299, true}, {304, false}, {400, false}, {500, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        std::string path = "/status" + std::to_string(c.status);
        peer_->route("GET", path, peers::PeerReply::text("", c.status));
        Outcome out = run(HttpRequest(url(path)));
        EXPECT_EQ(!out.error.has_value(), c.ok);
        EXPECT_EQ(out.calls, 1);
    }
}

TEST_F(HttpClientTest, CancelledMidTransferNeverCallsBack) {
    // 2,000,000 bytes in pieces of 16 KiB make 123 pieces, and at 10 ms apart the reply takes over
    // a second. A cancel on the first progress report is therefore sure to land in the middle of
    // the transfer.
    peers::PeerReply slow = peers::PeerReply::generated(2 * 1000 * 1000);
    slow.chunkSize = 16 * 1024;
    slow.chunkDelaySeconds = 0.01;
    peer_->route("GET", "/slow", slow);
    HttpRequest request(url("/slow"));
    request.setDownloadPath(base::files::documentsPath() + "/slow.bin");
    int completions = 0;
    int progressAfterCancel = 0;
    bool cancelled = false;
    // Declared ahead of the handlers because the progress handler cancels through it. It is filled
    // in when send() returns, so this test relies on progress not being reported from inside
    // send().
    std::shared_ptr<HttpTask> task;
    HttpClient::Handlers handlers;
    handlers.completion = [&](const HttpResponse&, const std::optional<base::Error>&) {
        ++completions;
    };
    handlers.downloadProgress = [&](std::int64_t done, std::int64_t) {
        if (cancelled) ++progressAfterCancel;
        if (done > 0 && !cancelled) {
            cancelled = true;
            task->cancel();
        }
    };
    task = client_->send(request, handlers);
    ASSERT_TRUE(waitFor([&] { return cancelled; }));
    // Had the cancel not taken effect, pieces would still be arriving during this half second and
    // would be counted in progressAfterCancel. A completion reporting the cancel as an error would
    // show up here as well.
    settle(0.5);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(progressAfterCancel, 0);
    EXPECT_TRUE(task->isCancelled());
    EXPECT_EQ(client_->runningTaskCount(), 0u);
}

TEST_F(HttpClientTest, DestroyedClientNeverCallsBack) {
    peer_->route("GET", "/late", [](const peers::PeerRequest&) {
        peers::PeerReply r = peers::PeerReply::text("late");
        r.delaySeconds = 0.2;
        return r;
    });
    int completions = 0;
    client_->send(HttpRequest(url("/late")),
                  [&](const HttpResponse&, const std::optional<base::Error>&) { ++completions; });
    // Destroys the client while its request is waiting for the reply, which is held back 0.2 s.
    // The 0.5 s that follow outlast that delay, so a callback that survived the client would be
    // seen.
    client_.reset();
    settle(0.5);
    EXPECT_EQ(completions, 0);
}

TEST_F(HttpClientTest, EveryLiveClientsTasksAreCountedTogether) {
    peer_->route("GET", "/late", [](const peers::PeerRequest&) {
        peers::PeerReply r = peers::PeerReply::text("late");
        r.delaySeconds = 0.2;
        return r;
    });
    // The count covers the whole process, so the checks are made relative to what was already
    // running.
    const std::size_t before = HttpClient::runningTaskCountOfAllClients();
    auto other = std::make_unique<HttpClient>();
    int completions = 0;
    auto done = [&](const HttpResponse&, const std::optional<base::Error>&) { ++completions; };
    client_->send(HttpRequest(url("/late")), done);
    other->send(HttpRequest(url("/late")), done);
    other->send(HttpRequest(url("/late")), done);
    EXPECT_EQ(HttpClient::runningTaskCountOfAllClients(), before + 3);
    // Destroying this client takes its two tasks out of the total at once, from 3 above the
    // starting count to 1, and without calling their completions. That is why completions ends at
    // 1 and not at 3.
    other.reset();
    EXPECT_EQ(HttpClient::runningTaskCountOfAllClients(), before + 1);
    ASSERT_TRUE(waitFor([&] { return completions == 1; }));
    // By the time the completion's effect can be seen, its task must already be off the count.
    EXPECT_EQ(HttpClient::runningTaskCountOfAllClients(), before);
}

// A task is work in flight until its completion has run: a clock that waits for quiet does not
// reach a timer due right after the request before the late reply is in.
TEST_F(HttpClientTest, ARequestHoldsAClockThatWaitsForQuietUntilItsCompletionRan) {
    peer_->route("GET", "/late", [](const peers::PeerRequest&) {
        peers::PeerReply r = peers::PeerReply::text("late");
        r.delaySeconds = 0.2;
        return r;
    });
    std::vector<std::string> order;
    client_->send(HttpRequest(url("/late")),
                  [&](const HttpResponse& response, const std::optional<base::Error>& error) {
                      order.push_back(error ? "error" : response.body);
                  });
    EXPECT_GE(base::WorkInFlight::count(), 1u);
    // Due after 10 ms while the reply is held for 200 ms. With a clock that just ran on, "timer"
    // would come first; the expected order shows that the request held it back.
    base::RunLoop::main().postDelayed(0.01, [&] { order.push_back("timer"); });
    base::RunLoop::main().advanceWhenQuiet(1, 5);
    EXPECT_EQ(order, (std::vector<std::string>{"late", "timer"}));
}

TEST_F(HttpClientTest, RedirectsAreFollowedHopByHop) {
    // The first hop gives a relative location, to be resolved against the URL just fetched, and
    // the second an absolute one with another status. The response must name the URL it finally
    // came from.
    peer_->route("GET", "/a", peers::PeerReply::redirect("/b"));
    peer_->route("GET", "/b", peers::PeerReply::redirect(url("/c"), 301));
    peer_->route("GET", "/c", peers::PeerReply::text("landed"));
    Outcome out = run(HttpRequest(url("/a")));
    ASSERT_FALSE(out.error);
    EXPECT_EQ(out.response.body, "landed");
    EXPECT_EQ(out.response.url, url("/c"));
    EXPECT_EQ(peer_->requestCount(), 3u);
}

TEST_F(HttpClientTest, PostBecomesGetAfterSeeOther) {
    peer_->route("POST", "/form", peers::PeerReply::redirect("/done", 303));
    peer_->route("GET", "/done", peers::PeerReply::text("ok"));
    HttpRequest request(url("/form"), "POST");
    request.setFormBody({{"a", "1"}});
    Outcome out = run(request);
    ASSERT_FALSE(out.error);
    auto log = peer_->requests();
    ASSERT_EQ(log.size(), 2u);
    // A 303 tells the client to fetch the result with GET, so the POST's form body must not go
    // along on the second request.
    EXPECT_EQ(log[1].method, "GET");
    EXPECT_TRUE(log[1].body.empty());
}

TEST_F(HttpClientTest, RedirectHandedToTheCallerCanBeRefused) {
    peer_->route("GET", "/track", peers::PeerReply::redirect("https://store.example/app/42"));
    std::vector<std::string> offered;
    HttpClient::Handlers handlers;
    handlers.redirect = [&](const HttpResponse& redirect,
                            const HttpRequest& proposed) -> std::optional<HttpRequest> {
        offered.push_back(redirect.valueForHTTPHeaderField("location") + " -> " + proposed.url());
        // Returning no request refuses the hop. The redirect itself then becomes the final
        // response, status 302 and no error, and the proposed target isn't fetched. Turning
        // redirects off on the request, by contrast, ends in an error.
        return std::nullopt;
    };
    Outcome out = run(HttpRequest(url("/track")), handlers);
    EXPECT_EQ(out.calls, 1);
    EXPECT_FALSE(out.error);
    EXPECT_EQ(out.response.statusCode, 302);
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0], "https://store.example/app/42 -> https://store.example/app/42");
    EXPECT_EQ(peer_->requestCount(), 1u);
}

TEST_F(HttpClientTest, RedirectLoopStopsAtTheHopLimit) {
    peer_->route("GET", "/loop", peers::PeerReply::redirect("/loop"));
    client_->setMaxRedirects(3);
    Outcome out = run(HttpRequest(url("/loop")));
    ASSERT_TRUE(out.error);
    EXPECT_EQ(out.error->code(), kURLErrorHTTPTooManyRedirects);
    // The first request plus three followed redirects make four; the redirect in the fourth reply
    // is one over the limit and ends the run.
    EXPECT_EQ(peer_->requestCount(), 4u);
}

// Each hop from the first peer, with every kind of credential on the request: plain http is
// never reached, and another origin gets neither the body nor a credential.
TEST_F(HttpClientTest, RedirectsNeverCarryCredentialsAway) {
    auto other = peers::HttpPeer::startHttps(ca_->issue({"other.test"}));
    auto plain = peers::HttpPeer::startHttp();
    ASSERT_TRUE(other && plain);
    NetworkSettings::addResolveOverride({"other.test", other->port(), "127.0.0.1"});
    other->route("*", "*", peers::PeerReply::text("elsewhere"));
    plain->route("*", "*", peers::PeerReply::text("in clear"));
    peer_->route("*", "/same", peers::PeerReply::text("here"));
    const std::string otherUrl = "https://other.test:" + std::to_string(other->port()) + "/x";
    const std::string plainUrl = "http://127.0.0.1:" + std::to_string(plain->port()) + "/x";

    struct Case {
        int status;
        const char* method;
        std::string location;
        std::int64_t error;      // 0: followed
        const char* landedWith;  // the method the last hop used
    };
    // Plain http is refused whatever the status or method. A 307 or 308 must repeat the method and
    // body, so with a POST or PUT to another origin the hop fails, because the body may not go
    // there. After a 302 or 303 a POST turns into a bodiless GET, which can be followed. The 307
    // GET keeps its method but must still arrive without the body set below. The last row stays on
    // the same origin and keeps everything.
    const Case cases[] = {
        {302, "GET", plainUrl, kURLErrorSecureConnectionRequired, ""},
        {307, "POST", plainUrl, kURLErrorSecureConnectionRequired, ""},
        {301, "GET", plainUrl, kURLErrorSecureConnectionRequired, ""},
        {307, "POST", otherUrl, kURLErrorBadServerResponse, ""},
        {308, "PUT", otherUrl, kURLErrorBadServerResponse, ""},
        {302, "POST", otherUrl, 0, "GET"},
        {303, "POST", otherUrl, 0, "GET"},
        {307, "GET", otherUrl, 0, "GET"},
        {307, "POST", url("/same"), 0, "POST"},
    };
    auto current = std::make_shared<peers::PeerReply>();
    // Guards the reply that this thread swaps between cases while the route's handler reads it.
    // The handler holds shared copies of both pointers, so they stay valid for as long as the
    // route exists.
    auto guard = std::make_shared<std::mutex>();
    peer_->route("*", "/hop", [current, guard](const peers::PeerRequest&) {
        std::lock_guard lock(*guard);
        return *current;
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.method + " to " + c.location);
        {
            std::lock_guard lock(*guard);
            *current = peers::PeerReply::redirect(c.location, c.status);
        }
        // Empties the logs so that the last entry read further down belongs to this case and not
        // to an earlier one.
        other->clearRequests();
        plain->clearRequests();
        peer_->clearRequests();
        HttpRequest request(url("/hop"), c.method);
        request.setJSONBody(base::Value::dictionary({{"password", "pa55word"}}));
        request.setValue("Bearer t0ken", "Authorization");
        request.setValue("sid=c00kie", "Cookie");
        // Marks a header with a name of the caller's choosing as a credential, so that it is
        // dropped along with Authorization and Cookie. X-Trace, set as a plain value, must survive
        // the same hop.
        request.setCredentialValue("k3y", "X-Api-Key");
        request.setValue("kept", "X-Trace");
        Outcome out = run(request);

        EXPECT_TRUE(plain->requests().empty());
        if (c.error) {
            ASSERT_TRUE(out.error);
            EXPECT_EQ(out.error->code(), c.error);
            // The status reported is that of the refused redirect itself, for example 307, as no
            // later reply exists.
            EXPECT_EQ(out.error->userInfo()[kStatusCodeKey].intValue(), c.status);
            EXPECT_TRUE(other->requests().empty());
            continue;
        }
        ASSERT_FALSE(out.error) << out.error->description();
        // One flag turns the checks both ways. At the other origin the three credential headers
        // and the password must be absent; on the same origin they must all be present, so a
        // client that dropped them everywhere would fail too.
        bool away = c.location == otherUrl;
        auto log = away ? other->requests() : peer_->requests();
        ASSERT_FALSE(log.empty());
        const auto& last = log.back();
        EXPECT_EQ(last.method, c.landedWith);
        EXPECT_EQ(last.header("x-trace"), "kept");
        for (const char* h : {"authorization", "cookie", "x-api-key"})
            EXPECT_EQ(last.header(h).empty(), away) << h;
        EXPECT_EQ(last.body.find("pa55word") == std::string::npos, away);
    }
}

TEST_F(HttpClientTest, ARequestThatFollowsNoRedirectFailsWithTheRedirect) {
    peer_->route("GET", "/moved", peers::PeerReply::redirect("/here"));
    HttpRequest request(url("/moved"));
    // Here the redirect counts as a failed reply, with its status in userInfo, unlike a hop
    // refused by the redirect handler, which completes without an error.
    request.setFollowsRedirects(false);
    Outcome out = run(request);
    ASSERT_TRUE(out.error);
    EXPECT_EQ(out.error->code(), kURLErrorBadServerResponse);
    EXPECT_EQ(out.error->userInfo()[kStatusCodeKey].intValue(), 302);
    EXPECT_EQ(peer_->requestCount(), 1u);
}

TEST_F(HttpClientTest, CookiesAreKeptAcrossRequests) {
    auto cookies = std::make_shared<CookieStorage>();
    // Replaces the fixture's store so that the test holds a handle to it and can change its
    // contents and policy later.
    client_->setCookieStorage(cookies);
    peer_->route("GET", "/login", [](const peers::PeerRequest&) {
        peers::PeerReply r = peers::PeerReply::text("in");
        r.headers.emplace_back("Set-Cookie", "sid=abc123; Path=/; Secure; HttpOnly");
        return r;
    });
    peer_->route("GET", "/me", peers::PeerReply::text("me"));
    ASSERT_FALSE(run(HttpRequest(url("/login"))).error);
    ASSERT_FALSE(run(HttpRequest(url("/me"))).error);
    // The log runs login, me, login, me, so entries 1 and 3 are the two visits to /me. The client
    // sends back the name and value alone, not the attributes; the Secure cookie may go out
    // because the peer speaks HTTPS.
    EXPECT_EQ(peer_->requests()[1].header("cookie"), "sid=abc123");

    // The store is emptied first so that the sid from the first login can't reach the last check.
    // Under the Never policy the second login's cookie must not be stored at all.
    cookies->removeAllCookies();
    cookies->setCookieAcceptPolicy(HTTPCookieAcceptPolicy::Never);
    ASSERT_FALSE(run(HttpRequest(url("/login"))).error);
    ASSERT_FALSE(run(HttpRequest(url("/me"))).error);
    EXPECT_EQ(peer_->requests()[3].header("cookie"), "");
}

TEST_F(HttpClientTest, CacheServesUnderReturnCacheDataElseLoadUntilRemoveAll) {
    peer_->route("GET", "/settings",
                 [](const peers::PeerRequest&) { return peers::PeerReply::json(R"({"v":1})"); });
    HttpRequest request(url("/settings"));
    request.setCachePolicy(CachePolicy::ReturnCacheDataElseLoad);
    ASSERT_FALSE(run(request).error);
    Outcome second = run(request);
    ASSERT_FALSE(second.error);
    EXPECT_TRUE(second.response.fromCache);
    EXPECT_EQ(second.response.body, R"({"v":1})");
    // Still one request after two runs: the second was answered without asking the peer. Once the
    // cache is emptied, the same policy falls back to the network and the count goes to 2.
    EXPECT_EQ(peer_->requestCount(), 1u);

    client_->urlCache()->removeAllCachedResponses();
    Outcome third = run(request);
    ASSERT_FALSE(third.error);
    EXPECT_FALSE(third.response.fromCache);
    EXPECT_EQ(peer_->requestCount(), 2u);
}

TEST_F(HttpClientTest, CachedDownloadIsWrittenToTheFile) {
    peer_->route("GET", "/sound", peers::PeerReply::generated(20000));
    std::string first = base::files::documentsPath() + "/a.mp3";
    std::string second = base::files::documentsPath() + "/b.mp3";
    HttpRequest request(url("/sound"));
    request.setCachePolicy(CachePolicy::ReturnCacheDataElseLoad);
    request.setDownloadPath(first);
    ASSERT_FALSE(run(request).error);
    // The same URL with a new target file. The cache entry must be found regardless of the
    // download path, and its bytes must be written out although nothing comes over the network.
    request.setDownloadPath(second);
    Outcome out = run(request);
    ASSERT_FALSE(out.error);
    EXPECT_TRUE(out.response.fromCache);
    EXPECT_EQ(peer_->requestCount(), 1u);
    EXPECT_EQ(readFile(second), peers::patternBytes(0, 20000));
}

TEST_F(HttpClientTest, DontLoadWithoutCacheEntryFails) {
    HttpRequest request(url("/never"));
    request.setCachePolicy(CachePolicy::ReturnCacheDataDontLoad);
    Outcome out = run(request);
    ASSERT_TRUE(out.error);
    EXPECT_EQ(out.error->code(), kURLErrorResourceUnavailable);
    // No route was registered for this path and none is needed: under this policy a cache miss
    // fails before a request goes out.
    EXPECT_EQ(peer_->requestCount(), 0u);
}

TEST_F(HttpClientTest, MultipartAndFormBodiesArriveAsSent) {
    peer_->route("POST", "/upload", peers::PeerReply::json("{}"));
    MultipartFormData form;
    form.appendField("caption", "Day 7 \"done\"");
    // The length is given explicitly because the content holds a NUL byte; built from the literal
    // alone, the string would stop after six of its eight bytes. The line break and the NUL check
    // that the part is carried as raw binary.
    form.appendPart("photo", std::string("\x89PNG\r\n\0\x01", 8), "me.png", "image/png");
    HttpRequest upload(url("/upload"), "POST");
    upload.setMultipartBody(form);
    ASSERT_FALSE(run(upload).error);

    peer_->route("POST", "/form", peers::PeerReply::json("{}"));
    HttpRequest post(url("/form"), "POST");
    // These values need escaping. A bare + in a form body decodes to a space, and an unescaped
    // a&b=c would arrive as two fields, note with the value a and b with the value c.
    post.setFormBody({{"email", "ann+fit@example.com"}, {"note", "a&b=c"}});
    ASSERT_FALSE(run(post).error);

    auto log = peer_->requests();
    ASSERT_EQ(log.size(), 2u);
    ASSERT_EQ(log[0].parts.size(), 2u);
    // Looks the parts up by name, so the test doesn't depend on the order in which the peer lists
    // them.
    for (const auto& part : log[0].parts) {
        if (part.name == "photo") {
            EXPECT_EQ(part.filename, "me.png");
            EXPECT_EQ(part.contentType, "image/png");
            EXPECT_EQ(part.content, std::string("\x89PNG\r\n\0\x01", 8));
        } else {
            EXPECT_EQ(part.name, "caption");
        }
    }
    EXPECT_EQ(log[1].param("email"), "ann+fit@example.com");
    EXPECT_EQ(log[1].param("note"), "a&b=c");
}

TEST_F(HttpClientTest, HeaderValuesCannotInjectLines) {
    peer_->route("GET", "/h", peers::PeerReply::text("ok"));
    HttpRequest request(url("/h"));
    request.setValue("x\r\nX-Injected: 1", "X-Note");
    ASSERT_FALSE(run(request).error);
    auto r = peer_->requests().at(0);
    EXPECT_EQ(r.header("x-injected"), "");
    // The CR and LF are taken out and what remains is joined, so the text meant as a second header
    // stays inside the first one's value.
    EXPECT_EQ(r.header("x-note"), "xX-Injected: 1");
}

// ---- certificate checks ----

TEST_F(HttpClientTest, UntrustedAuthorityIsRefused) {
    auto stranger = peers::TestCertificateAuthority::create("Stranger CA");
    // The certificate carries the right host name, so its issuer is the one thing wrong with it.
    // The request count of 0 below shows that the client gave up before sending a request.
    auto other = peers::HttpPeer::startHttps(stranger->issue({"localhost", kTestHost}));
    other->route("GET", "/x", peers::PeerReply::text("should not be read"));
    NetworkSettings::addResolveOverride({kTestHost, other->port(), "127.0.0.1"});
    Outcome out = run(HttpRequest("https://" + std::string(kTestHost) + ":" +
                                  std::to_string(other->port()) + "/x"));
    ASSERT_TRUE(out.error);
    EXPECT_EQ(out.error->code(), kURLErrorServerCertificateUntrusted);
    EXPECT_EQ(other->requestCount(), 0u);
}

TEST_F(HttpClientTest, CertificateForAnotherHostIsRefused) {
    // The reverse of the previous test: the authority is trusted but the certificate names another
    // host. Both cases report the same error code.
    auto other = peers::HttpPeer::startHttps(ca_->issue({"someone-else.test"}));
    other->route("GET", "/x", peers::PeerReply::text("should not be read"));
    NetworkSettings::addResolveOverride({kTestHost, other->port(), "127.0.0.1"});
    Outcome out = run(HttpRequest("https://" + std::string(kTestHost) + ":" +
                                  std::to_string(other->port()) + "/x"));
    ASSERT_TRUE(out.error);
    EXPECT_EQ(out.error->code(), kURLErrorServerCertificateUntrusted);
    EXPECT_EQ(other->requestCount(), 0u);
}

// The trusted certificates are parsed once for each CA file and shared; a file rewritten in place
// is parsed again, and trusts its new authority only.
TEST_F(HttpClientTest, ACaFileRewrittenInPlaceTrustsItsNewAuthorityOnly) {
    auto stranger = peers::TestCertificateAuthority::create("Stranger CA");
    auto other = peers::HttpPeer::startHttps(stranger->issue({"localhost", kTestHost}));
    other->route("GET", "/x", peers::PeerReply::text("theirs"));
    peer_->route("GET", "/x", peers::PeerReply::text("ours"));
    NetworkSettings::addResolveOverride({kTestHost, other->port(), "127.0.0.1"});
    const std::string otherUrl =
        "https://" + std::string(kTestHost) + ":" + std::to_string(other->port()) + "/x";
    const std::string caFile = base::files::join(base::files::tmpPath(), "trusted.pem");
    auto copy = [&](const std::string& from) {
        std::ifstream in(from, std::ios::binary);
        std::ofstream(caFile, std::ios::binary | std::ios::trunc) << in.rdbuf();
    };
    copy(ca_->caFile());
    NetworkSettings::setCAFile(caFile);
    // Before the rewrite the fixture's peer is accepted and the stranger's refused; after it the
    // two results must swap.
    EXPECT_FALSE(run(HttpRequest(url("/x"))).error);
    EXPECT_TRUE(run(HttpRequest(otherUrl)).error);
    X509_STORE* first = detail::trustStore(caFile);
    X509_STORE* again = detail::trustStore(caFile);
    EXPECT_EQ(first, again) << "parsed once";

    copy(stranger->caFile());
    X509_STORE* rewritten = detail::trustStore(caFile);
    // This comparison is sound because the old store is still held: had it been freed, the new one
    // could have been given the same address.
    EXPECT_NE(rewritten, first);
    // Each call to trustStore() hands its caller a reference to give back. first and again are the
    // same pointer but stand for two references, so freeing it twice is correct.
    for (X509_STORE* store : {first, again, rewritten}) base::libcrypto().X509_STORE_free(store);
    client_ = std::make_unique<HttpClient>();  // no connection kept from before
    EXPECT_FALSE(run(HttpRequest(otherUrl)).error);
    Outcome ours = run(HttpRequest(url("/x")));
    ASSERT_TRUE(ours.error);
    EXPECT_EQ(ours.error->code(), kURLErrorServerCertificateUntrusted);
}

// With no CA file of its own the client trusts the system's certificates. In hashed folders
// they are looked up as a chain needs them: the store starts empty, where OpenSSL's default
// paths would parse the system's whole bundle first, and an authority written there after the
// store was made is still found. A bundle named by SSL_CERT_FILE is read as OpenSSL reads it.
TEST_F(HttpClientTest, TheSystemsCertificatesAreLookedUpWhenAChainNeedsThem) {
    enum class Bundle { None, Ours, TheSystems };  // what SSL_CERT_FILE names
    struct Case {
        const char* name;
        Bundle bundle;
        bool hashedLater;  // ours written into the hashed folder after the store is made
        bool trusted;
    };
    // In the first and third rows nothing is parsed up front and our authority, written later, is
    // found by lookup; naming the system's own bundle counts the same as leaving the variable
    // unset. The second row has no trace of our authority and must fail. In the last row it comes
    // from the named bundle, the one case where a certificate is parsed when the store is made.
    const Case cases[] = {
        {"hashed folder, ours written later", Bundle::None, true, true},
        {"hashed folder without ours", Bundle::None, false, false},
        {"SSL_CERT_FILE naming the system's own bundle", Bundle::TheSystems, true, true},
        {"SSL_CERT_FILE naming ours", Bundle::Ours, false, true},
    };
    peer_->route("GET", "/x", peers::PeerReply::text("ours"));
    auto stranger = peers::TestCertificateAuthority::create("Stranger CA");
    const auto& crypto = base::libcrypto();
    // Copies the value, since the pointer from getenv may not outlive a later setenv. An unset
    // variable is kept as nullopt, apart from one set to an empty string, so that restore can
    // unset it again.
    auto kept = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    auto restore = [](const char* name, const std::optional<std::string>& value) {
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    };
    const auto dirWas = kept("SSL_CERT_DIR"), fileWas = kept("SSL_CERT_FILE");
    // Gives each case a folder of its own, so an authority written late in one case can't be found
    // by the next.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder =
            base::files::join(base::files::tmpPath(), "system-ca-" + std::to_string(++n));
        ASSERT_TRUE(base::files::createDirectories(folder).ok());
        auto write = [&](const peers::TestCertificateAuthority& ca) {
            // OpenSSL finds a certificate in such a folder by a file name derived from a hash of
            // its subject, so it must be written under that name to be found.
            std::ofstream(base::files::join(folder, ca.hashedName()), std::ios::binary)
                << ca.caPem();
        };
        // Puts a certificate in the folder before the store is made. A store that loaded the
        // folder eagerly would then hold one object and fail the count of 0 below.
        write(*stranger);
        ::setenv("SSL_CERT_DIR", folder.c_str(), 1);
        restore("SSL_CERT_FILE",
                c.bundle == Bundle::Ours ? std::optional(ca_->caFile())
                : c.bundle == Bundle::TheSystems
                    ? std::optional<std::string>(crypto.X509_get_default_cert_file())
                    : std::nullopt);
        NetworkSettings::setCAFile("");
        X509_STORE* store = detail::trustStore("");
        ASSERT_NE(store, nullptr);
        const int parsed = crypto.OPENSSL_sk_num(
            reinterpret_cast<const OPENSSL_STACK*>(crypto.X509_STORE_get0_objects(store)));
        EXPECT_EQ(parsed, c.bundle == Bundle::Ours ? 1 : 0) << "certificates parsed up front";
        crypto.X509_STORE_free(store);
        if (c.hashedLater) write(*ca_);

        // A new client starts without connections, so the request has to make a handshake against
        // the store as set up for this case and can't ride on one accepted earlier.
        client_ = std::make_unique<HttpClient>();
        Outcome out = run(HttpRequest(url("/x")));
        if (c.trusted) {
            EXPECT_FALSE(out.error) << out.error->description();
        } else {
            ASSERT_TRUE(out.error);
            EXPECT_EQ(out.error->code(), kURLErrorServerCertificateUntrusted);
        }
    }
    restore("SSL_CERT_DIR", dirWas);
    restore("SSL_CERT_FILE", fileWas);
}

// ---- bad peers: every one ends in exactly one error ----

struct BadPeerCase {
    const char* name;
    std::vector<peers::RawAction> script;
    std::int64_t code;
};

TEST_F(HttpClientTest, BadPeersEndInOneError) {
    std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n";
    // Two kinds of failure are told apart. Bytes that can't be read as HTTP give a bad server
    // response, while a connection that ends before the reply is complete counts as lost. In the
    // mid-body case the header promises 1000 bytes and 300 arrive. Where the script reads 10 bytes
    // first, the peer acts only after the request has begun to come in.
    BadPeerCase cases[] = {
        {"garbage",
         {peers::RawAction::readBytes(10),
          peers::RawAction::send("\x16\x03garbage that is no HTTP\r\n\r\n"),
          peers::RawAction::close()},
         kURLErrorBadServerResponse},
        {"closes at once", {peers::RawAction::close()}, kURLErrorNetworkConnectionLost},
        {"stops mid-body",
         {peers::RawAction::readBytes(10), peers::RawAction::send(head + std::string(300, 'x')),
          peers::RawAction::close()},
         kURLErrorNetworkConnectionLost},
        {"resets",
         {peers::RawAction::readBytes(10), peers::RawAction::reset()},
         kURLErrorNetworkConnectionLost},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto raw = peers::RawPeer::startTcp(c.script);
        ASSERT_TRUE(raw);
        Outcome out = run(HttpRequest("http://127.0.0.1:" + std::to_string(raw->port()) + "/"));
        ASSERT_TRUE(out.error);
        EXPECT_EQ(out.calls, 1);
        EXPECT_EQ(out.error->code(), c.code) << c.name << ": " << out.error->description();
        settle(0.1);
    }
}

TEST_F(HttpClientTest, DownloadCutMidBodyFailsAndKeepsThePart) {
    peers::PeerReply cut = peers::PeerReply::generated(500000);
    // The reply is 500,000 bytes long and the connection drops after 100,000. The file must hold
    // exactly those first bytes: nothing is removed on failure, and no byte received is lost.
    cut.dropAfterBytes = 100000;
    peer_->route("GET", "/cut", cut);
    std::string path = base::files::documentsPath() + "/cut.mp4";
    HttpRequest request(url("/cut"));
    request.setDownloadPath(path);
    Outcome out = run(request);
    ASSERT_TRUE(out.error);
    EXPECT_EQ(out.calls, 1);
    EXPECT_EQ(out.error->code(), kURLErrorNetworkConnectionLost) << out.error->description();
    EXPECT_EQ(readFile(path), peers::patternBytes(0, 100000));
}

TEST_F(HttpClientTest, FailedHandshakeEndsInOneError) {
    auto raw = peers::RawPeer::startTcp({peers::RawAction::readBytes(5),
                                         peers::RawAction::send("not tls at all\r\n"),
                                         peers::RawAction::close()});
    Outcome out = run(HttpRequest("https://127.0.0.1:" + std::to_string(raw->port()) + "/"));
    ASSERT_TRUE(out.error);
    EXPECT_EQ(out.calls, 1);
    // The peer answers with plain text where a TLS handshake is due. No certificate was ever seen,
    // so the error is the general one for a failed secure connection and not the one for an
    // untrusted certificate.
    EXPECT_EQ(out.error->code(), kURLErrorSecureConnectionFailed) << out.error->description();
}

TEST_F(HttpClientTest, RefusedConnectionEndsInOneError) {
    int port;
    {
        // Borrows a port that was free and closes the listener at the end of the block, so that
        // nothing is listening there when the client connects.
        auto raw = peers::RawPeer::startTcp();
        port = raw->port();
    }
    Outcome out = run(HttpRequest("http://127.0.0.1:" + std::to_string(port) + "/"));
    ASSERT_TRUE(out.error);
    EXPECT_EQ(out.error->code(), kURLErrorCannotConnectToHost);
}

TEST_F(HttpClientTest, OversizedRepliesAreRefused) {
    peer_->route("GET", "/big", peers::PeerReply::generated(300000));
    // Replies kept in memory and replies written to a file have separate limits. The 300,000 byte
    // reply is over the memory limit here, and over the file limit in the next step.
    client_->setMaxMemoryReplyBytes(100000);
    Outcome out = run(HttpRequest(url("/big")));
    ASSERT_TRUE(out.error);
    EXPECT_EQ(out.error->code(), kURLErrorDataLengthExceedsMaximum);

    // Without a length up front the limit still holds as the bytes come in.
    peer_->route("GET", "/chunked",
                 [](const peers::PeerRequest&) { return peers::PeerReply::generated(300000); });
    client_->setMaxFileReplyBytes(100000);
    HttpRequest download(url("/chunked"));
    download.setDownloadPath(base::files::documentsPath() + "/big.bin");
    out = run(download);
    ASSERT_TRUE(out.error);
    EXPECT_EQ(out.error->code(), kURLErrorDataLengthExceedsMaximum);

    // A request may ask for less than the client's limit, not more.
    client_->setMaxFileReplyBytes(1000000);
    // The smaller of the two limits applies. At 200,000 the request's own limit refuses the
    // 300,000 byte reply though the client would take 1,000,000; at 400,000 the reply fits under
    // both.
    download.setMaxReplyBytes(200000);
    out = run(download);
    ASSERT_TRUE(out.error);
    EXPECT_EQ(out.error->code(), kURLErrorDataLengthExceedsMaximum);
    download.setMaxReplyBytes(400000);
    out = run(download);
    EXPECT_FALSE(out.error);
}

TEST_F(HttpClientTest, SilentServerTimesOut) {
    // Accepts the connection and then says nothing for 5 s, well past the 1 s time-out set below.
    auto raw = peers::RawPeer::startTcp({peers::RawAction::delay(5)});
    HttpRequest request("http://127.0.0.1:" + std::to_string(raw->port()) + "/");
    request.setTimeoutInterval(1);
    Outcome out = run(request);
    ASSERT_TRUE(out.error);
    EXPECT_EQ(out.error->code(), kURLErrorTimedOut);
}

// The time-out counts from the last byte that moved, the upload's too: a server that takes a
// body and then stays silent for three times the time-out is given up on, not heard.
TEST_F(HttpClientTest, AServerSilentAfterTheUploadTimesOut) {
    const std::string body(64 * 1024, 'j');
    // The peer takes the whole 64 KiB, waits 3 s and then sends a valid answer. If the finished
    // upload had stopped the clock, the request would succeed with status 200, which is the status
    // the failure text prints.
    auto raw = peers::RawPeer::startTcp({peers::RawAction::readBytes(body.size()),
                                         peers::RawAction::delay(3),
                                         peers::RawAction::send("HTTP/1.1 200 OK\r\n"
                                                                "Content-Length: 2\r\n\r\nok")});
    HttpRequest request("http://127.0.0.1:" + std::to_string(raw->port()) + "/", "POST");
    request.setHTTPBody(body);
    request.setTimeoutInterval(1);
    Outcome out = run(request);
    ASSERT_TRUE(out.error) << "answered " << out.response.statusCode;
    EXPECT_EQ(out.error->code(), kURLErrorTimedOut);
}

// A redirect's body is read past, not kept, yet the caps hold for it as for any reply: whether
// the redirect is followed, refused by the caller or not followed at all.
TEST_F(HttpClientTest, ARedirectsBodyIsHeldToTheCaps) {
    // Chunk sizes are written in hexadecimal: 10000 is 65,536 bytes, the same as 0x10000. With the
    // limit of 100,000 set below, the first chunk fits and the second, reaching 131,072, goes
    // over.
    const std::string chunk = "10000\r\n" + std::string(0x10000, 'r') + "\r\n";
    std::string chunks;
    for (int i = 0; i < 8; ++i) chunks += chunk;  // 512 KiB, and no last chunk
    struct Case {
        const char* name;
        std::vector<peers::RawAction> script;
    };
    // The first reply announces 30,000,000,000 bytes but sends 1000, so it has to be refused on
    // the announced length. The second gives no length and must be caught by counting the bytes as
    // they arrive.
    const Case replies[] = {
        {"announced",
         {peers::RawAction::send("HTTP/1.1 302 Found\r\nLocation: /elsewhere\r\n"
                                 "Content-Length: 30000000000\r\n\r\n" +
                                 std::string(1000, 'r'))}},
        {"chunked",
         {peers::RawAction::send("HTTP/1.1 302 Found\r\nLocation: /elsewhere\r\n"
                                 "Transfer-Encoding: chunked\r\n\r\n"),
          peers::RawAction::send(chunks, 8)}},
    };
    enum class Way { NotFollowed, Refused, Followed };
    client_->setMaxMemoryReplyBytes(100000);
    for (const auto& reply : replies) {
        for (Way way : {Way::NotFollowed, Way::Refused, Way::Followed}) {
            SCOPED_TRACE(std::string(reply.name) + " " + std::to_string(int(way)));
            auto raw = peers::RawPeer::startTcp(reply.script);
            HttpRequest request("http://127.0.0.1:" + std::to_string(raw->port()) + "/moved");
            HttpClient::Handlers handlers;
            // The third way, Followed, sets nothing and so shows the client's default behaviour.
            if (way == Way::NotFollowed) request.setFollowsRedirects(false);
            if (way == Way::Refused)
                handlers.redirect = [](const HttpResponse&, const HttpRequest&) {
                    return std::optional<HttpRequest>();
                };
            Outcome out = run(request, handlers);
            ASSERT_TRUE(out.error) << "status " << out.response.statusCode;
            EXPECT_EQ(out.error->code(), kURLErrorDataLengthExceedsMaximum);
            // A single connection in each of the three ways: even where the redirect would be
            // followed, the oversized body ends the request before a new connection is made for
            // the next hop.
            EXPECT_EQ(raw->connectionCount(), 1u);
        }
    }
}

// A server that trickles moves a byte now and then, so the time-out never runs out: below the
// lowest rate over a window the transfer ends as a silent one does.
TEST_F(HttpClientTest, ATransferBelowTheLowestRateTimesOut) {
    const std::string headers = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n";
    // At least 1000 bytes a second, measured over 0.3 s, which asks for about 300 bytes in a
    // window. The peer below delivers about 6 in that time. Its bytes come 0.05 s apart, so the
    // time-out, also 0.3 s, keeps starting over and can't be what ends the transfer.
    client_->setLowestRate(1000, 0.3);
    for (bool toFile : {false, true}) {
        SCOPED_TRACE(toFile ? "download" : "in memory");
        // 20 bytes a second, for five seconds.
        auto raw =
            peers::RawPeer::startTcp({peers::RawAction::send(headers),
                                      peers::RawAction::send(std::string(100, 't'), 100, 0.05)});
        HttpRequest request("http://127.0.0.1:" + std::to_string(raw->port()) + "/feed");
        request.setTimeoutInterval(0.3);
        if (toFile) request.setDownloadPath(base::files::documentsPath() + "/trickle.bin");
        Outcome out = run(request);
        ASSERT_TRUE(out.error) << "status " << out.response.statusCode;
        EXPECT_EQ(out.error->code(), kURLErrorTimedOut);
    }

    // Above the rate, a transfer that lasts more than a window goes on to its end.
    const std::string body(16 * 32768, 'f');
    auto raw =
        peers::RawPeer::startTcp({peers::RawAction::send("HTTP/1.1 200 OK\r\nContent-Length: " +
                                                         std::to_string(body.size()) + "\r\n\r\n"),
                                  peers::RawAction::send(body, 16, 0.1)});
    HttpRequest request("http://127.0.0.1:" + std::to_string(raw->port()) + "/feed");
    request.setTimeoutInterval(1);
    client_->setLowestRate(1000, 1);
    Outcome out = run(request);
    EXPECT_FALSE(out.error) << out.error->description();
    EXPECT_EQ(out.response.body, body);
}

TEST_F(HttpClientTest, OnlyHttpAndHttpsAreFetched) {
    // The scheme is checked rather than the target: a file URL fails as unsupported and its path
    // is not read as a reply.
    Outcome out = run(HttpRequest("file:///etc/passwd"));
    ASSERT_TRUE(out.error);
    EXPECT_EQ(out.error->code(), kURLErrorUnsupportedURL);
}

}  // namespace

TEST(PeerPattern, TheHeldCopyServesTheSameBytesAtEveryOffset) {
    struct Case {
        std::uint64_t offset;
        std::size_t count;
        std::size_t served;
    };
    const std::uint64_t period = peers::kPatternPeriod;
    // The offsets sit around the end of the repeating pattern. Starting one byte before it, a 64
    // KiB view must run on into the next repeat as one continuous range. A request for 70,000
    // bytes is served 65,536, so a caller must go by the size it gets and ask again for the rest.
    // A count of 0 still yields one byte.
    const Case cases[] = {
        {0, 1, 1},
        {1, 1000, 1000},
        {period - 1, 64 * 1024, 64 * 1024},
        {period, 10, 10},
        {3 * period + 5, 70000, 64 * 1024},  // at most 64 KiB at a time
        {100'000'000 - 10, 10, 10},
        {42, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        std::string_view view = peers::patternView(c.offset, c.count);
        EXPECT_EQ(view.size(), c.served);
        EXPECT_EQ(std::string(view), peers::patternBytes(c.offset, c.served));
    }
}

namespace {

// A client's keep-alive connection to 127.0.0.1, written and read by hand.
class KeptConnection {
  public:
    explicit KeptConnection(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        // Bounds each read to 20 s, so a peer that never answers makes ping() return false and
        // doesn't hang the test.
        timeval limit{20, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(std::uint16_t(port));
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A failed connect is remembered and not reported here; ping() then returns false without
        // touching the network.
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
    }
    ~KeptConnection() { ::close(fd_); }
    // The object owns its descriptor, and a copy would close the same one twice.
    KeptConnection(const KeptConnection&) = delete;
    KeptConnection& operator=(const KeptConnection&) = delete;

    // One request on the connection; true once the whole answer ("pong") came back.
    bool ping(const std::string& host) {
        const std::string request = "GET /ping HTTP/1.1\r\nHost: " + host + "\r\n\r\n";
        // MSG_NOSIGNAL turns a write to a connection the peer has closed into an error return.
        // Without it the SIGPIPE signal would by default end the whole test process.
        if (!connected_ || ::send(fd_, request.data(), request.size(), MSG_NOSIGNAL) < 0)
            return false;
        std::string reply;
        char buffer[512];
        // The reply may come in several pieces, so the search runs over everything read so far. As
        // "pong" ends the body, stopping there leaves nothing unread that the next ping() on this
        // connection could mistake for its own answer.
        while (reply.find("pong") == std::string::npos) {
            ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            // 0 means that the peer closed the connection, and a negative value is an error or the
            // receive time-out; either way the answer is incomplete.
            if (n <= 0) return false;
            reply.append(buffer, std::size_t(n));
        }
        return true;
    }

  private:
    int fd_;
    bool connected_ = false;
};

}  // namespace

TEST(HttpPeerConnections, IdleKeptConnectionsDoNotHoldOffANewOne) {
    auto peer = peers::HttpPeer::startHttp();
    ASSERT_TRUE(peer);
    peer->route("GET", "/ping", peers::PeerReply::text("pong"));
    // A burst of requests leaves a client with a few dozen idle connections to one host name.
    std::vector<std::unique_ptr<KeptConnection>> idle;
    for (int i = 0; i < 24; ++i) {
        idle.push_back(std::make_unique<KeptConnection>(peer->port()));
        // A full round trip on each connection makes sure that the peer has accepted and served it
        // before it goes idle, and that it isn't just waiting in the listen queue.
        ASSERT_TRUE(idle.back()->ping("social.test")) << "connection " << i;
    }
    // Another host name on the same port takes a new connection, answered at once: none of the
    // idle ones had to time out to make room for it, so the first is still open.
    KeptConnection other(peer->port());
    EXPECT_TRUE(other.ping("sso.test"));
    // Sends a second request over the oldest connection. It succeeds only if the peer kept that
    // connection open while it took on the new one.
    EXPECT_TRUE(idle.front()->ping("social.test"));
}
