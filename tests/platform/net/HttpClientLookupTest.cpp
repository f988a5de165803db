// A name service that never answers for one host: the process's exit waits for no look-up of it.
// The test binary's getaddrinfo stands in for the C library's, which it calls for every other name;
// libcurl, loaded later, finds it first.
#include <dlfcn.h>
#include <netdb.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "NetTestSupport.h"
#include "platform/base/RunLoop.h"
#include "platform/net/HttpClient.h"

namespace {

constexpr const char* kSilentHost = "silent.corvana.test";

struct SilentNameService {
    std::mutex mutex;
    std::condition_variable changed;
    int lookUps = 0;
    bool answering = false;
};

// Never destroyed: a look-up left waiting may end after the test.
SilentNameService& silentNameService() {
    static auto* service = new SilentNameService;
    return *service;
}

}  // namespace

extern "C" int getaddrinfo(const char* name, const char* service, const addrinfo* hints,
                           addrinfo** result) {
    if (name && std::strcmp(name, kSilentHost) == 0) {
        auto& silent = silentNameService();
        std::unique_lock lock(silent.mutex);
        ++silent.lookUps;
        silent.changed.notify_all();
        silent.changed.wait(lock, [&] { return silent.answering; });
        return EAI_AGAIN;
    }
    using LookUp = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
    static const auto next = reinterpret_cast<LookUp>(::dlsym(RTLD_NEXT, "getaddrinfo"));
    return next(name, service, hints, result);
}

namespace {

TEST(HttpClientLookUp, TheExitWaitsForNoLookUpThatNeverAnswers) {
    base::RunLoop::main();
    auto& silent = silentNameService();
    auto client = std::make_unique<net::HttpClient>();
    client->send(net::HttpRequest(std::string("https://") + kSilentHost + "/photos"),
                 [](const net::HttpResponse&, const std::optional<base::Error>&) {});
    // The main loop turns meanwhile: the first request of a process starts once libcurl is in.
    ASSERT_TRUE(nettest::waitFor(
        [&] {
            std::lock_guard lock(silent.mutex);
            return silent.lookUps > 0;
        },
        20))
        << "the look-up never started";

    // Stopped on the main thread as the exit stops it; after a generous while the name service
    // answers, so a client that waits for it still stops, and the test says so.
    bool ended = false, answeredFirst = false;
    std::thread watchdog([&] {
        std::unique_lock lock(silent.mutex);
        if (!silent.changed.wait_for(lock, std::chrono::seconds(20), [&] { return ended; })) {
            answeredFirst = true;
            silent.answering = true;
            silent.changed.notify_all();
        }
    });
    client->stopAsAtExit();
    {
        std::lock_guard lock(silent.mutex);
        ended = true;
        silent.changed.notify_all();
    }
    watchdog.join();
    EXPECT_FALSE(answeredFirst) << "the exit waited for the look-up";
    client.reset();

    std::lock_guard lock(silent.mutex);
    silent.answering = true;  // the look-up left behind ends
    silent.changed.notify_all();
}

}  // namespace
