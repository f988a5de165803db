// Libraries the HTTP client loads: a quit while the first request waits for libcurl, which the
// network thread is loading, requests sent meanwhile, and what the first client loads before.
// libcurl loads once per process, so each case runs in a child process of its own where it is not
// in yet.
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "NetTestSupport.h"
#include "platform/base/LibCrypto.h"
#include "platform/net/HttpClient.h"
#include "platform/net/LibCurl.h"
#include "toolkit/HttpPeer.h"

namespace {

enum class Quit { ClientDestroyed, StoppedAsAtExit, ProcessExit };

// The child's exit status: 0 when the quit ended the request and waited for the load.
[[noreturn]] void quitWhileLibcurlLoads(Quit quit) {
    alarm(60);  // a quit that hangs ends the child with a signal
    base::RunLoop::main();
    auto client = std::make_unique<net::HttpClient>();
    int calls = 0;
    client->send(net::HttpRequest("http://127.0.0.1:9/first"),
                 [&](const net::HttpResponse&, const std::optional<base::Error>&) { ++calls; });
    if (net::detail::curlLoaded()) {
        std::fputs("libcurl was in before the quit\n", stderr);
        std::_Exit(2);
    }
    if (quit == Quit::ProcessExit) std::exit(0);  // the exit handlers stop the client
    if (quit == Quit::ClientDestroyed)
        client.reset();
    else
        client->stopAsAtExit();
    nettest::settle(0.1);
    const bool ended = net::HttpClient::runningTaskCountOfAllClients() == 0;
    client.reset();
    if (!ended || calls != 0) {
        std::fprintf(stderr, "the request %s, %d completion(s)\n", ended ? "ended" : "runs on",
                     calls);
        std::_Exit(3);
    }
    if (!net::detail::curlLoaded()) {
        std::fputs("the network thread was left loading libcurl\n", stderr);
        std::_Exit(4);
    }
    std::exit(0);  // the leak check runs
}

// The child's exit status: 0 when the first client had libcrypto in before its network thread
// began loading libcurl. A dlopen or dlsym on the main thread during that load would wait for all
// of it (a keychain read, a TLS stream's first use of libcrypto).
[[noreturn]] void firstClientBringsLibcryptoFirst() {
    alarm(60);
    base::RunLoop::main();
    if (base::libcryptoLoaded() || net::detail::curlLoaded()) {
        std::fputs("libcrypto or libcurl was in before the first client\n", stderr);
        std::_Exit(2);
    }
    auto client = std::make_unique<net::HttpClient>();
    if (!base::libcryptoLoaded()) {
        std::fputs("the first client left libcrypto to a later caller\n", stderr);
        std::_Exit(3);
    }
    client.reset();  // waits for the load
    std::exit(0);
}

// The child's exit status: 0 when requests sent while libcurl loads reach the server as soon as
// it is in, the main loop never turning meanwhile (it may be busy with the rest of a launch).
[[noreturn]] void requestsSentDuringTheLoadGoOutWithoutTheMainLoop() {
    alarm(60);
    base::RunLoop::main();
    auto peer = peers::HttpPeer::startHttp();
    peer->route("GET", "/*", peers::PeerReply::text("ok"));
    auto client = std::make_unique<net::HttpClient>();
    int calls = 0;
    for (const char* path : {"/sign-in", "/page"})
        client->send(net::HttpRequest(peer->baseUrl() + path),
                     [&](const net::HttpResponse&, const std::optional<base::Error>&) { ++calls; });
    if (net::detail::curlLoaded()) {
        std::fputs("libcurl was in before the requests were sent\n", stderr);
        std::_Exit(2);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (peer->requestCount() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (peer->requestCount() < 2) {
        std::fprintf(stderr, "%zu request(s) went out without the main loop\n",
                     peer->requestCount());
        std::_Exit(3);
    }
    if (!nettest::waitFor([&] { return calls == 2; })) {
        std::fprintf(stderr, "%d completion(s)\n", calls);
        std::_Exit(4);
    }
    client.reset();
    peer.reset();
    std::exit(0);
}

TEST(HttpClientQuit, RequestsSentWhileLibcurlLoadsGoOutWithoutWaitingForTheMainLoop) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(requestsSentDuringTheLoadGoOutWithoutTheMainLoop(), ::testing::ExitedWithCode(0),
                "");
}

TEST(HttpClientQuit, TheFirstClientHasLibcryptoInBeforeLibcurlLoads) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(firstClientBringsLibcryptoFirst(), ::testing::ExitedWithCode(0), "");
}

TEST(HttpClientQuit, AQuitWhileLibcurlLoadsEndsTheRequestAndWaitsForTheLoad) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (Quit quit : {Quit::ClientDestroyed, Quit::StoppedAsAtExit, Quit::ProcessExit}) {
        SCOPED_TRACE(int(quit));
        EXPECT_EXIT(quitWhileLibcurlLoads(quit), ::testing::ExitedWithCode(0), "");
    }
}

}  // namespace
