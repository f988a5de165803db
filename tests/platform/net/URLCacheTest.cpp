/*
 * Exercises an on-disk and in-memory cache of HTTP replies through its public calls. Two tests
 * write through one cache object, destroy it and read through a second over the same folder, so
 * what they see comes from disk. The eviction test turns the disk off and watches the memory limit
 * alone.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/base/Files.h"
#include "platform/net/URLCache.h"

using namespace net;

namespace {

HttpResponse reply(const std::string& url, std::string body) {
    HttpResponse r;
    r.url = url;
    r.statusCode = 200;
    r.headers = {{"Content-Type", "application/json"}};
    r.body = std::move(body);
    return r;
}

TEST(URLCacheTest, KeepsRepliesOnDiskAcrossInstances) {
    HttpRequest request("https://content.corvana.test/settings.json");
    {
        URLCache cache(4 << 20, 32 << 20, "app_cache");
        cache.storeCachedResponse(reply(request.url(), R"({"a":1})"), request);
    }
    // The new instance starts with nothing in memory, so a hit here must come from the file the
    // first one wrote.
    URLCache reopened(4 << 20, 32 << 20, "app_cache");
    EXPECT_EQ(reopened.diskPath(), base::files::cachesPath() + "/app_cache");
    auto cached = reopened.cachedResponseForRequest(request);
    ASSERT_TRUE(cached);
    EXPECT_TRUE(cached->fromCache);
    EXPECT_EQ(cached->body, R"({"a":1})");
    EXPECT_EQ(cached->valueForHTTPHeaderField("content-type"), "application/json");
    EXPECT_FALSE(reopened.cachedResponseForRequest(HttpRequest(request.url(), "POST")));

    reopened.removeAllCachedResponses();
    EXPECT_FALSE(reopened.cachedResponseForRequest(request));
    EXPECT_EQ(reopened.currentDiskUsage(), 0u);
    // Another new instance checks that the clearing reached the disk and not just the memory of
    // the instance above.
    EXPECT_FALSE(URLCache(4 << 20, 32 << 20, "app_cache").cachedResponseForRequest(request));
}

TEST(URLCacheTest, EvictsLeastRecentlyUsedBeyondCapacity) {
    URLCache cache(20000, 0, "");  // memory only; entries up to 1000 bytes
    std::string body(600, 'x');
    // Forty bodies of 600 bytes make 24000, over the 20000 limit, so some must go. Entry 0 is read
    // after each store and stays recent, which leaves entry 1 as the oldest.
    for (int i = 0; i < 40; ++i) {
        HttpRequest r("https://h.test/" + std::to_string(i));
        cache.storeCachedResponse(reply(r.url(), body), r);
        ASSERT_TRUE(
            cache.cachedResponseForRequest(HttpRequest("https://h.test/0")));  // keeps 0 in use
    }
    EXPECT_LE(cache.currentMemoryUsage(), 20000u);
    EXPECT_TRUE(cache.cachedResponseForRequest(HttpRequest("https://h.test/0")));
    EXPECT_TRUE(cache.cachedResponseForRequest(HttpRequest("https://h.test/39")));
    EXPECT_FALSE(cache.cachedResponseForRequest(HttpRequest("https://h.test/1")));

    HttpRequest big("https://h.test/big");
    cache.storeCachedResponse(reply(big.url(), std::string(5000, 'y')), big);
    EXPECT_FALSE(cache.cachedResponseForRequest(big));  // beyond a twentieth of the capacity
}

TEST(URLCacheTest, DamagedEntryIsDroppedNotTrusted) {
    HttpRequest request("https://content.corvana.test/video_3.mp4");
    {
        URLCache cache(0, 32 << 20, "app_cache");
        cache.storeCachedResponse(reply(request.url(), std::string(1000, 'v')), request);
    }
    std::string folder = base::files::cachesPath() + "/app_cache";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::filesystem::resize_file(entry.path(), 40);  // cut inside the header
    }
    // With a memory capacity of 0 the lookup has to go to the shortened file. A disk usage of 0
    // afterwards shows that the entry was dropped, not just skipped.
    URLCache cache(0, 32 << 20, "app_cache");
    EXPECT_FALSE(cache.cachedResponseForRequest(request));
    EXPECT_EQ(cache.currentDiskUsage(), 0u);
}

}  // namespace
